#include "algorithm_graph/Algorithm/BuildingSeg/AlgorithmBuildingSeg.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "algorithm_graph/Algorithm/BuildingSeg/BuildingSegBuffer.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/DorvoSceneApi.h"

namespace Zask {

namespace {

using vision::BuildingSegApi;
using vision::kVisionNoModule;

const std::string kType = "building_seg_type";
const std::string kLabelPropStep = "building_seg_label_prop_step";
const std::string kStep = "building_seg_step";
const std::string kBrightness = "building_seg_require_building_brightness";
const std::string kModelKey = "building_seg_model_key";
const std::string kDefaultModel = "buildingseg_model/dorvo_building_seg_v2.0.model";
constexpr int32_t kWidth = 153;
constexpr int32_t kHeight = 268;
constexpr int32_t kBgrFormat = 2;

}  // namespace

AlgorithmBuildingSeg::AlgorithmBuildingSeg(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = BUILDING_SEG;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_BUILDING_SEG;
}

bool AlgorithmBuildingSeg::isParametersDirty() {
    for (const std::string* key : {&kType, &kLabelPropStep, &kStep, &kBrightness}) {
        if (isParamDirty(*key)) return true;
    }
    return false;
}

int32_t AlgorithmBuildingSeg::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&BuildingSegApi::Dorvo_BuildingSeg_initFromBuf, kVisionNoModule, m_handle, model.data,
                              model.size);
}

uint32_t AlgorithmBuildingSeg::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created =
        vision::callModule(&BuildingSegApi::Dorvo_BuildingSeg_createHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        _doDestroy();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "BuildingSeg init handle error");
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kModelKey, kDefaultModel));
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "BuildingSeg init from buf error");
        return NODE_STATUS_NO_MODULE;
    }
    vision::Dorvo_BuildingSeg_Params defaults{};
    if (vision::callModule(&BuildingSegApi::Dorvo_BuildingSeg_getDefaultParams, kVisionNoModule, m_handle,
                           &defaults) != 0) {
        _doDestroy();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "BuildingSeg get default params error");
        return NODE_STATUS_INIT_FAILED;
    }
    // Values the graph configured stay; the module's defaults fill the rest.
    if (!m_intParams.count(kType)) writeIntParam(kType, int64_t(defaults.type));
    if (!m_intParams.count(kLabelPropStep)) writeIntParam(kLabelPropStep, defaults.label_prop_step);
    if (!m_intParams.count(kStep)) writeIntParam(kStep, defaults.step);
    if (!m_intParams.count(kBrightness)) writeIntParam(kBrightness, defaults.require_building_brightness ? 1 : 0);
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmBuildingSeg::_doDestroy() {
    if (m_handle) vision::callModule(&BuildingSegApi::Dorvo_BuildingSeg_releaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmBuildingSeg::_doApply(ZaskAlgorithmNodeContext&) {
    if (!isParametersDirty()) return NODE_STATUS_SUCCESS;
    const vision::Dorvo_BuildingSeg_Params params{static_cast<uint32_t>(intParamOr(m_intParams, kType, 0)),
                                                  static_cast<int32_t>(intParamOr(m_intParams, kLabelPropStep, 0)),
                                                  static_cast<int32_t>(intParamOr(m_intParams, kStep, 0)),
                                                  intParamOr(m_intParams, kBrightness, 0) != 0};
    vision::callModule(&BuildingSegApi::Dorvo_BuildingSeg_setParams, kVisionNoModule, m_handle, &params);
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmBuildingSeg::_doExecute(ZaskAlgorithmNodeContext& context) {
    if (!requireModule(m_handle != nullptr)) return NODE_STATUS_NO_MODULE;
    if (!context.intParams) {
        ZASK_ASSERT_LINE("nodeContext.intParams");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!context.floatParams) {
        ZASK_ASSERT_LINE("nodeContext.floatParams");
        return NODE_STATUS_INPUT_MISSING;
    }
    const uint32_t first = checkModuleAndContainer(true, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    const ZaskImage* image = nullptr;
    const uint32_t status = fetchImage(
        context, INPUT_0, {"input0 != nodeContext.inputBuffers.end()", "imageBuffer", "imageBuffer->getData()"},
        image);
    if (status != NODE_STATUS_SUCCESS) return status;
    const int32_t format = static_cast<int32_t>(image->getPixelFormat());
    int code = 0;
    if (format == 0) {
        code = cv::COLOR_RGBA2BGR;
    } else if (format == 1) {
        code = cv::COLOR_BGRA2BGR;
    } else {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "BuildingSeg invalid pixel format %d",
                format);
        ZASK_ASSERT_LINE("false");
        return NODE_STATUS_BAD_FORMAT;
    }
    // The frame's own row length: rows may be padded beyond width x 4.
    const cv::Mat frame(static_cast<int>(image->getHeight()), static_cast<int>(image->getWidth()), CV_8UC4,
                        const_cast<void*>(image->getData()), static_cast<size_t>(image->getBytesPerRow()));
    cv::Mat bgr;
    cv::cvtColor(frame, bgr, code);
    if (bgr.cols != kWidth || bgr.rows != kHeight) {
        cv::Mat resized;
        cv::resize(bgr, resized, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_LINEAR);
        bgr = resized;
    }
    vision::Dorvo_BuildingSeg_Input input{};
    input.image = {bgr.data, bgr.cols, bgr.rows, bgr.channels(), static_cast<int64_t>(bgr.step[0]), 0};
    input.pixel_format = kBgrFormat;
    input.rotation = static_cast<int32_t>(image->getRotateMode());
    if (context.intParams->count("device_rotation_is_available")) {
        for (int i = 0; i < 4; ++i) {
            auto found = context.floatParams->find("device_rotation_quat_" + std::to_string(i));
            if (found != context.floatParams->end()) input.quaternion[i] = found->second;
        }
    }
    vision::Dorvo_BuildingSeg_Result result{};
    const int32_t processed =
        vision::callModule(&BuildingSegApi::Dorvo_BuildingSeg_process, kVisionNoModule, m_handle, &input, &result);
    auto* buffer =
        dynamic_cast<BuildingSegBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    if (processed != 0) {
        buffer->info = LustrinEngine::SharePtr<BuildingSegInfo>();
        return NODE_STATUS_MODULE_FAILED;
    }
    if (!buffer->info) buffer->info = LustrinEngine::SharePtr<BuildingSegInfo>(new BuildingSegInfo());
    BuildingSegInfo& info = *buffer->info;
    const vision::Dorvo_Mat& mask = result.mask;
    if (mask.data && mask.width == kWidth && mask.height == kHeight && mask.channels > 0) {
        info.width = kWidth;
        info.height = kHeight;
        info.mask_data.resize(size_t(mask.channels) * size_t(kWidth) * size_t(kHeight));
        const size_t rowBytes = size_t(kWidth) * size_t(mask.channels);
        for (int32_t y = 0; y < kHeight; ++y) {
            const uint8_t* row = mask.data + int64_t(y) * mask.bytes_per_row;
            std::copy(row, row + rowBytes, info.mask_data.begin() + ptrdiff_t(size_t(y) * rowBytes));
        }
    }
    info.shiftX = result.shiftX;
    info.shiftY = result.shiftY;
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
