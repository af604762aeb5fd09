#pragma once
// What a holder of its own algorithm graph driver uses of it: set-up, the
// effect graphs, the frame cycle on one image, result resets, the A/B
// switches and node parameters.  The algorithm manager implements it; an
// owner that makes its manager through a factory runs with the real one in
// production and with a recording one in tests.  Frame thread only, as the
// manager itself.

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "effect/ZaskAlgorithm/ZaskAlgorithmContext.h"

class ResourceFinder;

namespace LustrinEngine {
class LEAlgorithmManager;
}

namespace VQE {

class ZaskABConfig;
class ZaskAlgorithmEffectInterface;

class AlgorithmManagerInterface {
public:
    struct InitConfig {
        ResourceFinder* resourceFinder = nullptr;
        std::string cacheDir;
        bool useEngine = false;
        bool usePipelineProcessor = false;
        bool imageMode = false;
    };

    virtual ~AlgorithmManagerInterface() = default;

    virtual void init(const InitConfig& config) = 0;
    virtual void initABConfig(int mode) = 0;
    // Whether the graph path runs at all (a scene engine and the switches).
    virtual bool isActivated() = 0;
    // The scene engine's algorithm manager the results go to (not owned).
    virtual void attachAlgorithmManager(LustrinEngine::LEAlgorithmManager* manager) = 0;
    virtual LustrinEngine::LEAlgorithmManager* getAlgorithmManager() const = 0;
    virtual ZaskABConfig* getZaskABConfig() = 0;
    virtual void setDisplayMetric(int width, int height) = 0;
    virtual void refreshAlgorithmGraphConfig(const std::vector<ZaskAlgorithmEffectInterface*>& effects,
                                             const VqeRequirement& requirement, bool clearCommands) = 0;
    virtual bool isZaskAlgorithmToExecute(const VqeRequirement& requirement) = 0;
    virtual ZaskProcessInfo getProcessInfo(const VqeRequirement& requirement,
                                           const VqeAlgorithmArrayExtParam& extParam) = 0;
    virtual int prepare(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) = 0;
    virtual int processAlgorithmTexture(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) = 0;
    virtual void setCurrentPipelineIndex(int32_t index) = 0;
    virtual void resetAlgorithmResultByPipeIndex(int32_t pipelineIndex) = 0;
    virtual void resetZaskAlgorithmResult(int32_t pipelineIndex) = 0;
    virtual bool setEffectNodeIntParam(const std::bitset<128>& mask, const std::string& key, int64_t value) = 0;
    virtual bool setEffectNodeStringParam(const std::bitset<128>& mask, const std::string& key,
                                          const std::string& value) = 0;
};

}  // namespace VQE
