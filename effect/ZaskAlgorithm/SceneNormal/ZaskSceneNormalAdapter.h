#pragma once
// The scene-normal adapter: puts the node ("scene_normal_0", fed by the blit)
// into the graph and copies its normal map into
// algorithm_result_scene_normal_st, published as "sceneNormal".

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskSceneNormalAdapter : public ZaskAdapterBase {
public:
    ZaskSceneNormalAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskSceneNormalAdapter();

}  // namespace VQE
