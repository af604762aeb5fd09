#pragma once
// The teeth adapter: puts the node ("teeth_0", fed by the blit and the face
// node) into the graph, routes the "teethParam" float to it, and converts up
// to ten faces' teeth points into algorithm_result_teeth_st, published as
// "teeth" and posted.

#include <string>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskTeethAdapter : public ZaskAdapterBase {
public:
    ZaskTeethAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;
    std::string getParamKey(const std::string& key) const override;
    // True only when the value reached the node.
    bool setNodeFloatParam(Zask::Graph* graph, const std::string& key, float value) override;

protected:
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskTeethAdapter();

}  // namespace VQE
