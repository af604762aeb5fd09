#include "effect/ZaskAlgorithm/HeadSeg/ZaskHeadSegAdapter.h"

#include <algorithm>
#include <cstring>

#include "algorithm_graph/Algorithm/HeadSeg/HeadSegBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"

namespace VQE {

namespace {
constexpr const char* kHeadSegNodeName = "headseg_0";
const char* const kHeadSegModels[] = {"headsegmodel/zv_headseg_v6.0.model"};
}  // namespace

ZaskHeadSegAdapter::ZaskHeadSegAdapter() {
    m_type = Zask::HEAD_SEG;
    m_resultType = Zask::RESULT_HEAD_SEG;
    m_nodeName = kHeadSegNodeName;
    m_dependencies = {Zask::FACE};
}

int ZaskHeadSegAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kHeadSegModels;
    return 1;
}

Zask::GraphNode* ZaskHeadSegAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    Zask::GraphNode* node = getOrCreateNodeBehindBlit(requirement, graph, "graphNode");
    if (!node) return nullptr;
    linkFaceNode(graph, node, 1);
    return node;
}

algorithm_internal_result_st* ZaskHeadSegAdapter::makeOldResult() { return new algorithm_result_head_seg_st(); }

bool ZaskHeadSegAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    if (!result.getBlitImage()) {
        ZASK_ASSERT_LINE("blitBuffer");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_head_seg_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("headSegResult");
        return false;
    }
    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("headSeg", target);
    // Two entries in the record; further heads of the node are dropped.
    const int n = std::min(std::max(result.getHeadSegInfoCount(), 0), algorithm_result_head_seg_st::kMaxHeads);
    target->head_count = n;
    // Readers tell a refreshed record from one they already drew by its time.
    target->timestamp = context.runtimeInfo.timestamp;
    for (int i = 0; i < n; ++i) {
        const Zask::HeadSegInfo* head = LustrinEngine::recordOf(result.getHeadSegInfo(i));
        if (!head) continue;
        algorithm_head_seg_entry_st& entry = target->heads[i];
        const size_t values = std::min<size_t>(head->matrix.size(), 6);
        for (size_t k = 0; k < values; ++k) entry.affine[k] = static_cast<float>(head->matrix[k]);
        entry.scale[0] = static_cast<float>(head->xScale);
        entry.scale[1] = static_cast<float>(head->yScale);
        const bool sized = head->width >= 0 && head->height >= 0 && head->channel >= 0;
        const size_t bytes = sized ? static_cast<size_t>(head->width) * static_cast<size_t>(head->height) *
                                         static_cast<size_t>(head->channel)
                                   : 0;
        if (!sized || bytes > sizeof(entry.mask)) {
            // Readers size the mask by the model; a larger one is refused whole.
            ZASK_ASSERT_LINE("headMask fits the record");
            continue;
        }
        const size_t held = std::min(bytes, head->alpha.size());
        if (held > 0) std::memcpy(entry.mask, head->alpha.data(), held);
    }
    return true;
}

void registerZaskHeadSegAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::HEAD_SEG,
                                                            [] { return std::make_shared<ZaskHeadSegAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
