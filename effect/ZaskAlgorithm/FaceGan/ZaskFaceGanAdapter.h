#pragma once
// The face-GAN adapter: puts the face-GAN node ("face_gan_0", fed by the blit
// and the face node) into the graph, passes it the detect configuration of
// the effect's "facegan" configuration file, and converts its generated
// faces into algorithm_result_face_gan_st, published as "facegan".

#include <string>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskFaceGanAdapter : public ZaskAdapterBase {
public:
    ZaskFaceGanAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;
    // True whenever the frame bundle names a "facegan" configuration file.
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

private:
    // The configuration file last applied; the same path is not read again.
    std::string m_configPath;
};

void registerZaskFaceGanAdapter();

}  // namespace VQE
