#pragma once
// The object-detection adapter: puts the node ("object_detect_0", fed by the
// blit) into the graph, passes it the object type the frame bundle asks for,
// and converts up to five objects into algorithm_result_object_detect_st in
// display pixels, published as "object_detect" and posted when there are any.

#include <string>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskObjectDetectAdapter : public ZaskAdapterBase {
public:
    ZaskObjectDetectAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;
    // True once each time the bundle's "object_type" changes; a frame without
    // "requireparam" forgets the type.
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

private:
    int m_objectType = -1;
};

void registerZaskObjectDetectAdapter();

}  // namespace VQE
