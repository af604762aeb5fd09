#include "algorithm_graph/Algorithm/Face/AlgorithmFace.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/FaceApi.h"

namespace Zask {

namespace {

using vision::FaceApi;
using vision::kVisionNoModule;

// Keys are built once: most are too long for the short-string buffer, and a
// frame must not allocate.
const std::string kDetectMode = "face_detect_mode";
const std::string kFastMode = "face_fast_mode";
const std::string kAbility = "face_detect_ability";
const std::string kForceDetect = "face_force_detect";
const std::string kBaseSmooth = "face_base_smooth_level";
const std::string kExtraSmooth = "face_extra_smooth_level";
const std::string kMaxNum = "face_max_num";
const std::string kInterval = "face_detect_interval";
const std::string kBaseModelKey = "face_base_model_key";
const std::string kExtraModelKey = "face_extra_model_key";
const std::string kFastModelKey = "face_extra_fast_model_name";
const std::string kMaskModelKey = "face_use_face_mask_model";
const std::string kStandard = AlgorithmFace::kStandardModel;
const std::string kExtraModel = "zvfacemodel/zv_face_extra_v13.0.model";
const std::string kFastModel = "zvfacemodel/zv_face_extra_fast_v13.0.model";

constexpr uint64_t kExtraBit = 0x100;
constexpr uint64_t kMouthTeethBit = 0x200;
constexpr uint64_t kFaceMaskBit = 0x400;
constexpr uint64_t kImageModeBits = 0x40000 | 0x80000;
constexpr uint64_t kForceBit = 0x1000;
constexpr uint64_t kFastBits = 0x300000;
constexpr int64_t kBaseCreateBits = 0x20007f;
constexpr int32_t kExtraCreateConfig = 0x900;
constexpr int32_t kMaskEdgeLimit = 256;

const std::unordered_map<int32_t, std::string>& moduleParamTable() {
    static const std::unordered_map<int32_t, std::string> table = {
        {2, kMaxNum}, {1, kInterval}, {4, kBaseSmooth}, {5, kExtraSmooth}};
    return table;
}


template <class Record>
void fillMasks(std::vector<LustrinEngine::SharePtr<Record>>& records, const vision::AIFaceMaskInfo& info,
               int32_t faceCount, float xScale, float yScale) {
    resizeRecords(records, size_t(faceCount));
    for (int32_t i = 0; i < faceCount; ++i) {
        Record& record = *records[size_t(i)];
        const vision::AIFaceMask& mask = info.face_mask[i];
        // The module owns the bytes; a size outside its documented range is not
        // read rather than trusted.
        const int32_t size = (mask.mask && mask.mask_size > 0 && mask.mask_size <= kMaskEdgeLimit) ? mask.mask_size : 0;
        record.face_mask_size = size;
        record.face_mask.assign(mask.mask, mask.mask + size_t(size) * size_t(size));
        if (mask.warp_mat) {
            std::copy(mask.warp_mat, mask.warp_mat + 6, record.warp_mat);
            record.warp_mat[0] /= xScale;
            record.warp_mat[1] /= xScale;
            record.warp_mat[3] /= yScale;
            record.warp_mat[4] /= yScale;
        } else {
            std::fill(record.warp_mat, record.warp_mat + 6, 0.0f);
        }
        record.ID = mask.face_id;
    }
}

}  // namespace

AlgorithmFace::AlgorithmFace(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = FACE;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_FACE;
    doFixParams(nullptr);
    m_currentModel = stringParamOr(m_stringParams, kBaseModelKey, kStandard);
}

AlgorithmFace::~AlgorithmFace() = default;

uint32_t AlgorithmFace::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kDetectMode, int64_t(0x20000));
    setParamIfNoOverride(overrides, kFastMode, int64_t(0));
    setParamIfNoOverride(overrides, kAbility, int64_t(1));
    setParamIfNoOverride(overrides, kForceDetect, int64_t(0));
    setParamIfNoOverride(overrides, kBaseSmooth, 10.0f);
    setParamIfNoOverride(overrides, kExtraSmooth, 1.5f);
    setParamIfNoOverride(overrides, kMaxNum, int64_t(5));
    setParamIfNoOverride(overrides, kInterval, int64_t(0));
    setParamIfNoOverride(overrides, kBaseModelKey, kStandard);
    setParamIfNoOverride(overrides, kExtraModelKey, kExtraModel);
    setParamIfNoOverride(overrides, kFastModelKey, kFastModel);
    return NODE_STATUS_SUCCESS;
}

