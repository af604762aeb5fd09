#include "algorithm_graph/Algorithm/Teeth/AlgorithmTeeth.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/Teeth/TeethBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/TeethApi.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;
using vision::TeethApi;

const std::string kModelKey = "teeth_model_key";
const std::string kUseMouthFilter = "teeth_use_mouth_filter";
const std::string kUseTeethFilter = "teeth_use_teeth_filter";
const std::string kMouthThreshold = "teeth_mouth_threshold";
const std::string kTeethParam = "teeth_teeth_param";

}  // namespace

AlgorithmTeeth::AlgorithmTeeth(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = TEETH;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_outputTypes[0] = RESULT_TEETH;
    // The filter keys are read only once the graph sets them.
    for (const std::string* key : {&kUseMouthFilter, &kUseTeethFilter, &kMouthThreshold, &kTeethParam}) {
        m_dirty[*key] = false;
    }
}

int32_t AlgorithmTeeth::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&TeethApi::Teeth_LoadModelFromBuff, kVisionNoModule, m_handle, 1, model.data,
                              model.size);
}

uint32_t AlgorithmTeeth::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&TeethApi::Teeth_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    auto key = m_stringParams.find(kModelKey);
    if (key != m_stringParams.end()) m_modelPath = key->second;
    ZaskAlgorithmModel model = makeModelRecord(m_modelPath, 1);
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmTeeth::_doDestroy() {
    if (m_handle) vision::callModule(&TeethApi::Teeth_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmTeeth::_doApply(ZaskAlgorithmNodeContext&) {
    if (isParamDirty(kModelKey)) {
        _doDestroy();
        _doInit();
        m_dirty[kModelKey] = false;
    }
    if (isParamDirty(kUseMouthFilter)) m_useMouthFilter = floatParamOr(m_floatParams, kUseMouthFilter, 1.0f) == 1.0f;
    if (isParamDirty(kUseTeethFilter)) m_useTeethFilter = floatParamOr(m_floatParams, kUseTeethFilter, 1.0f) == 1.0f;
    if (isParamDirty(kMouthThreshold)) m_mouthThreshold = floatParamOr(m_floatParams, kMouthThreshold, m_mouthThreshold);
    if (isParamDirty(kTeethParam)) {
        m_teethParam = floatParamOr(m_floatParams, kTeethParam, m_teethParam);
        if (m_handle) vision::callModule(&TeethApi::Teeth_SetParamF, kVisionNoModule, m_handle, 1, m_teethParam);
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmTeeth::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    AlgorithmArgs args;
    uint32_t status = fetchImageInput(
        context, INPUT_0, {"blitBuffer != nodeContext.inputBuffers.end()", "inputImage", "inputImage->getData()"}, args);
    if (status != NODE_STATUS_SUCCESS) return status;
    FaceMidBuffer* faces = nullptr;
    status = fetchFaceMidBuffer(context, INPUT_1, "faceRet != nodeContext.inputMidBuffers.end()", "faceMidBuffer", faces);
    if (status != NODE_STATUS_SUCCESS) return status;

    const int32_t faceCount = faces->faceCount();
    vision::TeethFace list[vision::AI_MAX_FACE_NUM];
    for (int32_t i = 0; i < faceCount; ++i) {
        list[i].face_id = faces->faceInfo.base_infos[i].id;
        std::copy(std::begin(faces->faceInfo.base_infos[i].points_array),
                  std::end(faces->faceInfo.base_infos[i].points_array), list[i].points);
    }
    const vision::TeethArgs input{static_cast<const uint8_t*>(args.image), args.image_width, args.image_height,
                                  args.image_stride, args.pixel_fmt, args.orient, list, faceCount};
    vision::TeethResult result{};
    const int32_t code = vision::callModule(&TeethApi::Teeth_DoPredict, kVisionNoModule, m_handle, &input, &result);

    auto* buffer = dynamic_cast<TeethBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;
    if (code != 0) {
        buffer->faces.clear();
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Teeth_DoPredict fail:%d", code);
        return NODE_STATUS_MODULE_FAILED;
    }
    const int32_t results = std::min(result.count, vision::AI_MAX_FACE_NUM);
    if (results < 1) {
        buffer->faces.clear();
        return NODE_STATUS_NO_RESULT;
    }
    resizeRecords(buffer->faces, size_t(results));
    for (int32_t j = 0; j < results; ++j) {
        TeethInfo& info = *buffer->faces[size_t(j)];
        info.faceId = result.results[j].face_id;
        info.points.resize(2 * vision::kTeethPoints);
        for (int32_t k = 0; k < vision::kTeethPoints; ++k) {
            info.points[size_t(2 * k)] = result.results[j].points[k].x;
            info.points[size_t(2 * k + 1)] = result.results[j].points[k].y;
        }
    }

    // Keep the results whose face is known, whose mouth is open and whose
    // teeth show, in module order.
    size_t kept = 0;
    for (int32_t j = 0; j < results; ++j) {
        const vision::TeethResultEntry& entry = result.results[j];
        int32_t f = -1;
        for (int32_t i = 0; i < faceCount; ++i) {
            if (faces->faceInfo.base_infos[i].id == entry.face_id) {
                f = i;
                break;
            }
        }
        if (f < 0) continue;
        const AIFaceInfoBase& face = faces->faceInfo.base_infos[f];
        const int32_t mouth = m_useMouthFilter ? mouthTest(m_history, j, face, m_mouthThreshold) : 1;
        const int32_t teeth = m_useTeethFilter ? teethTest(face, faces->faceInfo.extra_infos[f], entry.points) : 1;
        if (mouth != 1 || teeth != 1) continue;
        std::swap(buffer->faces[kept], buffer->faces[size_t(j)]);
        ++kept;
    }
    buffer->faces.resize(kept);

    const float width = float(args.image_width);
    const float height = float(args.image_height);
    for (auto& record : buffer->faces) {
        TeethInfo& info = *record;
        for (size_t k = 0; k + 1 < info.points.size(); k += 2) {
            info.points[k] = width != 0.0f ? info.points[k] / width : 0.0f;
            info.points[k + 1] = height != 0.0f ? info.points[k + 1] / height : 0.0f;
        }
        info.faceCount = result.count;
        info.imageWidth = args.image_width;
        info.imageHeight = args.image_height;
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
