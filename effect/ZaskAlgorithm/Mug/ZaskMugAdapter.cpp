#include "effect/ZaskAlgorithm/Mug/ZaskMugAdapter.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Mug/MugBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMug.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSceneResultViews.h"

namespace VQE {

namespace {
constexpr const char* kMugNodeName = "mug_0";
const char* const kMugModels[] = {"mugmodel/zv_mugdet_v4.0.model"};
}  // namespace

ZaskMugAdapter::ZaskMugAdapter() {
    m_type = Zask::MUG;
    m_resultType = Zask::RESULT_MUG;
    m_nodeName = kMugNodeName;
}

int ZaskMugAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kMugModels;
    return 1;
}

Zask::GraphNode* ZaskMugAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
}

algorithm_internal_result_st* ZaskMugAdapter::makeOldResult() { return new algorithm_result_mug_st(); }

bool ZaskMugAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    auto* target = dynamic_cast<algorithm_result_mug_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("mugResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("mug", target);
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    // Ten entries in the record; further cups of the node are dropped.
    const int n = std::min(std::max(result.getMugCount(), 0), algorithm_result_mug_st::kMaxMugs);
    target->mug_count = n;
    for (int i = 0; i < n; ++i) {
        const Zask::MugResult* mug = LustrinEngine::recordOf(result.getMugInfo(i));
        if (!mug) continue;
        target->mug_ids[i] = mug->ID;
        target->mug_probs[i] = mug->prob;
        const int corners = std::min<int>(static_cast<int>(mug->points.size()), 4);
        for (int k = 0; k < corners; ++k) {
            target->mug_points[i][k].x = mug->points[size_t(k)].x;
            target->mug_points[i][k].y = 1.0f - mug->points[size_t(k)].y;
        }
        const float* box = mug->mug_region;
        MugRect& rect = target->mug_rects[i];
        rect.left = box[0];
        rect.bottom = 1.0f - box[1] - box[3];
        rect.right = box[0] + box[2];
        rect.top = 1.0f - box[1];
    }
    postNotification(context, VQS::NtfEvent<algorithm_result_mug_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskMugAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::MUG,
                                                            [] { return std::make_shared<ZaskMugAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
