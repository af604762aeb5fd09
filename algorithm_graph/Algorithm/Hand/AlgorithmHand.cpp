#include "algorithm_graph/Algorithm/Hand/AlgorithmHand.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Algorithm/Hand/HandBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/HandApi.h"

namespace Zask {

namespace {

using vision::HandApi;
using vision::kVisionNoModule;

const std::string kDetectMode = "hand_detect_mode";
const std::string kDelayFrames = "hand_delay_frame_count";
const std::string kMaxHands = "hand_max_hand_num";

struct HandModel {
    int64_t bit;
    const char* file;
};

// In the order they are loaded.
constexpr HandModel kModels[] = {
    {vision::HAND_MODEL_DETECT, "handmodel/zv_hand_det_v11.0.model"},
    {vision::HAND_MODEL_BOX_REG, "handmodel/zv_hand_box_reg_v12.0.model"},
    {vision::HAND_MODEL_GESTURE, "handmodel/zv_hand_gesture_v11.0.model"},
    {vision::HAND_MODEL_KEYPOINT, "handmodel/zv_hand_kp_v6.0.model"},
    {vision::HAND_MODEL_SEGMENT, "handmodel/zv_hand_seg_v2.0.model"},
    {vision::HAND_MODEL_KEY_POINT_3D, "handmodel/zv_hand_kp3d_v2.0.model"},
    {vision::HAND_MODEL_LEFTRIGHT, "handmodel/zv_hand_lr_v3.0.model"},
    {vision::HAND_MODEL_RING, "handmodel/zv_hand_ring_v1.0.model"},
};

constexpr int64_t kAlwaysOn = vision::HAND_MODEL_DETECT | vision::HAND_MODEL_BOX_REG;
// The ring pass cannot run together with these.
constexpr int64_t kRingExclusive =
    vision::HAND_MODEL_KEYPOINT | vision::HAND_MODEL_SEGMENT | vision::HAND_MODEL_KEY_POINT_3D;

}  // namespace

LTGHandAction HandInfo::actionFromInteger(uint32_t gesture) {
    if (gesture < 47 || gesture == 99) return static_cast<LTGHandAction>(gesture);
    LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "%s", "0 && \"Invalid Action\"");
    return HAND_ACTION_INVALID;
}

HandBuffer* HandBuffer::_clone() const {
    auto* copy = new HandBuffer();
    copy->hands.reserve(hands.size());
    for (const auto& hand : hands) {
        // Vectors copy element by element: the copy owns its arrays.
        copy->hands.push_back(hand ? LustrinEngine::SharePtr<HandInfo>(new HandInfo(*hand))
                                   : LustrinEngine::SharePtr<HandInfo>());
    }
    if (mask) copy->mask = LustrinEngine::SharePtr<HandMaskInfo>(new HandMaskInfo(*mask));
    return copy;
}

AlgorithmHand::AlgorithmHand(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = HAND;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_HAND;
    doFixParams(nullptr);
    // The delay's default is no setting: the key-point model's delay stands
    // until a graph or app sets one.
    m_dirty[kDelayFrames] = false;
    m_detectMode = intParamOr(m_intParams, kDetectMode, 3);
}

uint32_t AlgorithmHand::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kDetectMode, int64_t(3));
    setParamIfNoOverride(overrides, kDelayFrames, int64_t(0));
    setParamIfNoOverride(overrides, "hand_refresh_frame_interval", 1.0f);
    setParamIfNoOverride(overrides, "hand_detect_min_side", 192.0f);
    setParamIfNoOverride(overrides, "hand_cls_smooth_factor", 0.75f);
    setParamIfNoOverride(overrides, "hand_use_action_smooth", 1.0f);
    setParamIfNoOverride(overrides, "hand_algo_low_power_mode", 0.0f);
    setParamIfNoOverride(overrides, "hand_algo_auto_mode", 1.0f);
    setParamIfNoOverride(overrides, "hand_is_use_double_gesture", 1.0f);
    setParamIfNoOverride(overrides, "hand_naruto_gesture", 1.0f);
    setParamIfNoOverride(overrides, "hand_ring_position", 4.0f);
    return NODE_STATUS_SUCCESS;
}

void AlgorithmHand::mergeIntParam(const std::string& key, const std::vector<int64_t>& values, int64_t& out) const {
    if (key != kDetectMode || values.empty()) {
        ZaskAlgorithm::mergeIntParam(key, values, out);
        return;
    }
    int64_t merged = 0;
    for (int64_t value : values) merged |= value;
    // Ring tracking excludes key points, segmentation and 3D key points: the
    // first graph's wish wins over a combination the module would refuse.
    if ((merged & vision::HAND_MODEL_RING) && (merged & kRingExclusive)) merged = values.front();
    out = merged;
}

