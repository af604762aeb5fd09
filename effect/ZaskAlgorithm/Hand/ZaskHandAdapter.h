#pragma once
// The hand adapter: puts the hand node ("hand_0", fed by the blit) into the
// graph, turns the hand requirement flags into its detection mode and tuning
// values, and converts its result into algorithm_result_hand_st, published
// as "handdetect" and posted on the bus.

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskHandAdapter : public ZaskAdapterBase {
public:
    ZaskHandAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    bool keepNodeAlive() override { return true; }
    bool isSameParams(const VqeAlgorithmArrayExtParam& a, const VqeAlgorithmArrayExtParam& b) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskHandAdapter();

}  // namespace VQE
