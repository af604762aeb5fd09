#pragma once
// The HDR-net adapter: puts the HDR-net node ("hdr_net_0", fed by the blit)
// into the graph, chooses its model and interval among the extra
// parameters, the effect's "hdrnet" configuration file and a configuration
// set at run time, writes the node parameters only when the choice changed,
// and converts the node's colour transform into algorithm_result_hdrnet_st,
// published as "hdrnet" and posted on the bus.

#include <cstdint>
#include <string>

#include "effect/ZaskAlgorithm/HdrNet/HdrPreConfig.h"
#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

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
    // The configuration file named by the frame bundle, as last read.  The
    // file is read (through the confined reader) and parsed again only when
    // its name or its identity (device, inode, size, modification time)
    // changed: the dirty check runs every frame.
    struct ConfigFile {
        std::string path;
        int64_t identity[4] = {-1, -1, -1, -1};
        bool known = false;  // a read was attempted for this path and identity
        bool parsed = false;  // the file held JSON
        bool stickerModel = false;  // with a "sticker_dir": the model path needs confining
        HdrPreConfig candidate;
    };
    // The candidate of the named file, or null when absent, unreadable or
    // not JSON; a model path that leaves the package and the model folder is
    // made invalid.
    const HdrPreConfig* fileCandidate(const ZaskRuntimeInfo& runtimeInfo);
    void _updateConfig(const HdrPreConfig& candidate);
    void _updateParam(Zask::GraphNode* node);

    HdrPreConfig m_config;
    ConfigFile m_file;
    HdrPreConfig m_confined;
};

void registerZaskHdrNetAdapter();

}  // namespace VQE