void AlgorithmFace::mergeIntParam(const std::string& key, const std::vector<int64_t>& values, int64_t& out) const {
    if (key != kAbility) {
        ZaskAlgorithm::mergeIntParam(key, values, out);
        return;
    }
    mergeBitwiseOr(values, out);
}

int32_t AlgorithmFace::_doLoadModel(ZaskAlgorithmModel& model) {
    switch (model.modelIndex) {
        case 0:
            return vision::callModule(&FaceApi::FS_CreateHandlerFromBuf, kVisionNoModule, model.modelParam,
                                      model.data, model.size, &m_handle);
        case 1:
            return vision::callModule(&FaceApi::FS_AddExtraModelFromBuf, kVisionNoModule, m_handle,
                                      static_cast<int32_t>(model.modelParam), model.data, model.size);
        case 2:
            return vision::callModule(&FaceApi::FS_AddExtraFastModelFromBuf, kVisionNoModule, m_handle, model.data,
                                      model.size);
        default:
            return -999;
    }
}

uint32_t AlgorithmFace::_obtainHandle() {
    const ZaskSharedHandle::Obtain result = m_shared.obtain(m_handleManager, m_handle);
    // An adopted module has not seen this node's parameters yet.
    if (result == ZaskSharedHandle::Obtain::Adopted) markDirty();
    return m_handle ? uint32_t(NODE_STATUS_SUCCESS) : 0u;
}

void AlgorithmFace::_retainHandle() {
    ZaskHandleInfo* info = m_shared.retain(m_handleManager, m_handle);
    if (auto* faceInfo = dynamic_cast<ZaskFaceHandleInfo*>(info)) faceInfo->setAlgorithmFace(this);
}

void AlgorithmFace::_checkHandle() {
    if (m_shared.check(m_handleManager, m_handle)) {
        setParamsDirty();
        applyModuleParams();
    }
}

void AlgorithmFace::releaseModule() {
    if (!m_handle) return;
    if (m_shared.isShared() && m_handleManager) {
        auto* info = dynamic_cast<ZaskFaceHandleInfo*>(m_handleManager->getHandle(FACE));
        if (info && info->getAlgorithmFace() == this) info->setAlgorithmFace(nullptr);
    }
    if (!m_shared.release(m_handleManager, m_handle)) {
        vision::callModule(&FaceApi::FS_ReleaseHandle, kVisionNoModule, m_handle);
        m_handle = nullptr;
    }
}

uint32_t AlgorithmFace::_doInit() {
    if (m_currentModel == kStandard) {
        // A private module (of another model) gives way to the shared one.
        if (m_handle && !m_shared.isShared()) releaseModule();
        if (_obtainHandle() & NODE_STATUS_SUCCESS) {
            m_everInitialised = true;
            return NODE_STATUS_SUCCESS;
        }
    }
    if (!m_everInitialised) m_currentModel = stringParamOr(m_stringParams, kBaseModelKey, kStandard);
    m_everInitialised = true;
    return loadModel();
}

uint32_t AlgorithmFace::loadModel() {
    releaseModule();

    ZaskAlgorithmModel base = makeModelRecord(m_currentModel, 0,
                                              static_cast<int32_t>(intParamOr(m_intParams, kDetectMode, 0) |
                                                                   kBaseCreateBits));
    int32_t code = loadAlgorithmModel(base);
    if (code != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmFace create handler fail:%d",
                code);
        m_profiler->setParam(PROFILER_INIT_ERROR, code);
        // A failed load leaves no module behind, so the next frame starts clean.
        releaseModule();
        return NODE_STATUS_NO_MODULE;
    }

    ZaskAlgorithmModel extra =
        makeModelRecord(stringParamOr(m_stringParams, kExtraModelKey, kExtraModel), 1, kExtraCreateConfig);
    code = loadAlgorithmModel(extra);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmFace add extra model fail:%d",
                code);
        m_profiler->setParam(PROFILER_INIT_ERROR, code);
        releaseModule();
        return NODE_STATUS_INIT_FAILED;
    }

    if (intParamOr(m_intParams, kFastMode, 0) != 0) {
        ZaskAlgorithmModel fast = makeModelRecord(stringParamOr(m_stringParams, kFastModelKey, kFastModel), 2, 0);
        code = loadAlgorithmModel(fast);
        if (code != 0) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "AlgorithmFace add extra fast model failed: %d", code);
            // The next attempt goes without the fast model.
            writeIntParam(kFastMode, 0);
            m_dirty[kFastMode] = false;
            m_profiler->setParam(PROFILER_INIT_ERROR, code);
            releaseModule();
            return NODE_STATUS_INIT_FAILED;
        }
    }

    // Only the standard model is shared: a node on another model keeps its module.
    if (m_currentModel == kStandard) _retainHandle();
    LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmFace init success!");
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFace::_doDestroy() {
    releaseModule();
    return NODE_STATUS_SUCCESS;
}

