#pragma once
// The nail adapter: puts the node ("nail_0", fed by the blit) into the graph,
// asks it for key points when an effect wants them, and converts its mask and
// up to five nails into algorithm_result_nail_st, published as "nail"; the
// key-point block is posted.

#include <string>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskNailAdapter : public ZaskAdapterBase {
public:
    ZaskNailAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskNailAdapter();

}  // namespace VQE
