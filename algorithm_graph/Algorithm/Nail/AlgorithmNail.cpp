#include "algorithm_graph/Algorithm/Nail/AlgorithmNail.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Nail/NailBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/TryonApi.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;
using vision::NailApi;

const std::string kSegModel = "nail_model_key_seg";
const std::string kKptsModel = "nail_model_key_kpts";
const std::string kNeedKeyPoint = "nail_need_keypoint";
// Alpha maps the readers can hold; a larger one is not published.
constexpr int32_t kMaxAlphaSide = 448;

}  // namespace

AlgorithmNail::AlgorithmNail(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = NAIL;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_NAIL;
    writeIntParam(kNeedKeyPoint, 0);
}

int32_t AlgorithmNail::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&NailApi::Nail_LoadModelFromBuff, kVisionNoModule, m_handle,
                              static_cast<int32_t>(model.modelIndex), model.data, model.size);
}

uint32_t AlgorithmNail::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&NailApi::Nail_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Nail init handle error");
        m_handle = nullptr;
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel seg =
        makeModelRecord(stringParamOr(m_stringParams, kSegModel, "nailmodel/zv_nail_seg_v4.0.model"), 1);
    if (loadAlgorithmModel(seg) != 0) {
        _doDestroy();
        return NODE_STATUS_INIT_FAILED;
    }
    ZaskAlgorithmModel kpts =
        makeModelRecord(stringParamOr(m_stringParams, kKptsModel, "nailmodel/zv_nail_kpts_v3.0.model"), 2);
    if (loadAlgorithmModel(kpts) != 0) {
        _doDestroy();
        return NODE_STATUS_INIT_FAILED;
    }
    if (!m_result) {
        vision::NailResult* (*make)(void*) = vision::moduleFunction(&NailApi::Nail_MallocResultMemory);
        m_result = make ? make(m_handle) : nullptr;
        if (!m_result) {
            _doDestroy();
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Malloc nail result memory failed!");
            return NODE_STATUS_NO_MODULE;
        }
    }
    const bool keyPoints = intParamOr(m_intParams, kNeedKeyPoint, 0) != 0;
    if (vision::callModule(&NailApi::Nail_PredictKpts, kVisionNoModule, m_handle, keyPoints) != 0) {
        _doDestroy();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Nail_PredictKpts failed!");
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmNail::_doDestroy() {
    if (m_result) vision::callModuleVoid(&NailApi::Nail_FreeResultMemory, m_result);
    m_result = nullptr;
    if (m_handle) vision::callModule(&NailApi::Nail_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmNail::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr && m_result != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    const ZaskImage* image = nullptr;
    const uint32_t status = fetchImage(
        context, INPUT_0, {"input0 != nodeContext.inputBuffers.end()", "imageBuffer", "imageBuffer->getData()"},
        image);
    if (status != NODE_STATUS_SUCCESS) return status;
    const int32_t width = static_cast<int32_t>(image->getWidth());
    const int32_t height = static_cast<int32_t>(image->getHeight());
    const int32_t code = vision::callModule(
        &NailApi::Nail_DoPredict, kVisionNoModule, m_handle, image->getData(), image->getPixelFormat() == 1, width,
        height, static_cast<int32_t>(image->getBytesPerRow()), static_cast<int32_t>(image->getRotateMode()),
        m_result);

    auto* buffer = dynamic_cast<NailBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    if (code != 0) {
        buffer->info = LustrinEngine::SharePtr<NailInfo>();
        buffer->keyPoints.clear();
        return NODE_STATUS_MODULE_FAILED;
    }

    buffer->keyPoints.resize(vision::kNailCount);
    int32_t counted = 0;
    for (int32_t i = 0; i < vision::kNailCount; ++i) {
        auto& record = buffer->keyPoints[size_t(i)];
        if (!record) record = LustrinEngine::SharePtr<NailKeyPointInfo>(new NailKeyPointInfo());
        record->kpts.resize(vision::kNailKeyPoints);
        record->cls = static_cast<uint8_t>(m_result->classes[i]);
        const vision::NailRectI& box = m_result->boxes[i];
        record->nailRect[0] = float(box.left) / float(width);
        record->nailRect[1] = float(box.bottom) / float(height);
        record->nailRect[2] = float(box.right - box.left) / float(width);
        record->nailRect[3] = float(box.bottom - box.top) / float(height);
        bool found = false;
        for (int32_t k = 0; k < vision::kNailKeyPoints; ++k) {
            const vision::NailKeyPoint& point = m_result->key_points[i][k];
            record->kpts[size_t(k)] = LustrinEngine::Vector2f(point.x / float(width), point.y / float(height));
            found = found || point.flag > 0;
        }
        if (found) ++counted;
    }

    if (!buffer->info) buffer->info = LustrinEngine::SharePtr<NailInfo>(new NailInfo());
    NailInfo& info = *buffer->info;
    info.nailRtNum = counted;
    const int32_t alphaWidth = m_result->alpha_width;
    const int32_t alphaHeight = m_result->alpha_height;
    // The size always describes the bytes held: a map that is missing or too
    // large leaves both as they were.
    if (m_result->alpha && alphaWidth >= 1 && alphaWidth <= kMaxAlphaSide && alphaHeight >= 1 &&
        alphaHeight <= kMaxAlphaSide) {
        info.alpha.assign(m_result->alpha, m_result->alpha + size_t(alphaWidth) * size_t(alphaHeight));
        info.width = alphaWidth;
        info.height = alphaHeight;
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
