#pragma once
// The effect framework's side of the algorithm graph.
//
// Every frame the effect manager hands it the union of the active features'
// requirements and extended parameters.  It translates the legacy
// requirement bits into the part the graph serves, keeps one default graph
// ("calvorine_defaut_graph") whose nodes the adapters create and configure,
// adds the effects' own graphs, prepares and executes the algorithm service
// on the frame's texture or pixel buffer, and publishes the results three
// ways: the blit image in its intermediate-result bundle, the result buffers
// in the scene engine's per-pipeline result object, and the legacy records
// the adapters build.
//
// Threads: the frame cycle, the refresh and the resets run on the frame
// thread.  Runtime parameters and messages may be set from any thread; they
// are queued and applied at the next prepare.  Legacy records are guarded
// by the old-result mutex.  prepare and processAlgorithmTexture answer -36
// until a scene-engine manager is attached.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/ZaskAlgorithm/AlgorithmManagerInterface.h"
#include "effect/ZaskAlgorithm/ZaskABConfig.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmContext.h"
#include "effect/effect_framework/algorithm/AlgorithmPreProcessConfig.h"
#include "render_core/core/CBundle.h"

class ResourceFinder;

namespace Zask {
class AlgorithmMidResult;
class AlgorithmResourceFinder;
class AlgorithmResult;
class AlgorithmService;
class BaseStructParam;
class Graph;
class GraphNode;
class ZaskAlgorithmHandleManager;
class ZaskCommand;
}  // namespace Zask
namespace LustrinEngine {
class LEAlgorithmManager;
}

namespace VQE {

class EffectConfigManager;
class VQEEffect;
class ZaskAdapterBase;
class ZaskAlgorithmEffectInterface;

// The message the effect framework hands to dispatchMessage: a type and a
// bundle whose handles point at the sender's payload records.
struct AlgorithmMessage {
    int32_t type = 0;
    VRC::CBundle bundle;
};

// The command executor installed on the scene engine's algorithm manager.
bool zaskCmdExecFunc(Zask::ZaskCommand* command, Zask::AlgorithmService* service);

class AlgorithmManager : public AlgorithmManagerInterface {
public:
    static constexpr int32_t kErrorNoEngine = -36;
    // Runtime parameters kept while no scene-engine manager drains them.
    static constexpr size_t kMaxPendingRuntimeParams = 1024;

    explicit AlgorithmManager(EffectManager* effectManager);
    ~AlgorithmManager() override;
    AlgorithmManager(const AlgorithmManager&) = delete;
    AlgorithmManager& operator=(const AlgorithmManager&) = delete;

    // ---- Set-up
    void init(const InitConfig& config) override;
    void initABConfig(int mode) override;
    void attachAlgorithmManager(LustrinEngine::LEAlgorithmManager* manager) override;
    void deinit() {}

    // ---- Queries
    bool isActivated() override;
    bool isZaskAlgorithmToExecute(int32_t type);
    bool isZaskAlgorithmToExecute(const VqeRequirement& requirement) override;
    VqeRequirement getZaskRequirement(const VqeRequirement& requirement);
    // -1 when no table entry has exactly this mask.
    int32_t getAlgorithmTypeFromReq(const std::bitset<128>& mask) const;
    bool isZaskAlgorithmExecuted(int32_t type, int32_t pipelineIndex);
    algorithm_internal_result_st* getAlgorithmResult(int32_t pipelineIndex, int32_t executeIndex, int32_t type);
    float getAlgorithmExecuteTime(int32_t pipelineIndex, int32_t type);
    ZaskAdapterBase* getAdapter(int32_t type);
    bool isAllowListABConfigEnabled(int32_t type) const;
    bool isBlockListABConfigEnabled(int32_t type) const;
    ZaskABConfig* getZaskABConfig() override { return m_abConfig.get(); }
    Zask::ZaskAlgorithmHandleManager* getZaskAlgorithmHandleManager() const;
    LustrinEngine::LEAlgorithmManager* getAlgorithmManager() const override;
    VRC::CBundle& getAlgorithmMidResultBundle();
    std::mutex& getOldResultMutex();
    AlgorithmPreProcessConfig getGraphAlgorithmConfig() const;
    // Set by the frame thread, read by result getters on any thread.
    void setCurrentPipelineIndex(int32_t index) override { m_currentPipelineIndex.store(index); }
    int32_t getCurrentPipelineIndex() const;
    void setAppTimestamp(double timestamp);
    bool checkEnvContext();
    void cleanUnusedHandle();
    void updateConfig();
    void sendAudioBuffer(const float* /*samples*/, int /*count*/, int /*channels*/) {}
    Zask::AlgorithmService* getService() const;
    Zask::Graph* getDefaultGraph() const;
    Zask::AlgorithmResourceFinder* getResourceFinder() const;
    // Reads a configuration file an active effect names (see AlgorithmResourceFinder).
    bool readEffectConfigFile(const std::string& path, std::string& out) const;
    bool isImageMode() const { return m_imageMode; }
    bool getFastMode() const { return m_fastMode; }

