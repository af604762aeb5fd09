#pragma once
// The pet-face adapter: puts the pet-face node ("face_pet_detect_0", fed by
// the blit) into the graph, passes it the image mode, model key and the
// cat/dog selection of the requirement, and converts its faces into
// algorithm_result_pet_face_st in display pixels, published as
// "petfacedetect" and posted on the bus.

#include <string>
#include <vector>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskFacePetDetectAdapter : public ZaskAdapterBase {
public:
    ZaskFacePetDetectAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;
    bool isSameParams(const VqeAlgorithmArrayExtParam& previous, const VqeAlgorithmArrayExtParam& current) override;
    // True once each time the frame bundle's "petFaceDetect" model list
    // differs from the one last seen; an absent configuration forgets the list.
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

private:
    std::vector<std::string> m_modelList;
};

void registerZaskFacePetDetectAdapter();

}  // namespace VQE