void AlgorithmFace::setParamsDirty() {
    m_dirty[kMaxNum] = true;
    m_dirty[kInterval] = true;
    m_dirty[kBaseSmooth] = true;
    m_dirty[kExtraSmooth] = true;
}

void AlgorithmFace::applyModuleParams() {
    if (!m_handle) return;
    applyParams(moduleParamTable());
}

uint32_t AlgorithmFace::_doApply(ZaskAlgorithmNodeContext&) {
    if (!requireModule(m_handle)) return NODE_STATUS_NO_MODULE;
    applyModuleParams();
    if (isParamDirty(kAbility) && (intParamOr(m_intParams, kAbility, 0) & int64_t(kExtraBit)) &&
        intParamOr(m_intParams, kFastMode, 0) == 0) {
        // The extra landmarks smooth with the extra level on the base parameter.
        _doApplyParam(4, floatParamOr(m_floatParams, kExtraSmooth, 1.5f));
    }
    return NODE_STATUS_SUCCESS;
}

void AlgorithmFace::_doApplyParam(int32_t id, float value) {
    if (!requireModule(m_handle)) return;
    vision::callModule(&FaceApi::FS_SetParam, kVisionNoModule, m_handle, id, value);
}

void AlgorithmFace::checkSwitch() {
    // Compared in place: a frame without a switch builds no string.
    auto mask = m_stringParams.find(kMaskModelKey);
    const std::string& target =
        mask != m_stringParams.end() ? mask->second : stringParamOr(m_stringParams, kBaseModelKey, kStandard);
    // A switch whose load failed left no module: it is tried again each frame
    // rather than leaving the node without a module for good.
    if (target == m_currentModel && m_handle) return;
    m_currentModel = target;
    _doInit();
    // The parameters reach the new module now: this frame's apply has run and
    // the changed flags are cleared when the frame ends.
    setParamsDirty();
    applyModuleParams();
}

void AlgorithmFace::updateDetectionConfig() {
    const bool changed = isParamDirty(kDetectMode) || isParamDirty(kFastMode) || isParamDirty(kAbility) ||
                         isParamDirty(kForceDetect) || m_configChanged;
    if (!changed) return;
    uint64_t config = static_cast<uint64_t>(intParamOr(m_intParams, kDetectMode, 0));
    if (intParamOr(m_intParams, kFastMode, 0) != 0) config |= kFastBits;
    const bool force = intParamOr(m_intParams, kForceDetect, 0) != 0;
    if ((config & kImageModeBits) == 0) {
        if (force) {
            config |= kForceBit;
        } else {
            config &= ~kForceBit;
        }
    }
    config |= static_cast<uint64_t>(intParamOr(m_intParams, kAbility, 0));
    m_detectConfig = config;
    m_configChanged = false;
}

