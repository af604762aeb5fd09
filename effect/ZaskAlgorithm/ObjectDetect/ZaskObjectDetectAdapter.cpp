#include "effect/ZaskAlgorithm/ObjectDetect/ZaskObjectDetectAdapter.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/ObjectDetect/ObjectDetectBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "effect/effect_framework/algorithm/AlgorithmResultObjectDetect.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSceneResultViews.h"

namespace VQE {

namespace {
constexpr const char* kObjectDetectNodeName = "object_detect_0";
const char* const kObjectDetectModels[] = {"objectmodel/zv_object_detection_v4.0.model"};

const VRC::CBundle* requireParam(const VRC::CBundle* bundle) {
    return bundle ? bundle->GetBundle("requireparam") : nullptr;
}
}  // namespace

ZaskObjectDetectAdapter::ZaskObjectDetectAdapter() {
    m_type = Zask::OBJECT_DETECT;
    m_resultType = Zask::RESULT_OBJECT_DETECT;
    m_nodeName = kObjectDetectNodeName;
}

int ZaskObjectDetectAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kObjectDetectModels;
    return 1;
}

Zask::GraphNode* ZaskObjectDetectAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "objectDetectNode");
}

algorithm_internal_result_st* ZaskObjectDetectAdapter::makeOldResult() {
    return new algorithm_result_object_detect_st();
}

bool ZaskObjectDetectAdapter::checkParamDirty(const ZaskProcessInfo&, const ZaskRuntimeInfo& runtimeInfo) {
    const VRC::CBundle* require = requireParam(runtimeInfo.bundle);
    if (!require) {
        m_objectType = -1;
        return false;
    }
    const int type = require->ContainsKey("object_type") ? require->GetInt("object_type") : 0;
    if (m_objectType != -1 && m_objectType == type) return false;
    m_objectType = type;
    return true;
}

void ZaskObjectDetectAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("objectDetectNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    const VRC::CBundle* require = requireParam(context.runtimeInfo.bundle);
    if (graph && require && require->ContainsKey("object_type")) {
        graph->setNodeIntParam(node, "object_detect_object_type", require->GetInt("object_type"));
    }
}

bool ZaskObjectDetectAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    if (!context.leResult) {
        ZASK_ASSERT_LINE("amgres");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_object_detect_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("objectDetectResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("object_detect", target);
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const double W = context.runtimeInfo.getWidth();
    const double H = context.runtimeInfo.getHeight();
    // Five entries in the record; further objects of the node are dropped.
    const int n =
        std::min(std::max(result.getObjectDetectInfoCount(), 0), algorithm_result_object_detect_st::kMaxObjects);
    target->object_count = n;
    for (int i = 0; i < n; ++i) {
        const Zask::ObjectDetectInfo* object = LustrinEngine::recordOf(result.getObjectDetectInfo(i));
        if (!object) continue;
        target->object_type = object->kind;
        ObjectDetectEntry& entry = target->objects[i];
        const float* box = object->rect;
        entry.prob = object->score;
        entry.left = static_cast<int32_t>(box[0] * W);
        entry.right = static_cast<int32_t>((static_cast<double>(box[0]) + box[2]) * W);
        entry.bottom = static_cast<int32_t>((1.0 - box[1] - box[3]) * H);
        entry.top = static_cast<int32_t>((1.0 - box[1]) * H);
    }
    if (n > 0) {
        postNotification(context,
                         VQS::NtfEvent<algorithm_result_object_detect_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    }
    return true;
}

void registerZaskObjectDetectAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::OBJECT_DETECT,
                                                            [] { return std::make_shared<ZaskObjectDetectAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