int32_t AlgorithmHand::initModel(const std::string& name, const std::string&, int32_t kind) {
    ZaskAlgorithmModel model = makeModelRecord(name, kind);
    return loadAlgorithmModel(model);
}

int32_t AlgorithmHand::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&HandApi::HS_SetModelFromBuf, kVisionNoModule, m_handle, model.modelIndex, model.data,
                              model.size);
}

uint32_t AlgorithmHand::refreshModel(int64_t mode) {
    _checkHandle();
    m_delayFrameCount = 0;
    m_maxHandCount = 1;
    for (const HandModel& model : kModels) {
        if (!(mode & model.bit)) continue;
        if (model.bit == vision::HAND_MODEL_KEYPOINT) m_delayFrameCount = 4;
        if (model.bit == vision::HAND_MODEL_SEGMENT || model.bit == vision::HAND_MODEL_KEY_POINT_3D ||
            model.bit == vision::HAND_MODEL_LEFTRIGHT) {
            m_maxHandCount = 2;
        }
        if (m_loadedModels & model.bit) continue;
        if (initModel(model.file, std::string(), static_cast<int32_t>(model.bit)) != 0) return NODE_STATUS_NO_MODULE;
        m_loadedModels |= model.bit;
    }
    if (m_handleManager) {
        auto* info = dynamic_cast<ZaskHandHandleInfo*>(m_handleManager->getHandle(HAND));
        if (!info) {
            ZASK_ASSERT_LINE("handleInfo");
            return NODE_STATUS_MODULE_FAILED;
        }
        if (!info->getHandle()) {
            ZASK_ASSERT_LINE("false");
            return NODE_STATUS_MODULE_FAILED;
        }
        info->setHandle(m_handle);
        info->setModelFlag(m_loadedModels);
    }
    m_dirty[kDetectMode] = false;
    return NODE_STATUS_SUCCESS;
}

void AlgorithmHand::_obtainHandle() {
    if (m_shared.obtain(m_handleManager, m_handle) != ZaskSharedHandle::Obtain::Adopted) return;
    if (auto* info = dynamic_cast<ZaskHandHandleInfo*>(m_handleManager->getHandle(HAND))) {
        m_loadedModels = info->getModelFlag();
    }
}

void AlgorithmHand::_retainHandle() { m_shared.retain(m_handleManager, m_handle); }

void AlgorithmHand::_checkHandle() {
    if (!m_handleManager) return;
    auto* info = dynamic_cast<ZaskHandHandleInfo*>(m_handleManager->getHandle(HAND));
    // Ring memory belongs to the module that made it: it goes before the node
    // moves to another module.
    if (info && m_handle && info->getHandle() && info->getHandle() != m_handle) freeRingMemory();
    if (m_shared.check(m_handleManager, m_handle) && info) m_loadedModels = info->getModelFlag();
}

void AlgorithmHand::freeRingMemory() {
    if (m_ringMemory) {
        vision::callModule(&HandApi::HS_FreeResultForRingMemory, vision::kVisionNoModule, m_handle, m_ringMemory);
    }
    m_ringMemory = nullptr;
    m_ringWidth = 0;
    m_ringHeight = 0;
}

uint32_t AlgorithmHand::_doInit() {
    _obtainHandle();
    if (!m_handle) {
        const int32_t created = vision::callModule(&HandApi::HS_CreateHandler, kVisionNoModule, &m_handle);
        if (created != 0 || !m_handle) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "HS_CreateHandler failed: %d",
                    created);
            m_handle = nullptr;
            return NODE_STATUS_NO_MODULE;
        }
        // A fresh module holds no model, whatever an earlier one held.
        m_loadedModels = 0;
        vision::callModule(&HandApi::HS_SetParam, kVisionNoModule, m_handle, vision::HS_PARAM_CLS_SMOOTH,
                           floatParamOr(m_floatParams, "hand_cls_smooth_factor", 0.75f));
        vision::callModule(&HandApi::HS_SetParam, kVisionNoModule, m_handle, vision::HS_PARAM_MAX_HAND_NUM,
                           static_cast<float>(m_maxHandCount));
        _retainHandle();
    }
    m_detectMode = intParamOr(m_intParams, kDetectMode, 3) | kAlwaysOn;
    return refreshModel(m_detectMode);
}

