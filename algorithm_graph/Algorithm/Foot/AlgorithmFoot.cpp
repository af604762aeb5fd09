#include "algorithm_graph/Algorithm/Foot/AlgorithmFoot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Foot/FootBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

namespace {

using vision::FootApi;
using vision::kVisionNoModule;

const std::string kUseMask = "foot_use_mask";
const std::string kDelayMode = "foot_use_delay_mode";
const std::string kModel = "foot_model";
const std::string kDefaultModel = "footmodel/zv_foot_v4.0.model";
const std::string kLeftShoe = "foot_left_shoe";
const std::string kRightShoe = "foot_right_shoe";
constexpr int32_t kModelKind = 1;

}  // namespace

AlgorithmFoot::AlgorithmFoot(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = FOOT;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_FOOT;
    doFixParams(nullptr);
}

uint32_t AlgorithmFoot::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kUseMask, int64_t(0));
    setParamIfNoOverride(overrides, kDelayMode, int64_t(1));
    return NODE_STATUS_SUCCESS;
}

void AlgorithmFoot::split(const std::string& text, std::vector<std::string>& tokens, const std::string& separators) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of(separators, start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > start) tokens.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
}

void AlgorithmFoot::parseShoePoints(const std::vector<std::string>& tokens,
                                    std::vector<ZVKeyPoint3D>& points) {
    if (tokens.empty()) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "Algorithm Foot: shoes key points parse error!!!");
        return;
    }
    points.clear();
    for (size_t i = 0; i + 3 <= tokens.size(); i += 3) {
        ZVKeyPoint3D point{};
        point.x = static_cast<float>(std::strtod(tokens[i].c_str(), nullptr));
        point.y = static_cast<float>(std::strtod(tokens[i + 1].c_str(), nullptr));
        point.z = static_cast<float>(std::strtod(tokens[i + 2].c_str(), nullptr));
        point.is_detect = true;
        points.push_back(point);
    }
}

int32_t AlgorithmFoot::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&FootApi::Foot_LoadModelFromBuff, kVisionNoModule, m_handle,
                              static_cast<int32_t>(model.modelIndex), model.data, model.size);
}

