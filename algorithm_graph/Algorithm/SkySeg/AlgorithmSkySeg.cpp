#include "algorithm_graph/Algorithm/SkySeg/AlgorithmSkySeg.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/SkySeg/SkySegBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;
using vision::SkyArApi;
using vision::SkySegApi;

const std::string kDorvo = "skyseg_is_dorvo_viz";
const std::string kGuidedFilters = "skyseg_guided_filters";
const std::string kStopLowAngle = "skyseg_stop_seg_for_low_angle";
const std::string kModelKey = "skyseg_model_key";
const std::string kDefaultModel = "skysegmodel/zv_skyseg_v7.0.model";
constexpr size_t kMaskBytes = 518400;
// Masks above this many pixels are published scaled down to fit 128 x 224.
constexpr int64_t kMaxPublished = 28672;
constexpr int32_t kSsKind = 1;
constexpr int32_t kSkyArKind = 0;

}  // namespace

AlgorithmSkySeg::AlgorithmSkySeg(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = SKY_SEG;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_SKY_SEG;
    doFixParams(nullptr);
}

uint32_t AlgorithmSkySeg::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    setParamIfNoOverride(overrides, kDorvo, int64_t(0));
    setParamIfNoOverride(overrides, kGuidedFilters, int64_t(2));
    setParamIfNoOverride(overrides, kStopLowAngle, int64_t(1));
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmSkySeg::_doPreConfig(const ZaskAlgorithmConfig&) {
    m_useSkyAr = intParamOr(m_intParams, kDorvo, 0) != 0;
    return NODE_STATUS_SUCCESS;
}

int32_t AlgorithmSkySeg::_doLoadModel(ZaskAlgorithmModel& model) {
    if (model.modelIndex == kSsKind) {
        const int32_t code =
            vision::callModule(&SkySegApi::SS_InitModelFromBuf, kVisionNoModule, m_handle, model.data, model.size);
        vision::callModule(&SkySegApi::SS_SetParam, kVisionNoModule, m_handle, 128, 224);
        return code;
    }
    if (model.modelIndex == kSkyArKind) {
        return vision::callModule(&SkyArApi::SkyAr_initFromBuf, kVisionNoModule, m_handle, model.data, model.size,
                                  &m_skyArParams);
    }
    return -999;
}

