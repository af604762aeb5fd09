#pragma once
// The ground-segmentation adapter: puts the node ("ground_seg_0", fed by the
// blit and the SLAM tracking node) into the graph and converts its mask into
// algorithm_result_ground_seg_st, published as "groundSeg" and posted.

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskGroundSegAdapter : public ZaskAdapterBase {
public:
    ZaskGroundSegAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskGroundSegAdapter();

}  // namespace VQE
