#pragma once
// The face-part-beauty adapter: puts the face-part-beauty node
// ("face_part_beauty_0", fed by the blit and the face node) into the graph
// and converts its pass configuration and part scores into
// algorithm_result_facepartbeauty_st, published as "facepartbeauty" (with
// the configured suffix) and posted only when the node has a new result.

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskFacePartBeautyAdapter : public ZaskAdapterBase {
public:
    ZaskFacePartBeautyAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    // The node takes no parameters from the requirement.
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskFacePartBeautyAdapter();

}  // namespace VQE
