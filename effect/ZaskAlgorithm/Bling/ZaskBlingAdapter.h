#pragma once
// The bling adapter: puts the bling node ("bling_0", fed by the blit) into
// the graph, selects its highlight mode from the bling requirement, and
// converts its corners into algorithm_result_bling_st, published as "bling"
// and posted on the bus.

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskBlingAdapter : public ZaskAdapterBase {
public:
    ZaskBlingAdapter();

    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskBlingAdapter();

}  // namespace VQE
