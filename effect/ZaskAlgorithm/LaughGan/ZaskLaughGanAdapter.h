#pragma once
// The laugh-GAN adapter: puts the node ("laugh_gan_0", fed by the blit and
// the face node) into the graph, passes it the model type of the effect's
// "laughgan" file (read again every frame while named), and copies the first
// face's generated image into algorithm_result_laugh_gan_st, published as
// "laughgan".

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskLaughGanAdapter : public ZaskAdapterBase {
public:
    ZaskLaughGanAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskLaughGanAdapter();

}  // namespace VQE
