#include "algorithm_graph/Algorithm/FacePetDetect/AlgorithmFacePetDetect.h"

#include <algorithm>
#include <cmath>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/FacePetDetect/FacePetDetectBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/PetFaceApi.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;
using vision::PetFaceApi;

const std::string kModelKey = "face_pet_detect_model_key";
const std::string kConfigType = "face_pet_detect_config_type";
const std::string kImageMode = "face_pet_detect_use_imagemode";
const std::string kModel = "petfacemodel/zv_petface_v5.0.model";

// The module measures roll in the rotated image; the offset turns it back.
float rotationOffset(int32_t rotation) {
    switch (rotation) {
        case 1: return 270.0f;
        case 2: return 180.0f;
        case 3: return 90.0f;
        default: return 0.0f;
    }
}

}  // namespace

AlgorithmFacePetDetect::AlgorithmFacePetDetect(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = FACE_PET_DETECT;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_FACE_PET_DETECT;
    writeIntParam(kConfigType, 3);
}

int32_t AlgorithmFacePetDetect::_doLoadModel(ZaskAlgorithmModel& model) {
    const int32_t code = vision::callModule(&PetFaceApi::PF_CreateHandlerFromBuf, kVisionNoModule,
                                            static_cast<const char*>(model.data), model.size, 10,
                                            static_cast<int32_t>(intParamOr(m_intParams, kConfigType, 3)), &m_handle);
    return code != 0 ? -1000 : 0;
}

uint32_t AlgorithmFacePetDetect::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, kModelKey, kModel));
    const int32_t code = loadAlgorithmModel(model);
    if (code != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "facePetDetect loadAlgorithmModel fail ret = %d", code);
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    vision::callModule(&PetFaceApi::PF_SetParam, kVisionNoModule, m_handle, 0,
                       static_cast<int32_t>(intParamOr(m_intParams, kImageMode, 0)));
    m_dirty[kModelKey] = false;
    m_dirty[kConfigType] = false;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFacePetDetect::_doDestroy() {
    if (m_handle) vision::callModule(&PetFaceApi::PF_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFacePetDetect::_doApply(ZaskAlgorithmNodeContext&) {
    if (isParamDirty(kModelKey) || isParamDirty(kConfigType)) {
        _doDestroy();
        _doInit();
    }
    if (isParamDirty(kImageMode) && m_handle) {
        vision::callModule(&PetFaceApi::PF_SetParam, kVisionNoModule, m_handle, 0,
                           static_cast<int32_t>(intParamOr(m_intParams, kImageMode, 0)));
        m_dirty[kImageMode] = false;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmFacePetDetect::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t ready = checkModuleAndContainer(m_handle, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    AlgorithmArgs args;
    const uint32_t status =
        fetchImageInput(context, INPUT_0, {"ret != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    auto* buffer = dynamic_cast<FacePetDetectBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("facePetBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    vision::PetFaceResult result{};
    const int32_t code = vision::callModule(&PetFaceApi::PF_DoPredict, kVisionNoModule, m_handle, args.image,
                                            args.pixel_fmt, args.image_width, args.image_height, args.image_stride,
                                            args.orient, &result);
    if (code != 0) {
        buffer->pets.clear();
        return NODE_STATUS_SUCCESS;
    }
    const int32_t count = std::max(0, std::min(result.face_count, vision::AI_MAX_FACE_NUM));
    const int32_t w = args.image_width;
    const int32_t h = args.image_height;
    const float offset = rotationOffset(args.orient);
    resizeRecords(buffer->pets, size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const vision::PetFaceInfo& from = result.p_faces[i];
        FacePetInfo& to = *buffer->pets[size_t(i)];
        to.face_pet_type = from.face_pet_type;
        normaliseRect(to.rect, from.rect, w, h);
        to.score = from.score;
        normalisePoints(to.points_array, from.points_array, vision::PET_FACE_POINT_NUM, w, h);
        to.yaw = from.yaw * kDegToRad;
        to.pitch = from.pitch * kDegToRad;
        to.roll = (offset + from.roll) * kDegToRad;
        to.Id = from.id;
        to.action = from.action;
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
