#pragma once
// The building-segmentation adapter: puts the node ("building_seg_0", fed by
// the blit) into the graph, passes it the keys of the effect's
// "buildingSeg" configuration file, and converts its mask into
// algorithm_result_buildingSeg_st, published as "buildingSeg"; listeners
// receive the parameter block.

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskBuildingSegAdapter : public ZaskAdapterBase {
public:
    ZaskBuildingSegAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskBuildingSegAdapter();

}  // namespace VQE