uint32_t AlgorithmFace::_doExecute(ZaskAlgorithmNodeContext& context) {
    checkSwitch();
    _checkHandle();
    const uint32_t ready = checkModuleAndContainer(m_handle, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    AlgorithmArgs args;
    const uint32_t inputStatus =
        fetchImageInput(context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (inputStatus != NODE_STATUS_SUCCESS) return inputStatus;

    updateDetectionConfig();

    auto* mid = dynamic_cast<FaceMidBuffer*>(context.container->getOrCreateMidBuffer(context.nodeId, getResultType(0), 0));
    auto* buffer = dynamic_cast<FaceBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!mid || !buffer) {
        ZASK_ASSERT_LINE("faceBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    mid->faceInfo.face_count = 0;
    const int32_t code = vision::callModule(&FaceApi::FS_DoPredict, kVisionNoModule, m_handle, args.image,
                                            args.pixel_fmt, args.image_width, args.image_height, args.image_stride,
                                            args.orient, m_detectConfig, &mid->faceInfo);
    buffer->imageWidth = args.image_width;
    buffer->imageHeight = args.image_height;
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "LEAlgorithmFace FS_DoPredict fail:%d",
                code);
        m_profiler->setParam(PROFILER_EXECUTE_ERROR, code);
        return NODE_STATUS_MODULE_FAILED;
    }
    if (mid->faceInfo.face_count < 1) {
        buffer->clearRecords();
        return NODE_STATUS_NO_RESULT;
    }
    // The module's count is clamped to what its record holds.
    const int32_t faceCount = mid->faceCount();
    mid->faceInfo.face_count = faceCount;
    const int32_t w = args.image_width;
    const int32_t h = args.image_height;
    const bool withExtra = (m_detectConfig & kExtraBit) != 0;

    resizeRecords(buffer->faces, size_t(faceCount));
    if (withExtra) {
        resizeRecords(buffer->extras, size_t(faceCount));
    } else {
        buffer->extras.clear();
    }
    for (int32_t i = 0; i < faceCount; ++i) {
        const vision::AIFaceInfoBase& base = mid->faceInfo.base_infos[i];
        Face106& face = *buffer->faces[size_t(i)];
        normaliseRect(face.rect, base.rect, w, h);
        face.score = base.score;
        normalisePoints(face.points_array, base.points_array, vision::AI_FACE_POINT_NUM, w, h);
        face.visibility_array.assign(base.visible_array, base.visible_array + vision::AI_FACE_POINT_NUM);
        face.yaw = base.yaw * kDegToRad;
        face.pitch = base.pitch * kDegToRad;
        face.roll = base.roll * kDegToRad;
        face.eye_dist = w > 0 ? base.eye_dist / static_cast<float>(w) : 0.0f;
        face.ID = base.id;
        face.action = base.action;
        face.tracking_cnt = base.tracking_cnt;

        if (!withExtra) continue;
        const vision::AIFaceInfoExtra& source = mid->faceInfo.extra_infos[i];
        FaceExtra& extra = *buffer->extras[size_t(i)];
        extra.eye_count = source.eye_count;
        extra.eyebrow_count = source.eyebrow_count;
        extra.lips_count = source.lips_count;
        extra.iris_count = source.iris_count;
        // A group the module did not find this frame keeps its previous points.
        if (source.eye_count >= 1) {
            normalisePoints(extra.eye_left, source.eye_left, 22, w, h);
            normalisePoints(extra.eye_right, source.eye_right, 22, w, h);
        }
        if (source.eyebrow_count >= 1) {
            normalisePoints(extra.eyebrow_left, source.eyebrow_left, 13, w, h);
            normalisePoints(extra.eyebrow_right, source.eyebrow_right, 13, w, h);
        }
        if (source.lips_count >= 1) normalisePoints(extra.lips, source.lips, 64, w, h);
        if (source.iris_count >= 1) {
            normalisePoints(extra.left_iris, source.left_iris, 20, w, h);
            normalisePoints(extra.right_iris, source.right_iris, 20, w, h);
        }
    }

    mid->occlusion = vision::AIFaceOcclusionInfo{};
    vision::callModule(&FaceApi::FS_GetFaceOcclusionInfo, kVisionNoModule, m_handle, &mid->occlusion);
    resizeRecords(buffer->occlusions, size_t(faceCount));
    for (int32_t i = 0; i < faceCount; ++i) {
        buffer->occlusions[size_t(i)]->prob = mid->occlusion.faces[i].prob;
        buffer->occlusions[size_t(i)]->id = mid->occlusion.faces[i].id;
    }

    // Each mask query answers into a zeroed record on the stack.
    int32_t lastMaskCode = 0;
    const float xScale = args.xScale != 0.0f ? args.xScale : 1.0f;
    const float yScale = args.yScale != 0.0f ? args.yScale : 1.0f;
    auto query = [&](int32_t (*FaceApi::*function)(void*, uint64_t, vision::AIFaceMaskInfo*), bool wanted,
                     auto& records) {
        if (!wanted) {
            records.clear();
            return;
        }
        vision::AIFaceMaskInfo info{};
        lastMaskCode = vision::callModule(function, kVisionNoModule, m_handle, m_detectConfig, &info);
        if (lastMaskCode != 0) {
            records.clear();
            return;
        }
        fillMasks(records, info, faceCount, xScale, yScale);
    };
    const bool mouthTeeth = withExtra && (m_detectConfig & kMouthTeethBit);
    const bool faceMask = withExtra && (m_detectConfig & kFaceMaskBit);
    query(&FaceApi::FS_GetMouthMaskResult, mouthTeeth, buffer->mouthMasks);
    query(&FaceApi::FS_GetTeenMaskResult, mouthTeeth, buffer->teethMasks);
    query(&FaceApi::FS_GetFaceMaskResult, faceMask, buffer->faceMasks);
    return lastMaskCode != 0 ? NODE_STATUS_MODULE_FAILED : NODE_STATUS_SUCCESS;
}

}  // namespace Zask
