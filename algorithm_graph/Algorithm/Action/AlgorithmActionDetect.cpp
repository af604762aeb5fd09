#include "algorithm_graph/Algorithm/Action/AlgorithmActionDetect.h"

#include "algorithm_graph/Algorithm/Action/ActionBuffer.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Skeleton/SkeletonBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/ActionApi.h"

namespace Zask {

namespace {

using vision::ActionDetectApi;
using vision::kVisionNoModule;

const std::string kStaticKey = "action_detect_static_model_key";
const std::string kSequenceKey = "action_detect_sequence_model_key";
const std::string kStaticEnabled = "action_detect_static_enabled";
const std::string kSequenceEnabled = "action_detect_sequence_enabled";
const std::string kStaticModel = "actionmodel/zv_pose_detection_v3.0.model";
const std::string kSequenceModel = "actionmodel/zv_action_detection_v5.0.model";

}  // namespace

AlgorithmActionDetect::AlgorithmActionDetect(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = ACTION_DETECT;
    m_inputTypes[INPUT_0] = RESULT_SKELETON;
    m_outputTypes[0] = RESULT_ACTION_DETECT;
}

uint32_t AlgorithmActionDetect::_loadModel(void*& handle, bool& needsLoading, int32_t kind, const std::string& key,
                                           const std::string& fallback) {
    if (handle) return NODE_STATUS_SUCCESS;
    needsLoading = false;
    const int32_t created = vision::callModule(&ActionDetectApi::AD_CreateHandler, kVisionNoModule, &handle);
    if (created != 0 || !handle) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AD_CreateHandle failed.");
        handle = nullptr;
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    ZaskAlgorithmModel model = makeModelRecord(stringParamOr(m_stringParams, key, fallback), kind);
    if (loadAlgorithmModel(model) != 0) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmActionDetect::_doInit() {
    const uint32_t status =
        _loadModel(m_staticHandle, m_staticNeedsLoading, int32_t(vision::AD_KIND_STATIC), kStaticKey, kStaticModel);
    if (status != NODE_STATUS_SUCCESS) return status;
    return _loadModel(m_sequenceHandle, m_sequenceNeedsLoading, int32_t(vision::AD_KIND_SEQUENCE), kSequenceKey,
                      kSequenceModel);
}

int32_t AlgorithmActionDetect::_doLoadModel(ZaskAlgorithmModel& model) {
    void* handle = model.modelIndex == vision::AD_KIND_STATIC ? m_staticHandle : m_sequenceHandle;
    return vision::callModule(&ActionDetectApi::AD_InitModelFromBuf, kVisionNoModule, handle, model.data, model.size,
                              model.modelIndex);
}

uint32_t AlgorithmActionDetect::_doDestroy() {
    if (m_staticHandle) vision::callModule(&ActionDetectApi::AD_ReleaseHandle, kVisionNoModule, m_staticHandle);
    if (m_sequenceHandle) vision::callModule(&ActionDetectApi::AD_ReleaseHandle, kVisionNoModule, m_sequenceHandle);
    m_staticHandle = nullptr;
    m_sequenceHandle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmActionDetect::_doApply(ZaskAlgorithmNodeContext&) {
    if (!m_staticHandle) {
        ZASK_ASSERT_LINE("m_staticHandle");
        return NODE_STATUS_NO_MODULE;
    }
    m_sequenceEnabled = intParamOr(m_intParams, kSequenceEnabled, 0) != 0;
    m_staticEnabled = intParamOr(m_intParams, kStaticEnabled, 0) != 0;
    // A key never set is no change: the default model is loaded already.
    if (m_stringParams.count(kStaticKey) && isParamDirty(kStaticKey)) m_staticNeedsLoading = true;
    if (m_stringParams.count(kSequenceKey) && isParamDirty(kSequenceKey)) m_sequenceNeedsLoading = true;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmActionDetect::_doExecute(ZaskAlgorithmNodeContext& context) {
    if (m_staticNeedsLoading || m_sequenceNeedsLoading) {
        _doDestroy();
        const uint32_t status = _doInit();
        if (status != NODE_STATUS_SUCCESS) return status;
    }
    if (!context.container) {
        ZASK_ASSERT_LINE("container");
        return NODE_STATUS_INPUT_MISSING;
    }
    auto entry = context.inputBuffers.find(INPUT_0);
    if (entry == context.inputBuffers.end()) {
        ZASK_ASSERT_LINE("zaskBuffer != nodeContext.inputBuffers.end()");
        return NODE_STATUS_INPUT_MISSING;
    }
    auto* skeleton = dynamic_cast<SkeletonBuffer*>(entry->second.get());
    if (!skeleton) {
        ZASK_ASSERT_LINE("input");
        return NODE_STATUS_INPUT_MISSING;
    }
    auto* buffer =
        dynamic_cast<ActionDetectBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("actionBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    const size_t people = skeleton->skeletons.size();
    resizeRecords(buffer->actions, people);
    for (size_t i = 0; i < people; ++i) {
        ActionDetectInfo& to = *buffer->actions[i];
        const SkeletonInfo* person = skeleton->skeletons[i].get();
        if (!person) continue;
        to.ID = person->ID;
        vision::ActionDetectInput input{};
        const size_t points = std::min<size_t>(person->key_points_xy.size(), vision::AD_KEY_POINT_NUM);
        for (size_t j = 0; j < points; ++j) {
            input.points[j].x = float(double(person->key_points_xy[j].x) * double(skeleton->srcWidth));
            input.points[j].y = float((1.0 - double(person->key_points_xy[j].y)) * double(skeleton->srcHeight));
            input.points[j].visible =
                j < person->key_points_detected.size() && person->key_points_detected[j] != 0 ? 1 : 0;
        }
        if (m_staticEnabled) {
            input.kind = vision::AD_KIND_STATIC;
            vision::callModule(&ActionDetectApi::AD_DoActionDetection, kVisionNoModule, m_staticHandle, &input,
                               &to.staticResult);
        }
        if (m_sequenceEnabled) {
            input.kind = vision::AD_KIND_SEQUENCE;
            vision::callModule(&ActionDetectApi::AD_DoActionDetection, kVisionNoModule, m_sequenceHandle, &input,
                               &to.sequenceResult);
        }
        to.index = static_cast<int32_t>(i);
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
