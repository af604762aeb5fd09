#pragma once
// The skeleton adapter: puts the skeleton node ("skeleton_0", fed by the
// blit) into the graph, passes it the body count, image mode and model key
// from the frame bundle, and converts its result into
// algorithm_result_skeleton_st, published as "skeletondetect" and posted on
// the bus.

#include <string>
#include <vector>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskSkeletonAdapter : public ZaskAdapterBase {
public:
    ZaskSkeletonAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;
    std::string getParamKey(const std::string& key) const override;

    // Whether the frame bundle's "skeletonDetect" model list differs from the
    // one last passed to the node (an absent list equals an empty one).
    bool isAssignedModelsChanged(const ZaskRuntimeInfo& runtimeInfo) const;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

private:
    std::vector<std::string> m_assignedModels;
};

void registerZaskSkeletonAdapter();

}  // namespace VQE
