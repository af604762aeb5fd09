#include "algorithm_graph/Algorithm/FaceNewLandmark/AlgorithmFaceNewLandmark.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceNewLandmark/FaceNewLandmarkBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/FaceNewLandmarkApi.h"

namespace Zask {

namespace {

using vision::FaceNewLandmarkApi;
using vision::kVisionNoModule;

const std::string kModel = "facenewlandmarkmodel/zv_face_new_landmark_v2.0.model";

}  // namespace

AlgorithmFaceNewLandmark::AlgorithmFaceNewLandmark(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = FACE_NEW_LANDMARK;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_outputTypes[0] = RESULT_FACE_NEW_LANDMARK;
}

int32_t AlgorithmFaceNewLandmark::_doLoadModel(ZaskAlgorithmModel& model) {
    const int32_t code = vision::callModule(&FaceNewLandmarkApi::FaceNewLandmark_LoadModelFromBuff, kVisionNoModule,
                                            m_handle, static_cast<int32_t>(model.modelIndex), model.data, model.size);
    return code != 0 ? -1000 : 0;
}

uint32_t AlgorithmFaceNewLandmark::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created =
        vision::callModule(&FaceNewLandmarkApi::FaceNewLandmark_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "AlgorithmFaceNewLandmark_ create handle error:%d", created);
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(kModel, 1);
    const int32_t code = loadAlgorithmModel(model);
    if (code != 0) {
        // The code is a detail, not a status: a negative number read as a bit
        // set would claim success.
        _doDestroy();
        m_profiler->setParam(PROFILER_INIT_ERROR, code);
        return NODE_STATUS_NO_MODULE;
    }
    if (!m_result) {
        m_result = vision::callModule(&FaceNewLandmarkApi::FaceNewLandmark_MallocResultMemory,
                                      static_cast<vision::FaceNewLandmarkResult*>(nullptr), m_handle);
    }
    if (!m_result) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFaceNewLandmark::_doDestroy() {
    if (m_result) vision::callModuleVoid(&FaceNewLandmarkApi::FaceNewLandmark_FreeResultMemory, m_result);
    m_result = nullptr;
    if (m_handle) vision::callModule(&FaceNewLandmarkApi::FaceNewLandmark_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFaceNewLandmark::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t ready = checkModuleAndContainer(m_handle, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    AlgorithmArgs args;
    uint32_t status = fetchImageInput(
        context, INPUT_0, {"imageIt != nodeContext.inputBuffers.end()", "inputImageData", "inputImageData->getData()"},
        args);
    if (status != NODE_STATUS_SUCCESS) return status;
    FaceMidBuffer* faces = nullptr;
    status =
        fetchFaceMidBuffer(context, INPUT_1, "retAIFaceInfo != nodeContext.inputMidBuffers.end()", "faceMidBuffer", faces);
    if (status != NODE_STATUS_SUCCESS) return status;

    auto* mid = dynamic_cast<FaceNewLandmarkMidBuffer*>(
        context.container->getOrCreateMidBuffer(context.nodeId, getResultType(0), 0));
    auto* buffer = dynamic_cast<FaceNewLandmarkBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!mid || !buffer) {
        ZASK_ASSERT_LINE("faceNewLandmarkBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!mid->outline) {
        // Made only with the matching free at hand, which the buffer keeps.
        mid->freeOutline = vision::moduleFunction(&FaceNewLandmarkApi::FaceNewLandmark_FreeResultMemoryFaceoutline);
        if (mid->freeOutline)
            mid->outline = vision::callModule(&FaceNewLandmarkApi::FaceNewLandmark_MallocResultMemoryFaceoutline,
                                              static_cast<vision::FaceOutlineResult*>(nullptr));
        if (!mid->outline) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Create Faceoutline result failed");
            return NODE_STATUS_MODULE_FAILED;
        }
    }
    const int32_t faceCount = faces->faceCount();
    if (faceCount == 0) {
        mid->outline->count = 0;
        buffer->landmarks.clear();
        return NODE_STATUS_NO_RESULT;
    }

    vision::FaceNewLandmarkInput input{};
    input.image = args.image;
    input.width = args.image_width;
    input.height = args.image_height;
    input.stride = args.image_stride;
    input.format = args.pixel_fmt;
    input.rotation = args.orient;
    for (int32_t i = 0; i < faceCount; ++i) {
        input.faces[i].id = faces->faceInfo.base_infos[i].id;
        std::copy(faces->faceInfo.base_infos[i].points_array,
                  faces->faceInfo.base_infos[i].points_array + vision::AI_FACE_POINT_NUM, input.faces[i].points);
    }
    input.face_count = faceCount;

    const int32_t code = vision::callModule(&FaceNewLandmarkApi::FaceNewLandmark_DO, kVisionNoModule, m_handle,
                                            &input, m_result);
    if (code != 0 || m_result->count <= 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "FaceNewLandmark_DO failed");
        mid->outline->count = 0;
        buffer->landmarks.clear();
        return NODE_STATUS_MODULE_FAILED;
    }
    if (vision::callModule(&FaceNewLandmarkApi::FaceNewLandmark_GetOutlineInfo, kVisionNoModule, m_result, m_handle,
                           mid->outline) != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "FaceNewLandmark_GetOutlineInfo failed");
        mid->outline->count = 0;
        buffer->landmarks.clear();
        return NODE_STATUS_MODULE_FAILED;
    }
    // Clamped: downstream readers index the outline record by this count.
    mid->outline->count = std::max(0, std::min(mid->outline->count, vision::AI_MAX_FACE_NUM));
    const int32_t count = mid->outline->count;
    resizeRecords(buffer->landmarks, size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        FaceNewLandmarkInfo& record = *buffer->landmarks[size_t(i)];
        const vision::FaceOutlineEntry& entry = mid->outline->faces[i];
        record.faceID = entry.id;
        normalisePoints(record.points, entry.points, vision::FACE_OUTLINE_POINT_NUM, args.image_width,
                        args.image_height);
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