uint32_t AlgorithmFoot::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&FootApi::Foot_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kModel, kDefaultModel), kModelKind);
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    if (!m_footRes) {
        ::FootRet* (*make)(void*) = vision::moduleFunction(&FootApi::Foot_MallocResultMemory);
        m_footRes = make ? make(m_handle) : nullptr;
        if (!m_footRes) return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFoot::_doDestroy() {
    if (m_footRes) vision::callModuleVoid(&FootApi::Foot_FreeResultMemory, m_footRes);
    m_footRes = nullptr;
    if (m_handle) vision::callModule(&FootApi::Foot_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    for (auto& mask : m_masks) std::vector<uint8_t>().swap(mask);
    m_maskWidth = 0;
    m_maskHeight = 0;
    return NODE_STATUS_SUCCESS;
}

void AlgorithmFoot::_doApplyParam(int32_t id, float value) {
    if (!requireModule(m_handle != nullptr)) return;
    vision::callModule(&FootApi::Foot_SetParamF, kVisionNoModule, m_handle, id, value);
}

uint32_t AlgorithmFoot::_doApply(ZaskAlgorithmNodeContext&) {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    applyParams({{1, kUseMask}, {2, kDelayMode}});
    if (isParamDirty(kLeftShoe)) {
        std::vector<std::string> tokens;
        split(stringParamOr(m_stringParams, kLeftShoe, std::string()), tokens, ",");
        parseShoePoints(tokens, m_leftShoe);
    }
    if (isParamDirty(kRightShoe)) {
        std::vector<std::string> tokens;
        split(stringParamOr(m_stringParams, kRightShoe, std::string()), tokens, ",");
        parseShoePoints(tokens, m_rightShoe);
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFoot::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    if (context.inputBuffers.find(INPUT_0) == context.inputBuffers.end()) {
        ZASK_ASSERT_LINE("ret != nodeContext.inputBuffers.end()");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!m_footRes) {
        ZASK_ASSERT_LINE("m_footRes");
        return NODE_STATUS_INPUT_MISSING;
    }
    AlgorithmArgs args;
    const uint32_t status =
        fetchImageInput(context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    const int32_t width = args.image_width;
    const int32_t height = args.image_height;
    const size_t pixels = size_t(width) * size_t(height);

    vision::callModule(&FootApi::Foot_SetRenderResolution, kVisionNoModule, m_handle, width, height);
    auto* buffer = dynamic_cast<FootBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    const ::FootArgs imageArgs{static_cast<const uint8_t*>(args.image), static_cast<PixelFormatType>(args.pixel_fmt),
                               width,
                               height,
                               args.image_stride,
                               static_cast<ScreenOrient>(args.orient)};
    const int32_t code = vision::callModule(&FootApi::Foot_DO, kVisionNoModule, m_handle, &imageArgs, m_footRes);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "FootTask: Do Error!!!");
        return NODE_STATUS_MODULE_FAILED;
    }

    if (!buffer->mask) buffer->mask = LustrinEngine::SharePtr<FootMaskInfo>(new FootMaskInfo());
    FootMaskInfo& maskInfo = *buffer->mask;
    if (maskInfo.firstFootMask.size() != pixels) {
        maskInfo.firstFootMask.assign(pixels, 0);
        maskInfo.secondFootMask.assign(pixels, 0);
    }
    maskInfo.mask_width = width;
    maskInfo.mask_height = height;

    const int32_t count = std::min(m_footRes->foot_num, 2);
    if (count < 1) {
        buffer->feet.clear();
    } else {
        resizeRecords(buffer->feet, size_t(count));
    }
    if (m_maskWidth != width || m_maskHeight != height) {
        for (auto& mask : m_masks) {
            std::vector<uint8_t>().swap(mask);
            mask.assign(pixels, 0);
        }
        m_maskWidth = width;
        m_maskHeight = height;
    }

    for (int32_t i = 0; i < count; ++i) {
        const ::FootInfo& entry = m_footRes->feet[i];
        FootInfo& info = *buffer->feet[size_t(i)];
        info.footId = entry.footId;
        AlgorithmRect box;  // the module's box is left, top, right, bottom
        box.left = entry.box[0];
        box.top = entry.box[1];
        box.right = entry.box[2];
        box.bottom = entry.box[3];
        normaliseRect(info.box, box, width, height);
        info.left_prob = entry.left_prob;
        info.is_left = entry.is_left;
        info.foot_prob = entry.foot_prob;
        normalisePoints(info.key_points_xy, entry.key_points, vision::kFootKeyPoints, width, height);
        info.key_points_is_detect.resize(vision::kFootKeyPoints);
        for (int32_t p = 0; p < vision::kFootKeyPoints; ++p) {
            info.key_points_is_detect[size_t(p)] = entry.key_points[p].is_detect;
        }
        // The record carries the module's direction words along unread, as
        // the raw 64-, 32- and 8-bit values that follow the key points.
        const auto* direction = reinterpret_cast<const unsigned char*>(entry.u_model);
        std::memcpy(&info.extra64, direction, sizeof(info.extra64));
        std::memcpy(&info.extra32, direction + 8, sizeof(info.extra32));
        std::memcpy(&info.extra8, direction + 12, sizeof(info.extra8));
        info.segment.resize(vision::kFootSegmentBytes);
        info.segment_second.resize(vision::kFootSegmentBytes);
        if (entry.segment) std::copy(entry.segment, entry.segment + vision::kFootSegmentBytes, info.segment.begin());
        if (entry.mask2) {
            std::copy(entry.mask2, entry.mask2 + vision::kFootSegmentBytes, info.segment_second.begin());
        }
        info.transMat = poseRowsToMatrix(entry.transMat);
        info.u_Model = flipYZ(info.transMat);

        std::fill(m_masks[i].begin(), m_masks[i].end(), uint8_t(0));
        const std::vector<ZVKeyPoint3D>& shoe = entry.is_left ? m_leftShoe : m_rightShoe;
        const int32_t masked =
            vision::callModule(&FootApi::Foot_GetMask, kVisionNoModule, m_handle, m_footRes, i, shoe.data(),
                               static_cast<int32_t>(shoe.size()), width, height, m_masks[i].data());
        if (masked != 0) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "FOOT ALGORITHM GET FOOT MASK ERROR!");
            return NODE_STATUS_MODULE_FAILED;
        }
    }
    // A slot without a foot this frame must not show the mask of a foot that left.
    for (int32_t i = std::max(count, 0); i < 2; ++i) std::fill(m_masks[i].begin(), m_masks[i].end(), uint8_t(0));
    std::copy(m_masks[0].begin(), m_masks[0].end(), maskInfo.firstFootMask.begin());
    std::copy(m_masks[1].begin(), m_masks[1].end(), maskInfo.secondFootMask.begin());
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
