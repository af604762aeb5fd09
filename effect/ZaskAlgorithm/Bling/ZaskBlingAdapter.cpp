#include "effect/ZaskAlgorithm/Bling/ZaskBlingAdapter.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Bling/BlingBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBling.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSceneResultViews.h"

namespace VQE {

namespace {
constexpr const char* kBlingNodeName = "bling_0";
constexpr int kBlingRequirementBit = 22;
// Parameter bits set by the highlight requirement key.
constexpr uint64_t kHighlightParams = 0x400010ull;
}  // namespace

ZaskBlingAdapter::ZaskBlingAdapter() {
    m_type = Zask::BLING;
    m_resultType = Zask::RESULT_BLING;
    m_nodeName = kBlingNodeName;
}

Zask::GraphNode* ZaskBlingAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
}

algorithm_internal_result_st* ZaskBlingAdapter::makeOldResult() { return new algorithm_result_bling_st(); }

void ZaskBlingAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("blingNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    if (!graph) return;
    const VqeRequirement& requirement = context.processInfo.zaskRequirement;
    const bool highlight =
        (requirement.algorithmParam & kHighlightParams) != 0 && requirement.hasAlgorithm(kBlingRequirementBit);
    graph->setNodeIntParam(node, "bling_detect_mode", highlight ? 1 : 0);
}

bool ZaskBlingAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const Zask::ZaskBlitImage* blit = result.getBlitImage();
    if (!blit || blit->getWidth() == 0 || blit->getHeight() == 0) {
        ZASK_ASSERT_LINE("blitBuffer");
        return false;
    }
    const Zask::BlingResult* bling = LustrinEngine::recordOf(result.getBlingInfo());
    if (!bling) {
        ZASK_ASSERT_LINE("zaskBlingInfo");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_bling_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("context.target != nullptr");
        return false;
    }
    const int n = static_cast<int>(
        std::min(bling->points.size(), static_cast<size_t>(algorithm_result_bling_st::kMaxCorners)));
    target->corners_count = n;
    for (int i = 0; i < n; ++i) {
        const LustrinEngine::Vector3f& point = bling->points[static_cast<size_t>(i)];
        target->corners[i].x = point.x;
        target->corners[i].y = point.y;
        target->corners[i].quality = point.z;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("bling", target);
    postNotification(context, VQS::NtfEvent<algorithm_result_bling_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskBlingAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::BLING,
                                                            [] { return std::make_shared<ZaskBlingAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
