#pragma once
// The gaze adapter: the gaze node ("gazeestimation_0", fed by the blit and
// the face node) and its result as algorithm_result_gaze_estimation_st
// ("gazeestimation"), posted on the bus.

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskGazeEstimationAdapter : public ZaskAdapterBase {
public:
    ZaskGazeEstimationAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskGazeEstimationAdapter();

}  // namespace VQE
