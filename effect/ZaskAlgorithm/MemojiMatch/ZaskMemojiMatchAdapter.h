#pragma once
// The memoji-match adapter: puts the node ("memoji_0", fed by the blit, the
// face, expression and hair nodes) into the graph, converts the matched
// avatar features into algorithm_result_memoji_match, and reports a scan's
// progress to the host (message 8192) and to scripts (layer-5 events).  Its
// construction installs the feature-catalogue parser for the node.

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskMemojiMatchAdapter : public ZaskAdapterBase {
public:
    ZaskMemojiMatchAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskMemojiMatchAdapter();

}  // namespace VQE
