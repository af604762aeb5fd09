#pragma once
// The scene-recognition adapter: puts the node ("scene_recognition_0", fed by
// the blit) into the graph and converts its 22 class scores into
// algorithm_result_scene_recognition_st, published as "SceneRecognition",
// posted, and reported to the host as message 27 with a text of all scores.

#include <string>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskSceneRecognitionAdapter : public ZaskAdapterBase {
public:
    ZaskSceneRecognitionAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskSceneRecognitionAdapter();

}  // namespace VQE