uint32_t AlgorithmSkySeg::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    m_useSkyAr = intParamOr(m_intParams, kDorvo, 0) != 0;
    m_dirty[kDorvo] = false;
    const int32_t created = m_useSkyAr
                                ? vision::callModule(&SkyArApi::SkyAr_CreateHandle, kVisionNoModule, &m_handle)
                                : vision::callModule(&SkySegApi::SS_CreateHandler, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        m_handle = nullptr;
        return NODE_STATUS_NO_MODULE;
    }
    if (m_mask.empty()) m_mask.assign(kMaskBytes, 0);
    m_skyArParams = vision::SkyArParams{25,
                                        5.0,
                                        static_cast<int32_t>(intParamOr(m_intParams, kGuidedFilters, 2)),
                                        -1,
                                        360,
                                        128,
                                        224,
                                        intParamOr(m_intParams, kStopLowAngle, 1) != 0,
                                        -30.0};
    // A key that is present names the model even when empty.
    auto key = m_stringParams.find(kModelKey);
    ZaskAlgorithmModel model =
        makeModelRecord(key != m_stringParams.end() ? key->second : kDefaultModel, m_useSkyAr ? kSkyArKind : kSsKind);
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmSkySeg::_doDestroy() {
    if (m_handle) {
        if (m_useSkyAr) {
            vision::callModule(&SkyArApi::SkyAr_ReleaseHandle, kVisionNoModule, m_handle);
        } else {
            vision::callModule(&SkySegApi::SS_ReleaseHandle, kVisionNoModule, m_handle);
        }
    }
    m_handle = nullptr;
    std::vector<uint8_t>().swap(m_mask);
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmSkySeg::_doApply(ZaskAlgorithmNodeContext&) {
    if (isParamDirty(kDorvo)) {
        // The other module: the current one goes first, with the choice it was made with.
        destroy();
        init();
        m_dirty[kDorvo] = false;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmSkySeg::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    const ZaskImage* image = nullptr;
    const uint32_t status = fetchImage(
        context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "inputImageData", "inputImageData->getData()"},
        image);
    if (status != NODE_STATUS_SUCCESS) return status;
    const int32_t format = static_cast<int32_t>(image->getPixelFormat());
    if (format != 0 && format != 1) {
        ZASK_ASSERT_LINE("false");
        return NODE_STATUS_BAD_FORMAT;
    }
    const int32_t width = static_cast<int32_t>(image->getWidth());
    const int32_t height = static_cast<int32_t>(image->getHeight());
    const int32_t stride = static_cast<int32_t>(image->getBytesPerRow());
    const int32_t rotation = static_cast<int32_t>(image->getRotateMode());

    double quaternion[4] = {};
    bool forward = true;
    if (context.intParams) {
        if (context.intParams->count("device_rotation_is_available") && context.floatParams) {
            for (int i = 0; i < 4; ++i) {
                auto found = context.floatParams->find("device_rotation_quat_" + std::to_string(i));
                if (found != context.floatParams->end()) quaternion[i] = found->second;
            }
        }
        auto isForward = context.intParams->find("device_is_forward");
        if (isForward != context.intParams->end()) forward = isForward->second != 0;
    }

    auto* buffer =
        dynamic_cast<SkySegBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    int32_t maskWidth = 0, maskHeight = 0, channels = 0;
    if (m_useSkyAr) {
        vision::callModule(&SkyArApi::SkyAr_GetOutputSize, kVisionNoModule, m_handle, width, height, &maskWidth,
                           &maskHeight);
        channels = 1;
    } else {
        vision::callModule(&SkySegApi::SS_GetOutputShape, kVisionNoModule, m_handle, &maskWidth, &maskHeight,
                           &channels);
    }
    int32_t code = 0;
    if (maskWidth <= 0 || maskHeight <= 0 || int64_t(maskWidth) * maskHeight > int64_t(m_mask.size())) {
        // The module would write past the mask buffer.
        code = -1;
    } else if (m_useSkyAr) {
        vision::SkyArImage input{const_cast<void*>(image->getData()), width, height, 4, stride};
        vision::SkyArImage output{m_mask.data(), maskWidth, maskHeight, 1, maskWidth};
        code = vision::callModule(&SkyArApi::SkyAr_DoSkySegmentation, kVisionNoModule, m_handle, &input, 0, &output,
                                  rotation, forward, quaternion);
        channels = output.channels;
    } else {
        bool flag = false;
        code = vision::callModule(&SkySegApi::SS_DoSkySegment, kVisionNoModule, m_handle, image->getData(), format,
                                  width, height, stride, rotation, m_mask.data(), 256, &flag);
    }
    if (code != 0) {
        buffer->result = LustrinEngine::SharePtr<SkyResult>();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "skyseg algorithm fail:%d", code);
        return NODE_STATUS_MODULE_FAILED;
    }

    if (!buffer->result) buffer->result = LustrinEngine::SharePtr<SkyResult>(new SkyResult());
    SkyResult& result = *buffer->result;
    const cv::Mat mask(maskHeight, maskWidth, CV_8UC1, m_mask.data());
    if (int64_t(maskWidth) * maskHeight <= kMaxPublished) {
        result.width = maskWidth;
        result.height = maskHeight;
        result.mask_data.assign(m_mask.begin(), m_mask.begin() + size_t(maskWidth) * size_t(maskHeight));
    } else {
        const double aspect = double(maskWidth) / double(maskHeight);
        int32_t newWidth = 0, newHeight = 0;
        if (aspect > 0.5714286) {
            newWidth = 128;
            newHeight = static_cast<int32_t>(128.0 / aspect);
        } else {
            newWidth = static_cast<int32_t>(aspect * 224.0);
            newHeight = 224;
        }
        newWidth = std::max(newWidth, 1);
        newHeight = std::max(newHeight, 1);
        cv::Mat resized;
        cv::resize(mask, resized, cv::Size(newWidth, newHeight), 0, 0, cv::INTER_LINEAR);
        result.width = newWidth;
        result.height = newHeight;
        result.mask_data.assign(resized.data, resized.data + size_t(newWidth) * size_t(newHeight));
    }
    result.channel = channels;
    result.valid = true;
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