    // ---- Frame cycle
    ZaskProcessInfo getProcessInfo(const VqeRequirement& requirement,
                                   const VqeAlgorithmArrayExtParam& extParam) override;
    int prepare(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;
    int processAlgorithmTexture(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;
    void resetAlgorithmResultByPipeIndex(int32_t pipelineIndex) override;
    void resetZaskAlgorithmResult(int32_t pipelineIndex) override;

    // ---- Effect graphs and display
    // `effect` (when not null), then, with includeMap, every effect of the map.
    // With the configuration manager the effects' tag maps are read under its lock.
    void refreshAlgorithmGraphConfig(VQEEffect* effect,
                                     const std::unordered_map<std::string, std::shared_ptr<VQEEffect>>& effects,
                                     bool includeMap, const VqeRequirement& requirement,
                                     EffectConfigManager* configManager = nullptr);
    void refreshAlgorithmGraphConfig(const std::vector<ZaskAlgorithmEffectInterface*>& effects,
                                     const VqeRequirement& requirement, bool clearCommands) override;
    static void scaleWithDisplayRatio(int& width, int& height, int displayWidth, int displayHeight, bool allowRotate);
    void setDisplayMetric(int width, int height) override;
    bool isZaskGraphEmpty() const;
    const std::string& getConfigKey() const;
    bool hasEffectGraphs() const;

    // ---- Runtime parameters, node parameters, messages, monitoring
    void setAlgorithmRuntimeParam(int64_t key, float value);
    void setAlgorithmRuntimeParam(int64_t key, const std::vector<int>& values);
    void setAlgorithmForce(bool force);
    // Whether the active sticker lets SLAM run beside other trackers.
    void setStickerUseSlamCoexist(bool coexist) { m_stickerUseSlamCoexist = coexist; }
    bool getStickerUseSlamCoexist() const { return m_stickerUseSlamCoexist; }
    size_t pendingRuntimeParamCount() const;
    bool setEffectNodeIntParam(const std::bitset<128>& mask, const std::string& key, int64_t value) override;
    bool setEffectNodeFloatParam(const std::bitset<128>& mask, const std::string& key, float value);
    bool setEffectNodeStringParam(const std::bitset<128>& mask, const std::string& key,
                                  const std::string& value) override;
    bool setEffectNodeStructParam(const std::string& nodeName, const Zask::BaseStructParam& param);
    void updateGraphFromBundle(VRC::CBundle* bundle);
    void executeZaskCommands();
    // Copies the payload; the algorithms receive it at the next prepare.
    void dispatchMessage(AlgorithmMessage& message);
    size_t pendingMessageCount() const;
    void checkDeviceInfo();
    void recordMonitor(VRC::CBundle& bundle);
    // Model files the graph needs for a requirement name (a package's
    // requirement key), as graph code registers them: constant strings that
    // live as long as the process.  Registration only adds names.
    static void registerPeekResources(const std::string& requirementName, const std::vector<std::string>& models);
    static std::vector<const char*> peekResourcesByRequirement(const std::string& requirementName);
    // The camera information goes out once per process; tests re-arm it.
    static void resetCameraInfoOnceForTesting();

    struct Impl;

private:
    void updateGraphFromRequirement(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo);
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo);
    void updateBlitParams(const ZaskProcessInfo& processInfo, Zask::GraphNode* blitNode);
    void attachHandleManager(int32_t pipelineIndex);
    void setExecuteContextCommonParameters(const ZaskRuntimeInfo& runtimeInfo, void* context);
    void zask2LEAlgorithmResult(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo,
                                Zask::AlgorithmResult* result, LustrinEngine::LEAlgorithmResult* leResult);
    void zask2OldAlgorithmResult(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo,
                                 Zask::AlgorithmMidResult* midResult, LustrinEngine::LEAlgorithmResult* leResult);
    void flushMessages();

    std::unique_ptr<Impl> imp_;
    bool m_fastMode = false;
    bool m_horizontalRefactor = false;
    std::unique_ptr<ZaskABConfig> m_abConfig;
    bool m_imageMode = false;
    std::atomic<int32_t> m_currentPipelineIndex{-1};
    bool m_stickerUseSlamCoexist = false;
};

}  // namespace VQE
