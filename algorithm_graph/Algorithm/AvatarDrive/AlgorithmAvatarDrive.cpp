#include "algorithm_graph/Algorithm/AvatarDrive/AlgorithmAvatarDrive.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/AvatarDrive/AvatarDriveBuffer.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/AvatarDriveApi.h"

namespace Zask {

namespace {

using vision::AvatarDriveApi;
using vision::kVisionNoModule;

const std::string kModelKey = "avatar_drive_model_key";
const std::string kModel = "avatar_drive/zv_avatar_drive_v1.0.model";

}  // namespace

AlgorithmAvatarDrive::AlgorithmAvatarDrive(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = AVATAR_DRIVE;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_outputTypes[0] = RESULT_AVATAR_DRIVE;
}

int32_t AlgorithmAvatarDrive::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&AvatarDriveApi::ADM_SetParamsFromBuf, kVisionNoModule, m_handle, model.data,
                              model.size, 256, 256);
}

uint32_t AlgorithmAvatarDrive::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&AvatarDriveApi::ADM_CreateHandler, kVisionNoModule,
                                               static_cast<const void*>(nullptr), &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "create avatar drive handle error:%d",
                created);
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kModelKey, kModel));
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmAvatarDrive::_doDestroy() {
    if (m_handle) vision::callModule(&AvatarDriveApi::ADM_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmAvatarDrive::_doApply(ZaskAlgorithmNodeContext&) {
    if (isParamDirty(kModelKey)) {
        _doDestroy();
        _doInit();
        m_dirty[kModelKey] = false;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmAvatarDrive::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t ready = checkModuleAndContainer(m_handle, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    const ZaskImage* image = nullptr;
    const uint32_t imageStatus = fetchImage(
        context, INPUT_0, {"blitBuffer != nodeContext.inputBuffers.end()", "inputImageData", "inputImageData->getData()"},
        image);
    if (imageStatus != NODE_STATUS_SUCCESS) return imageStatus;
    const int32_t width = static_cast<int32_t>(image->getWidth());
    const int32_t height = static_cast<int32_t>(image->getHeight());
    int32_t srcWidth = width;
    int32_t srcHeight = height;
    if (auto* blitImage = dynamic_cast<const ZaskBlitImage*>(image)) {
        if (const ZaskBaseImage* src = blitImage->getSrcImage()) {
            srcWidth = static_cast<int32_t>(src->getWidth());
            srcHeight = static_cast<int32_t>(src->getHeight());
        }
    }
    const int32_t format = image->getPixelFormat();
    if (format != 0 && format != 1) {
        ZASK_ASSERT_LINE("false");
        return NODE_STATUS_BAD_FORMAT;
    }
    auto faceEntry = context.inputMidBuffers.find(INPUT_1);
    auto* faces = faceEntry == context.inputMidBuffers.end() ? nullptr
                                                             : dynamic_cast<FaceMidBuffer*>(faceEntry->second.get());
    if (!faces || faces->faceCount() < 1) return NODE_STATUS_INPUT_MISSING;
    const int32_t faceCount = faces->faceCount();

    int32_t ids[vision::AI_MAX_FACE_NUM];
    vision::AIPoint points[vision::AI_MAX_FACE_NUM * vision::AI_FACE_POINT_NUM];
    for (int32_t i = 0; i < faceCount; ++i) {
        ids[i] = faces->faceInfo.base_infos[i].id;
        std::copy(faces->faceInfo.base_infos[i].points_array,
                  faces->faceInfo.base_infos[i].points_array + vision::AI_FACE_POINT_NUM,
                  points + i * vision::AI_FACE_POINT_NUM);
    }
    vision::AvatarDriveOutput output{};
    const int32_t code = vision::callModule(&AvatarDriveApi::ADM_FaceDetectAndDoPreditWOFD, kVisionNoModule, m_handle,
                                            static_cast<const void*>(image->getData()), format, width, height,
                                            static_cast<int32_t>(image->getBytesPerRow()),
                                            static_cast<int32_t>(image->getRotateMode()), faceCount, ids, points,
                                            &output);

    auto* buffer = dynamic_cast<AvatarDriveBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("avatarDriveBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (buffer->infos.empty()) resizeRecords(buffer->infos, 1);
    buffer->infos[0]->succ = output.count;
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AM_FaceDetectAndDoPreditWOFD fail:%d",
                code);
        return NODE_STATUS_MODULE_FAILED;
    }
    if (output.count >= 2) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "AM_FaceDetectAndDoPreditWOFD detected new face");
        ++m_newFaceCount;
        buffer->infos.clear();
        return NODE_STATUS_SUCCESS;
    }
    if (output.count != 1) return NODE_STATUS_NO_RESULT;

    resizeRecords(buffer->infos, 1);
    AvatarDriveInfo& info = *buffer->infos[0];
    info.succ = 1;
    info.ID = m_newFaceCount;
    info.action = 0;
    info.width = srcWidth;
    info.height = srcHeight;
    std::copy(output.alpha, output.alpha + 75, info.alpha);
    std::copy(output.beta, output.beta + 52, info.beta);
    std::copy(output.rot, output.rot + 3, info.rot);
    std::copy(output.mvp, output.mvp + 16, info.mvp);
    std::copy(output.mv, output.mv + 16, info.mv);
    std::copy(output.affine_mat, output.affine_mat + 9, info.affine_mat);
    // The module answers in the CPU copy's pixels; the record is in the source image's.
    const float sx = width > 0 ? static_cast<float>(srcWidth) / static_cast<float>(width) : 1.0f;
    const float sy = height > 0 ? static_cast<float>(srcHeight) / static_cast<float>(height) : 1.0f;
    info.landmarks.resize(240);
    for (size_t p = 0; p < 240; ++p) {
        info.landmarks[p] = LustrinEngine::Vector2f(output.landmarks[p].x * sx, output.landmarks[p].y * sy);
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
