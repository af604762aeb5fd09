#pragma once
// The hair adapter: puts the hair node ("hair_0", fed by the blit) into the
// graph, passes it the detect mode, output size, highlight mode and model
// name, maps the runtime hair keys to node keys, and converts the hair mask
// into algorithm_result_hair_color_st, published as "haircolor".

#include <string>
#include <vector>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskHairColorAdapter : public ZaskAdapterBase {
public:
    ZaskHairColorAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;
    // True once each time the frame bundle's "hairColor" model list differs
    // from the one last seen; an absent configuration forgets the list.
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;
    std::string getParamKey(const std::string& key) const override;

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

private:
    std::vector<std::string> m_modelList;
};

void registerZaskHairColorAdapter();

}  // namespace VQE
