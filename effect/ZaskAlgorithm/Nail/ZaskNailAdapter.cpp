#include "effect/ZaskAlgorithm/Nail/ZaskNailAdapter.h"

#include <algorithm>

#include "algorithm_graph/Algorithm/Nail/NailBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGBodyResultViews.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "effect/ZaskAlgorithm/internal/ZaskMaskCopy.h"
#include "effect/effect_framework/algorithm/AlgorithmResultNail.h"

namespace VQE {

namespace {
constexpr const char* kNailNodeName = "nail_0";
const char* const kNailModels[] = {"nailmodel/zv_nail_seg_v4.0.model", "nailmodel/zv_nail_kpts_v3.0.model"};
constexpr int kNailKeyPointParamBit = 4;
}  // namespace

ZaskNailAdapter::ZaskNailAdapter() {
    m_type = Zask::NAIL;
    m_resultType = Zask::RESULT_NAIL;
    m_nodeName = kNailNodeName;
}

int ZaskNailAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kNailModels;
    return 2;
}

Zask::GraphNode* ZaskNailAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    return getOrCreateNodeBehindBlit(requirement, graph, "nailNode");
}

algorithm_internal_result_st* ZaskNailAdapter::makeOldResult() { return new algorithm_result_nail_st(); }

void ZaskNailAdapter::_updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    if (!node || node->getType() != m_type) {
        ZASK_ASSERT_LINE("nailNode->getType() == m_type");
        return;
    }
    Zask::Graph* graph = node->getGraph();
    // Once asked for, the key points stay on for the node's life.
    if (graph && context.processInfo.zaskRequirement.hasParam(kNailKeyPointParamBit)) {
        graph->setNodeIntParam(node, "nail_need_keypoint", 1);
    }
}

bool ZaskNailAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    if (!context.leResult) {
        ZASK_ASSERT_LINE("amgres");
        return false;
    }
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const Zask::NailInfo* nail = LustrinEngine::recordOf(result.getNailInfo());
    if (!nail) {
        ZASK_ASSERT_LINE("nailInfo");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_nail_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("nailResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("nail", target);
    copyMaskIntoRecord(nail->width, nail->height, nail->alpha, target->mask_width, target->mask_height,
                       target->mask, algorithm_result_nail_st::kMaskBytes, "nailMask fits the record");
    algorithm_result_nail_keypoint_st& block = target->keypoint_block;
    // Readers walk the entries by the count: it never exceeds them.
    block.nail_count = std::min(std::max(nail->nailRtNum, 0), algorithm_result_nail_keypoint_st::kMaxNails);
    const int n = std::min(std::max(result.getNailKeyPointInfoCount(), 0), algorithm_result_nail_keypoint_st::kMaxNails);
    for (int k = 0; k < n; ++k) {
        const Zask::NailKeyPointInfo* info = LustrinEngine::recordOf(result.getNailKeyPointInfo(k));
        if (!info) continue;
        block.nail_classes[k] = info->cls;
        NailRect& rect = block.nail_rects[k];
        rect.left = info->nailRect[0];
        rect.bottom = info->nailRect[1] + info->nailRect[3];
        rect.right = info->nailRect[0] + info->nailRect[2];
        rect.top = info->nailRect[1];
        const size_t points =
            std::min(info->kpts.size(), static_cast<size_t>(algorithm_result_nail_keypoint_st::kPoints));
        for (size_t p = 0; p < points; ++p) {
            block.nail_points[k][p].x = info->kpts[p].x;
            block.nail_points[k][p].y = info->kpts[p].y;
        }
    }
    postNotification(context, VQS::NtfEvent<algorithm_result_nail_keypoint_st>(block, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskNailAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::NAIL,
                                                            [] { return std::make_shared<ZaskNailAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
