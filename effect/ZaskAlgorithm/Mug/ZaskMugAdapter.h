#pragma once
// The mug adapter: puts the node ("mug_0", fed by the blit) into the graph
// and converts up to ten cups into algorithm_result_mug_st, published as
// "mug" and posted.

#include <string>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskMugAdapter : public ZaskAdapterBase {
public:
    ZaskMugAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskMugAdapter();

}  // namespace VQE
