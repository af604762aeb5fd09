#pragma once
// The head-segmentation adapter: puts the node ("headseg_0", fed by the blit
// and the face node) into the graph and keeps it there while unrequested,
// and copies up to two head masks with their matrices into
// algorithm_result_head_seg_st, published as "headSeg".

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskHeadSegAdapter : public ZaskAdapterBase {
public:
    ZaskHeadSegAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    bool keepNodeAlive() override { return true; }
    algorithm_internal_result_st* makeOldResult() override;

protected:
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskHeadSegAdapter();

}  // namespace VQE
