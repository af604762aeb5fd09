#pragma once
// The clothes-segmentation adapter: puts the clothes node ("clothes_seg_0",
// fed by the blit) into the graph and copies its mask into
// algorithm_result_clothesSeg_st, published as "clothesSeg"; listeners get
// the mask's parameter block.

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskClothesSegAdapter : public ZaskAdapterBase {
public:
    ZaskClothesSegAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskClothesSegAdapter();

}  // namespace VQE
