#pragma once
// The face-fitting adapter: the face-fitting node ("facefitting_0", fed by
// the blit and the face node) built for the 845- or the 1220-point model as
// the effects ask (rebuilt when that changes), and its meshes as
// algorithm_result_face_mesh_st ("3dfacemesh"), posted on the bus.

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceMesh.h"

namespace VQE {

class ZaskFaceFittingAdapter : public ZaskAdapterBase {
public:
    ZaskFaceFittingAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    bool keepNodeAlive() override { return true; }
    algorithm_internal_result_st* makeOldResult() override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

private:
    // The mesh topology of the last conversion, which the record points to.
    face_fitting_mesh_config_st m_config;
};

void registerZaskFaceFittingAdapter();

}  // namespace VQE
