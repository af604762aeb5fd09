#include "effect/ZaskAlgorithm/ActionDetect/ZaskActionDetectAdapter.h"

#include <unordered_map>

#include "algorithm_graph/Algorithm/Action/ActionBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultActionDetect.h"
#include "effect/effect_framework/event/VqeEvent.h"

namespace VQE {

namespace {

const char* const kActionModels[] = {"actionmodel/zv_pose_detection_v3.0.model",
                                     "actionmodel/zv_action_detection_v5.0.model"};
constexpr const char* kActionNodeName = "actionDetect_0";
// Requirement bits of the two action keys, and the parameter bit each needs.
constexpr int kStaticBits[] = {11, 18, 56};
constexpr int kSequenceBits[] = {11, 18, 57};
constexpr int kStaticParam = 56;
constexpr int kSequenceParam = 57;

template <size_t N>
bool requested(const VqeRequirement& requirement, const int (&bits)[N], int param) {
    for (int bit : bits) {
        if (!requirement.hasAlgorithm(bit)) return false;
    }
    return requirement.hasParam(param);
}

}  // namespace

ZaskActionDetectAdapter::ZaskActionDetectAdapter() {
    m_type = Zask::ACTION_DETECT;
    m_resultType = Zask::RESULT_ACTION_DETECT;
    m_nodeName = kActionNodeName;
    m_dependencies = {Zask::SKELETON};
}

int ZaskActionDetectAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kActionModels;
    return 2;
}

Zask::GraphNode* ZaskActionDetectAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(requirement, graph);
    if (!node) {
        ZASK_ASSERT_LINE("graphNode");
        return nullptr;
    }
    Zask::GraphNode* skeleton = graph->getNode(DEFAULT_SKELETON_NODE_NAME);
    if (!skeleton) {
        ZASK_ASSERT_LINE("skeletonNode");
        return node;
    }
    graph->linkNode(skeleton, node);
    return node;
}

algorithm_internal_result_st* ZaskActionDetectAdapter::makeOldResult() {
    return new algorithm_result_action_detect_st();
}

std::string ZaskActionDetectAdapter::getParamKey(const std::string& key) const {
    static const std::unordered_map<std::string, std::string> keys = {
        {"actionDetectStatic", "action_detect_static_enabled"},
        {"actionDetectSequence", "action_detect_sequence_enabled"},
    };
    const auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
}

void ZaskActionDetectAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("actionNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    // The effects' own requirement: the graph's share of it drops the
    // parameter bits that switch the two detections.
    const VqeRequirement& raw = context.processInfo.requirement;
    graph->setNodeIntParam(node, "action_detect_static_enabled", requested(raw, kStaticBits, kStaticParam) ? 1 : 0);
    graph->setNodeIntParam(node, "action_detect_sequence_enabled",
                           requested(raw, kSequenceBits, kSequenceParam) ? 1 : 0);
}

bool ZaskActionDetectAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const auto* items = context.leResult->getActionDetectItems();
    if (!items) {
        ZASK_ASSERT_LINE("actionBuffer");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_action_detect_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("context.target != nullptr");
        return false;
    }
    for (const auto& item : *items) {
        if (!item) continue;
        target->index = item->index;
        target->ID = item->ID;
        target->staticResult = static_cast<uint64_t>(item->staticResult);
        target->sequenceResult = static_cast<uint64_t>(item->sequenceResult);
        postNotification(context,
                         VQS::NtfEvent<algorithm_result_action_detect_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    }
    return true;
}

void registerZaskActionDetectAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::ACTION_DETECT,
                                                            [] { return std::make_shared<ZaskActionDetectAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
