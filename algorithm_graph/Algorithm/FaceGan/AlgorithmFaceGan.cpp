#include "algorithm_graph/Algorithm/FaceGan/AlgorithmFaceGan.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceGan/FaceGanBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/FaceGanApi.h"

namespace Zask {

namespace {

using vision::FaceGanApi;
using vision::kVisionNoModule;

const std::string kDetectConfig = "face_gan_detect_config";
const std::string kModelKey = "face_gan_model_key";
constexpr int32_t kModelFirst = 255;
constexpr int32_t kModelSecond = 2;
constexpr int32_t kMaxFaces = 2;
constexpr int32_t kMaxResults = 2 * vision::AI_MAX_FACE_NUM;

}  // namespace

AlgorithmFaceGan::AlgorithmFaceGan(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = FACE_GAN;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_outputTypes[0] = RESULT_FACE_GAN;
    // No change mark: the first apply sees it as changed and applies it.
    writeIntParam(kDetectConfig, 51);
}

int32_t AlgorithmFaceGan::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&FaceGanApi::Gan_InitModelFromBuf, kVisionNoModule, m_handle, model.data, model.size,
                              kModelFirst, kModelSecond);
}

uint32_t AlgorithmFaceGan::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&FaceGanApi::Gan_CreateHandler, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        _doDestroy();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "FaceGan init handle error");
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model =
        makeModelRecord(stringParamOr(m_stringParams, kModelKey, "faceganmodel/zv_facegan_class_v4.0.model"));
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "FaceGan init from buf error");
        return NODE_STATUS_NO_MODULE;
    }
    vision::callModule(&FaceGanApi::Gan_SetParam, kVisionNoModule, m_handle, 5, 0);
    vision::callModule(&FaceGanApi::Gan_SetParam, kVisionNoModule, m_handle, 3, 2);
    vision::callModule(&FaceGanApi::Gan_SetParam, kVisionNoModule, m_handle, 0, 0);
    m_maxFaces = kMaxFaces;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFaceGan::_doDestroy() {
    if (m_handle) vision::callModule(&FaceGanApi::Gan_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFaceGan::_doApply(ZaskAlgorithmNodeContext&) {
    if (isParamDirty(kDetectConfig)) {
        const int32_t config = static_cast<int32_t>(intParamOr(m_intParams, kDetectConfig, 0));
        if (config != m_detectConfig) {
            m_detectConfig = config;
            _doDestroy();
            _doInit();
        }
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFaceGan::_doExecute(ZaskAlgorithmNodeContext& context) {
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
    AlgorithmArgs args;
    uint32_t status = fetchImageInput(
        context, INPUT_0, {"input0 != nodeContext.inputBuffers.end()", "imageBuffer", "imageBuffer->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    FaceMidBuffer* faces = nullptr;
    status = fetchFaceMidBuffer(context, INPUT_1, "retAIFaceInfo != nodeContext.inputMidBuffers.end()",
                                "inputAIFaceInfo", faces);
    if (status != NODE_STATUS_SUCCESS) return status;
    auto* buffer =
        dynamic_cast<FaceGanBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    const int32_t count = faces->faceCount();
    if (count <= 0) {
        buffer->faces.clear();
        return NODE_STATUS_SUCCESS;
    }

    vision::FaceGanInput input{};
    const int32_t n = std::min(m_maxFaces, count);
    input.face_count = n;
    for (int32_t i = 0; i < n; ++i) {
        input.face_ids[i] = faces->faceInfo.base_infos[i].id;
        input.face_points[i] = faces->faceInfo.base_infos[i].points_array;
    }
    input.frame_width = args.image_width;
    input.frame_height = args.image_height;
    input.pixels = static_cast<const uint8_t*>(args.image);
    input.width = args.image_width;
    input.height = args.image_height;
    input.bytes_per_row = args.image_stride;
    input.bgra = args.pixel_fmt == 1 ? 1 : 0;
    vision::FaceGanOutput output{};
    const int32_t code =
        vision::callModule(&FaceGanApi::Gan_DoFaceGan, kVisionNoModule, m_handle, &input, m_detectConfig, &output);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "FaceGan: Gan_DoFaceGan fail!!");
        buffer->faces.clear();
        m_profiler->setParam(PROFILER_EXECUTE_ERROR, code);
        // A failed module run, not a pixel format the module refuses.
        return NODE_STATUS_MODULE_FAILED;
    }
    LE_LOGT(LustrinEngine::LE_LOG_INFO, LustrinEngine::LE_ALGORITHM_TAG, "faceresult eyecount: %d \n", output.count);
    LE_LOGT(LustrinEngine::LE_LOG_INFO, LustrinEngine::LE_ALGORITHM_TAG, "faceInfo size: %d \n",
            static_cast<int32_t>(buffer->faces.size()));
    const int32_t results = std::max(0, std::min(output.count, kMaxResults));
    resizeRecords(buffer->faces, size_t(results));
    for (int32_t k = 0; k < results; ++k) {
        const vision::FaceGanResult& from = output.results[k];
        FaceGanInfo& info = *buffer->faces[size_t(k)];
        info.imageWidth = args.image_width;
        info.imageHeight = args.image_height;
        info.faceID = from.face_id;
        info.doubleRate = from.double_rate;
        info.plumpRate = from.plump_rate;
        if (from.object_type >= 0 && from.object_type <= 8) info.objectType = from.object_type;
        info.outWidth = from.width;
        info.outHeight = from.height;
        info.outChannel = from.channels;
        const bool sized = from.pixels && from.width > 0 && from.height > 0 && from.channels > 0;
        const size_t bytes = sized ? size_t(from.width) * size_t(from.height) * size_t(from.channels) : 0;
        info.data.assign(from.pixels, from.pixels + bytes);
        info.affine.assign(from.affine, from.affine + 6);
        info.affineMatrix = affineToMatrix(from.affine);
        info.x = static_cast<float>(from.box[0]);
        info.y = static_cast<float>(from.box[1]);
        // The band's corners are both inside it (0, 16, 127, 79 is 128 x 64).
        info.width = static_cast<float>(from.box[2] - from.box[0] + 1);
        info.height = static_cast<float>(from.box[3] - from.box[1] + 1);
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
