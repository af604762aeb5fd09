#pragma once
// The HDR-net adapter: puts the HDR-net node ("hdr_net_0", fed by the blit)
// into the graph, chooses its model and interval among the extra
// parameters, the effect's "hdrnet" configuration file and a configuration
// set at run time, writes the node parameters only when the choice changed,
// and converts the node's colour transform into algorithm_result_hdrnet_st,
// published as "hdrnet" and posted on the bus.

#include <string>

#include "effect/ZaskAlgorithm/HdrNet/HdrPreConfig.h"
#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

struct cJSON;

namespace VQE {

class ZaskHdrNetAdapter : public ZaskAdapterBase {
public:
    ZaskHdrNetAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;
    std::string getParamKey(const std::string& key) const override;
    bool setNodeStringParam(Zask::Graph* graph, const std::string& key, const std::string& value) override;
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;

    const HdrPreConfig& currentConfig() const { return m_config; }

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

private:
    // The configuration file named by the frame bundle, read through the
    // confined reader; null when absent, unreadable or not JSON. The caller
    // deletes it.
    cJSON* readConfigJson(const ZaskRuntimeInfo& runtimeInfo) const;
    // A candidate from a package file whose model path leaves the package
    // and the model folder is made invalid.
    HdrPreConfig fileCandidate(const cJSON* json) const;
    void _updateConfig(const HdrPreConfig& candidate);
    void _updateParam(Zask::GraphNode* node);

    HdrPreConfig m_config;
};

void registerZaskHdrNetAdapter();

}  // namespace VQE
