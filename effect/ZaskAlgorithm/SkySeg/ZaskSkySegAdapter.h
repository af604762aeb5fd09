#pragma once
// The sky-segmentation adapter: puts the node ("skyseg_0", fed by the blit)
// into the graph, sets its mode from the requirement and the device, and
// copies its mask into a matting record published as "skyseg".

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskSkySegAdapter : public ZaskAdapterBase {
public:
    ZaskSkySegAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskSkySegAdapter();

}  // namespace VQE