uint32_t AlgorithmHand::_doDestroy() {
    if (!m_handle) return NODE_STATUS_SUCCESS;
    freeRingMemory();
    if (!m_shared.release(m_handleManager, m_handle)) {
        vision::callModule(&HandApi::HS_ReleaseHandle, kVisionNoModule, m_handle);
        m_handle = nullptr;
    }
    return NODE_STATUS_SUCCESS;
}

void AlgorithmHand::_doApplyParam(int32_t id, float value) {
    if (!m_handle) {
        ZASK_ASSERT_LINE("m_handle");
        return;
    }
    vision::callModule(&HandApi::HS_SetParam, kVisionNoModule, m_handle, id, value);
}

uint32_t AlgorithmHand::_doApply(ZaskAlgorithmNodeContext&) {
    if (!m_handle) {
        ZASK_ASSERT_LINE("m_handle");
        return NODE_STATUS_NO_MODULE;
    }
    if (isParamDirty(kDetectMode)) {
        m_detectMode = intParamOr(m_intParams, kDetectMode, 3) | kAlwaysOn;
        refreshModel(m_detectMode);
        m_dirty[kDetectMode] = false;
    }
    if (isParamDirty(kMaxHands)) {
        auto found = m_floatParams.find(kMaxHands);
        if (found != m_floatParams.end()) m_maxHandCount = static_cast<int32_t>(found->second);
    }
    _doApplyParam(vision::HS_PARAM_MAX_HAND_NUM, static_cast<float>(m_maxHandCount));
    if (isParamDirty(kDelayFrames)) {
        auto found = m_intParams.find(kDelayFrames);
        if (found != m_intParams.end()) m_delayFrameCount = static_cast<int32_t>(found->second);
    }
    applyParams({{vision::HS_PARAM_CLS_SMOOTH, "hand_cls_smooth_factor"},
                 {vision::HS_PARAM_LOW_POWER, "hand_algo_low_power_mode"},
                 {vision::HS_PARAM_AUTO_MODE, "hand_algo_auto_mode"},
                 {vision::HS_PARAM_NARUTO_GESTURE, "hand_naruto_gesture"},
                 {vision::HS_PARAM_RING_POSITION, "hand_ring_position"}});
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmHand::_doExecute(ZaskAlgorithmNodeContext& context) {
    _checkHandle();
    if (!m_handle) {
        ZASK_ASSERT_LINE("m_handle");
        return NODE_STATUS_NO_MODULE;
    }
    if (!context.container) {
        ZASK_ASSERT_LINE("container");
        return NODE_STATUS_INPUT_MISSING;
    }
    AlgorithmArgs args;
    const uint32_t status =
        fetchImageInput(context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    const int32_t width = args.image_width;
    const int32_t height = args.image_height;

    const bool ring = (m_detectMode & vision::HAND_MODEL_RING) != 0;
    if (ring) {
        if (m_ringMemory && (m_ringWidth != width || m_ringHeight != height)) freeRingMemory();
        if (!m_ringMemory) {
            if (width >= 1 && height >= 1) {
                m_ringMemory = vision::callModule(&HandApi::HS_MallocResultForRingMemory,
                                                  static_cast<vision::HSRingResult*>(nullptr), m_handle, height,
                                                  width);
                if (m_ringMemory) {
                    m_ringWidth = width;
                    m_ringHeight = height;
                }
            } else {
                LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "imgHeight or imgWidth invalid");
            }
        }
    }

    vision::HSHandResult result{};
    const int32_t predicted =
        vision::callModule(&HandApi::HS_DoPredict, kVisionNoModule, m_handle, args.image, args.pixel_fmt, width,
                           height, args.image_stride, args.orient, m_detectMode, &result, m_delayFrameCount);
    if (predicted != 0) {
        // The records keep the previous frame; the failure is not a success.
        // Nothing more is asked of a module whose prediction failed.
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "HS_DoPredict failed: %d", predicted);
        return NODE_STATUS_MODULE_FAILED;
    }
    vision::HSHandExtraResult extra{};
    const int32_t extraCode = vision::callModule(&HandApi::HS_GetHandResultExtra, kVisionNoModule, m_handle, &extra);
    const int32_t ringCode = ring && m_ringMemory
                                 ? vision::callModule(&HandApi::HS_GetHandResultForRing, kVisionNoModule, m_handle,
                                                      m_ringMemory)
                                 : -101;

    auto* buffer =
        dynamic_cast<HandBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("handBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    const int32_t count = std::min(result.hand_count, vision::HS_MAX_HAND_NUM);
    if (count < 1) {
        buffer->hands.clear();
        return NODE_STATUS_NO_RESULT;
    }
    const bool segment = (intParamOr(m_intParams, kDetectMode, 0) & vision::HAND_MODEL_SEGMENT) != 0;
    resizeRecords(buffer->hands, size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const vision::HSHandInfo& from = result.p_hands[i];
        HandInfo& to = *buffer->hands[size_t(i)];
        to.ID = from.id;
        to.action = HandInfo::actionFromInteger(from.action);
        to.seq_action = from.seq_action;
        to.rect = AlgorithmUtil::toNormalizedRect({from.rect.left, from.rect.top, from.rect.right, from.rect.bottom},
                                                  width, height);
        to.rot_angle = from.rot_angle;
        to.score = from.score;
        to.rot_angle_bothhand = from.rot_angle_bothhand;
        to.key_points_xy.resize(vision::HS_KEY_POINT_NUM);
        to.key_points_is_detect.resize(vision::HS_KEY_POINT_NUM);
        for (int32_t p = 0; p < vision::HS_KEY_POINT_NUM; ++p) {
            const NormalizedPoint point = AlgorithmUtil::toNormalizedZVKeyPoint(from.key_points[p], width, height);
            to.key_points_xy[size_t(p)] = {point.x, point.y};
            to.key_points_is_detect[size_t(p)] = from.key_points[p].is_detect;
        }
        to.key_points_extension_xy.resize(vision::HS_EXTENSION_POINT_NUM);
        to.key_points_extension_is_detect.resize(vision::HS_EXTENSION_POINT_NUM);
        for (int32_t p = 0; p < vision::HS_EXTENSION_POINT_NUM; ++p) {
            const NormalizedPoint point =
                AlgorithmUtil::toNormalizedZVKeyPoint(from.key_points_extension[p], width, height);
            to.key_points_extension_xy[size_t(p)] = {point.x, point.y};
            to.key_points_extension_is_detect[size_t(p)] = from.key_points_extension[p].is_detect;
        }
        if (segment) {
            const bool hasMask = from.segment_data && from.segment_width > 0 && from.segment_height > 0;
            to.segment_width = hasMask ? from.segment_width : 0;
            to.segment_height = hasMask ? from.segment_height : 0;
            if (hasMask) {
                to.segment_data.assign(from.segment_data,
                                       from.segment_data + size_t(from.segment_width) * size_t(from.segment_height));
            } else {
                to.segment_data.clear();
            }
        } else {
            to.segment_width = 0;
            to.segment_height = 0;
            to.segment_data.clear();
        }
        if (extraCode == 0) {
            const vision::HSHandExtraInfo& more = extra.hands[i];
            to.key_points_3d.resize(vision::HS_KEY_POINT_3D_NUM);
            to.key_points_3d_is_detect.resize(vision::HS_KEY_POINT_3D_NUM);
            for (int32_t p = 0; p < vision::HS_KEY_POINT_3D_NUM; ++p) {
                const vision::HSKeyPoint3D& point = more.key_points_3d[p];
                to.key_points_3d[size_t(p)] = {point.x, point.y, point.z};
                to.key_points_3d_is_detect[size_t(p)] = point.is_detect;
            }
            to.left_prob = more.left_prob;
            to.scale = more.hand_scale;
        }
        if (ringCode == 0 && m_ringMemory) {
            const vision::HSRingInfo& pose = m_ringMemory->rings[i];
            to.render_mode = pose.ring_render_mode;
            std::copy(pose.ring_rt_trans, pose.ring_rt_trans + 12, to.ring_pose_raw);
            to.ring_r_trans = poseRowsToMatrix(pose.ring_rt_trans);
            to.ring_rt_trans = flipYZ(to.ring_r_trans);
            to.ring_mask_width = m_ringMemory->mask_width;
            to.ring_mask_height = m_ringMemory->mask_height;
        }
    }
    if (ringCode != 0) return NODE_STATUS_SUCCESS;

    if (!buffer->mask) buffer->mask = LustrinEngine::SharePtr<HandMaskInfo>(new HandMaskInfo());
    if (m_ringMemory && m_ringMemory->ring_count >= 1) {
        HandMaskInfo& mask = *buffer->mask;
        const int32_t maskWidth = std::max(m_ringMemory->mask_width, 0);
        const int32_t maskHeight = std::max(m_ringMemory->mask_height, 0);
        mask.mask_width = maskWidth;
        mask.mask_height = maskHeight;
        mask.handMask.resize(size_t(maskWidth) * size_t(maskHeight));
        if (m_ringMemory->mask) std::copy(m_ringMemory->mask, m_ringMemory->mask + mask.handMask.size(), mask.handMask.begin());
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
