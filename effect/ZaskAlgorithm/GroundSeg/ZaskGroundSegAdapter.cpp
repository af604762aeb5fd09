#include "effect/ZaskAlgorithm/GroundSeg/ZaskGroundSegAdapter.h"

#include <algorithm>
#include <cstring>

#include "algorithm_graph/Algorithm/GroundSeg/GroundSegBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/internal/ZaskMaskCopy.h"
#include "effect/effect_framework/algorithm/AlgorithmResultGroundSeg.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"

namespace VQE {

namespace {
constexpr const char* kGroundSegNodeName = "ground_seg_0";
constexpr const char* kSlamNodeName = "tarnSlam_0";
constexpr int32_t kSlamInput = 1;
const char* const kGroundSegModels[] = {"groundSegmodel/zv_ground_seg_v2.1.model"};
}  // namespace

ZaskGroundSegAdapter::ZaskGroundSegAdapter() {
    m_type = Zask::GROUND_SEG;
    m_resultType = Zask::RESULT_GROUND_SEG;
    m_nodeName = kGroundSegNodeName;
    m_dependencies = {Zask::SLAM_TARN};
}

int ZaskGroundSegAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kGroundSegModels;
    return 1;
}

Zask::GraphNode* ZaskGroundSegAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(requirement, graph);
    if (!node) {
        ZASK_ASSERT_LINE("graphNode");
        return nullptr;
    }
    if (Zask::GraphNode* blit = graph->getNode(DEFAUT_BLIT_NODE_NAME)) {
        graph->linkNode(blit, node);
    } else {
        ZASK_ASSERT_LINE("blitNode");
    }
    if (Zask::GraphNode* slam = graph->getNode(kSlamNodeName)) {
        graph->linkNode(slam, 0, node, kSlamInput);
    } else {
        ZASK_ASSERT_LINE("slamNode");
    }
    return node;
}

algorithm_internal_result_st* ZaskGroundSegAdapter::makeOldResult() { return new algorithm_result_ground_seg_st(); }

bool ZaskGroundSegAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    auto* target = dynamic_cast<algorithm_result_ground_seg_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("groundSegResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("groundSeg", target);
    const Zask::GroundSegResult* ground = context.leResult ? LustrinEngine::recordOf(context.leResult->getGroundSegInfo()) : nullptr;
    if (!ground) {
        ZASK_ASSERT_LINE("groundSegNewInfo");
        return false;
    }
    // The node's mask holds one 32-bit float probability per pixel.
    copyMaskIntoRecord(ground->width, ground->height, ground->mask_data, target->width, target->height, target->mask,
                       algorithm_result_ground_seg_st::kMaskBytes, "groundMask fits the record", sizeof(float));
    postNotification(context, VQS::NtfEvent<algorithm_result_ground_seg_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskGroundSegAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::GROUND_SEG,
                                                            [] { return std::make_shared<ZaskGroundSegAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
