#include "algorithm_graph/Algorithm/GazeEstimation/AlgorithmGazeEstimation.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/GazeEstimation/GazeEstimationBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/GazeApi.h"

namespace Zask {

namespace {

using vision::GazeApi;
using vision::kVisionNoModule;

const std::string kModelKey = "gaze_estimation_model_key";
const std::string kFov = "gaze_estimation_camera_fov";
const std::string kEdgeMode = "gaze_estimation_edge_mode";

void copy3(float* to, const float* from) { std::copy(from, from + 3, to); }
void copy2(float* to, const float* from) { std::copy(from, from + 2, to); }

}  // namespace

AlgorithmGazeEstimation::AlgorithmGazeEstimation(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = GAZE_ESTIMATION;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_outputTypes[0] = RESULT_GAZE_ESTIMATION;
    // Stored without a changed flag, like a value the node was built with.
    m_stringParams[kModelKey] = "gazeestimationmodel/zv_gaze_v3.0.model";
    m_floatParams[kFov] = 60.0f;
}

int32_t AlgorithmGazeEstimation::_doLoadModel(ZaskAlgorithmModel& model) {
    return vision::callModule(&GazeApi::GazeEstimation_LoadModelFromBuff, kVisionNoModule, m_handle, 1, model.data,
                              model.size);
}

uint32_t AlgorithmGazeEstimation::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&GazeApi::GazeEstimation_CreateHandle, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "GazeEstimation_CreateHandle failed: %d.",
                created);
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    auto key = m_stringParams.find(kModelKey);
    ZaskAlgorithmModel model = makeModelRecord(key == m_stringParams.end() ? std::string() : key->second);
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_MODULE_FAILED;
    }
    m_dirty[kModelKey] = false;
    vision::callModule(&GazeApi::GazeEstimation_SetParamF, kVisionNoModule, m_handle, 2,
                       floatParamOr(m_floatParams, kFov, 60.0f));
    vision::callModule(&GazeApi::GazeEstimation_SetParamF, kVisionNoModule, m_handle, 1,
                       floatParamOr(m_floatParams, kEdgeMode, 0.0f));
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmGazeEstimation::_doDestroy() {
    if (m_handle) vision::callModule(&GazeApi::GazeEstimation_ReleaseHandle, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmGazeEstimation::_doApply(ZaskAlgorithmNodeContext&) {
    if (!requireModule(m_handle)) return NODE_STATUS_NO_MODULE;
    if (isParamDirty(kModelKey)) {
        _doDestroy();
        _doInit();
        m_dirty[kModelKey] = false;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmGazeEstimation::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t ready = checkModuleAndContainer(m_handle, context);
    if (ready != NODE_STATUS_SUCCESS) return ready;
    auto iter = context.inputBuffers.find(INPUT_0);
    if (iter == context.inputBuffers.end()) {
        ZASK_ASSERT_LINE("iter != nodeContext.inputBuffers.end()");
        return NODE_STATUS_INPUT_MISSING;
    }
    auto* image = dynamic_cast<ZaskImage*>(iter->second.get());
    if (!image) return NODE_STATUS_INPUT_MISSING;
    if (!image->getData()) {
        ZASK_ASSERT_LINE("blitBuffer->getData()");
        return NODE_STATUS_INPUT_MISSING;
    }
    auto faceEntry = context.inputMidBuffers.find(INPUT_1);
    if (faceEntry == context.inputMidBuffers.end()) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "AlgorithmGazestimation cannot find input face mid buffer!!!");
        return NODE_STATUS_INPUT_MISSING;
    }
    auto* buffer = dynamic_cast<GazeEstimationBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    auto* faces = dynamic_cast<FaceMidBuffer*>(faceEntry->second.get());
    if (!faces || !buffer) {
        ZASK_ASSERT_LINE("faceBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (faces->faceCount() < 1) {
        buffer->infos.clear();
        LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmGazeEstimation face count is zero!!!");
        return NODE_STATUS_SUCCESS;
    }
    AlgorithmArgs args;
    const uint32_t argsStatus = imageArgs(*image, args);
    if (argsStatus != NODE_STATUS_SUCCESS) return argsStatus;

    vision::GazeArgs gazeArgs{};
    gazeArgs.image = args.image;
    gazeArgs.format = args.pixel_fmt;
    gazeArgs.width = args.image_width;
    gazeArgs.height = args.image_height;
    gazeArgs.stride = args.image_stride;
    gazeArgs.rotation = args.orient;
    gazeArgs.faces = &faces->faceInfo;
    gazeArgs.gaze_length = 0.0f;
    vision::GazeResult result{};
    const int32_t code =
        vision::callModule(&GazeApi::GazeEstimation_DO, kVisionNoModule, m_handle, &gazeArgs, &result);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG,
                "Zask Algorithm GazeEstimation do failed: %d!!!", code);
        buffer->infos.clear();
        return NODE_STATUS_MODULE_FAILED;
    }
    // The records are the module's: a count without records, or more records
    // than faces, is not read.
    const int32_t count = result.infos ? std::min(result.count, vision::AI_MAX_FACE_NUM) : 0;
    if (count <= 0) {
        buffer->infos.clear();
        LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmGazeEstimation face count is zero!!!");
        return NODE_STATUS_SUCCESS;
    }
    resizeRecords(buffer->infos, size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const vision::GazeInfo& from = result.infos[i];
        GazeEstimationInfo& to = *buffer->infos[size_t(i)];
        to.face_id = static_cast<int32_t>(from.face_id);
        to.valid = from.valid != 0;
        copy3(to.head_r, from.head_r);
        copy3(to.head_t, from.head_t);
        copy3(to.leye_pos, from.leye_pos);
        copy3(to.reye_pos, from.reye_pos);
        copy3(to.leye_gaze, from.leye_gaze);
        copy3(to.reye_gaze, from.reye_gaze);
        copy3(to.mid_gaze, from.mid_gaze);
        copy2(to.leye_pos2d, from.leye_pos2d);
        copy2(to.reye_pos2d, from.reye_pos2d);
        copy2(to.leye_gaze2d, from.leye_gaze2d);
        copy2(to.reye_gaze2d, from.reye_gaze2d);
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
