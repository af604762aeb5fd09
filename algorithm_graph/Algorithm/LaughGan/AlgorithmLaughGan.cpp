#include "algorithm_graph/Algorithm/LaughGan/AlgorithmLaughGan.h"

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/LaughGan/LaughGanBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/LaughGanApi.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;
using vision::LaughGanApi;

const std::string kModelType = "laugh_gan_model_type";

}  // namespace

AlgorithmLaughGan::AlgorithmLaughGan(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = LAUGH_GAN;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_outputTypes[0] = RESULT_LAUGH_GAN;
    // No change mark: the first apply sees it as changed.
    writeIntParam(kModelType, 1);
}

int32_t AlgorithmLaughGan::_doLoadModel(ZaskAlgorithmModel& model) {
    const int32_t code = vision::callModule(&LaughGanApi::LaughGan_LoadModelFromBuff, kVisionNoModule, m_handle,
                                            static_cast<int32_t>(model.modelIndex), model.data, model.size);
    return code == 0 ? 0 : -1000;
}

uint32_t AlgorithmLaughGan::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&LaughGanApi::LaughGan_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmLaughGan create handle error:%d",
                created);
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord("laughganmodel/zv_laughgan_v2.0.model",
                                               static_cast<int32_t>(intParamOr(m_intParams, kModelType, 1)));
    const int32_t code = loadAlgorithmModel(model);
    if (code != 0) {
        // A status without the success bit that the statistics can read; the
        // raw negative code would carry arbitrary bits.
        _doDestroy();
        m_profiler->setParam(PROFILER_INIT_ERROR, code);
        return NODE_STATUS_NO_MODULE;
    }
    if (!m_result) {
        m_result = vision::callModule(&LaughGanApi::LaughGan_MallocResultMemory,
                                      static_cast<vision::LaughGanResult*>(nullptr), m_handle);
        if (!m_result) {
            _doDestroy();
            return NODE_STATUS_NO_MODULE;
        }
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmLaughGan::_doDestroy() {
    if (m_result) vision::callModule(&LaughGanApi::LaughGan_FreeResultMemory, kVisionNoModule, m_result);
    m_result = nullptr;
    if (m_handle) vision::callModule(&LaughGanApi::LaughGan_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmLaughGan::_doApply(ZaskAlgorithmNodeContext&) {
    if (isParamDirty(kModelType)) {
        _doDestroy();
        _doInit();
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmLaughGan::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr && m_result != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    AlgorithmArgs args;
    uint32_t status = fetchImageInput(
        context, INPUT_0, {"imageIt != nodeContext.inputBuffers.end()", "inputImageData", "inputImageData->getData()"},
        args);
    if (status != NODE_STATUS_SUCCESS) return status;
    FaceMidBuffer* faces = nullptr;
    status = fetchFaceMidBuffer(context, INPUT_1, "retAIFaceInfo != nodeContext.inputMidBuffers.end()",
                                "inputAIFaceInfo", faces);
    if (status != NODE_STATUS_SUCCESS) return status;
    auto* buffer =
        dynamic_cast<LaughGanBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    if (faces->faceCount() <= 0) {
        buffer->faces.clear();
        return NODE_STATUS_SUCCESS;
    }
    const AIFaceInfoBase& face = faces->faceInfo.base_infos[0];
    vision::LaughGanArgs input{};
    input.image = static_cast<const uint8_t*>(args.image);
    input.pixel_format = args.pixel_fmt;
    input.width = args.image_width;
    input.height = args.image_height;
    input.bytes_per_row = args.image_stride;
    input.rotation = args.orient;
    input.face_count = 1;
    input.face_ids[0] = face.id;
    input.face_points[0] = face.points_array;
    const int32_t code = vision::callModule(&LaughGanApi::LaughGan_DO, kVisionNoModule, m_handle, &input, m_result);
    if (code != 0 || m_result->count <= 0) {
        buffer->faces.clear();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "LaughGan_DO fail:%d face_id:%d", code,
                face.id);
        return NODE_STATUS_SUCCESS;
    }
    resizeRecords(buffer->faces, 1);
    LaughGanInfo& info = *buffer->faces[0];
    info.faceId = face.id;
    info.width = m_result->width;
    info.height = m_result->height;
    info.imageWidth = args.image_width;
    info.imageHeight = args.image_height;
    const bool sized = m_result->image && m_result->width > 0 && m_result->height > 0;
    const size_t bytes = sized ? size_t(m_result->width) * size_t(m_result->height) * 3 : 0;
    info.image.assign(m_result->image, m_result->image + bytes);
    info.affine.assign(m_result->affine, m_result->affine + 6);
    info.affineMatrix = affineToMatrix(m_result->affine);
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
