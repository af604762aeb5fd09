#include "algorithm_graph/Algorithm/SceneNormal/AlgorithmSceneNormal.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/SceneNormal/SceneNormalBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/DorvoSceneApi.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;
using vision::SceneNormalApi;

const std::string kModelKey = "scene_normal_model_key";
const std::string kDefaultModel = "scene_normal_model/dorvo_scene_normal_v2.0.model";
constexpr uint32_t kMaxWidth = 128;
constexpr uint32_t kMaxHeight = 224;

}  // namespace

AlgorithmSceneNormal::AlgorithmSceneNormal(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = SCENE_NORMAL;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_SCENE_NORMAL;
}

int32_t AlgorithmSceneNormal::_doLoadModel(ZaskAlgorithmModel& model) {
    const vision::Dorvo_SceneNormal_Params params{false, 0};
    vision::callModule(&SceneNormalApi::Dorvo_SceneNormal_setParams, kVisionNoModule, m_handle, &params);
    return vision::callModule(&SceneNormalApi::Dorvo_SceneNormal_initFromBuf, kVisionNoModule, m_handle, model.data,
                              model.size, &params);
}

uint32_t AlgorithmSceneNormal::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created =
        vision::callModule(&SceneNormalApi::Dorvo_SceneNormal_createHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        _doDestroy();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "SceneNormal init handle error");
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kModelKey, kDefaultModel));
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "SceneNormal init from buf error");
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmSceneNormal::_doDestroy() {
    if (m_handle) vision::callModule(&SceneNormalApi::Dorvo_SceneNormal_releaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmSceneNormal::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    const ZaskImage* image = nullptr;
    const uint32_t status = fetchImage(
        context, INPUT_0, {"input0 != nodeContext.inputBuffers.end()", "imageBuffer", "imageBuffer->getData()"},
        image);
    if (status != NODE_STATUS_SUCCESS) return status;
    const int32_t format = static_cast<int32_t>(image->getPixelFormat());
    if (format < 0 || format >= 2) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "SceneNormal invalid pixel format %d",
                format);
        ZASK_ASSERT_LINE("false");
        return NODE_STATUS_BAD_FORMAT;
    }
    // The frame's own row length: rows may be padded beyond width x 4.
    const cv::Mat frame(static_cast<int>(image->getHeight()), static_cast<int>(image->getWidth()), CV_8UC4,
                        const_cast<void*>(image->getData()), static_cast<size_t>(image->getBytesPerRow()));
    cv::Mat rgb;
    cv::cvtColor(frame, rgb, cv::COLOR_RGBA2RGB);
    vision::Dorvo_SceneNormal_Input input{{rgb.data, rgb.cols, rgb.rows, rgb.channels(),
                                           static_cast<int64_t>(rgb.step[0]), 0}};
    vision::Dorvo_SceneNormal_Result result{};
    const int32_t code =
        vision::callModule(&SceneNormalApi::Dorvo_SceneNormal_process, kVisionNoModule, m_handle, &input, &result);
    auto* buffer =
        dynamic_cast<SceneNormalBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    if (code != 0) {
        buffer->info = LustrinEngine::SharePtr<SceneNormalInfo>();
        return NODE_STATUS_MODULE_FAILED;
    }
    if (!buffer->info) buffer->info = LustrinEngine::SharePtr<SceneNormalInfo>(new SceneNormalInfo());
    SceneNormalInfo& info = *buffer->info;
    const vision::Dorvo_Mat& map = result.normal;
    if (map.data && static_cast<uint32_t>(map.width) <= kMaxWidth && static_cast<uint32_t>(map.height) <= kMaxHeight &&
        map.channels == 3) {
        info.width = map.width;
        info.height = map.height;
        const size_t rowBytes = size_t(map.width) * 3;
        info.mask_data.resize(rowBytes * size_t(map.height));
        for (int32_t y = 0; y < map.height; ++y) {
            const uint8_t* row = map.data + int64_t(y) * map.bytes_per_row;
            std::copy(row, row + rowBytes, info.mask_data.begin() + ptrdiff_t(size_t(y) * rowBytes));
        }
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
