#pragma once
// The action-detection adapter: puts the action node ("actionDetect_0", fed
// by the skeleton node) into the graph, switches its static and sequence
// detection from the effects' requirement, and posts one
// algorithm_result_action_detect_st per detected person.

#include <string>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskActionDetectAdapter : public ZaskAdapterBase {
public:
    ZaskActionDetectAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;
    std::string getParamKey(const std::string& key) const override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskActionDetectAdapter();

}  // namespace VQE
