#pragma once
// The joints-1 adapter: puts the joints-1 node ("joints1_0", fed by the
// blit) into the graph and converts its result into the joint record,
// published and posted on the bus.  The node takes no parameters.

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskJoints1Adapter : public ZaskAdapterBase {
public:
    ZaskJoints1Adapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskJoints1Adapter();

}  // namespace VQE
