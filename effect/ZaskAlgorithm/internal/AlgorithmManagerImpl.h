#pragma once
// The state of one algorithm manager (shared by its three source files).

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Advance/blit/LEBlitterImpl.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"
#include "effect/ZaskAlgorithm/AlgorithmGraphBuilder.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

namespace LustrinEngine {
class Quorer;
}

namespace VQE {

// Runtime parameters set at any time, turned into scene-engine commands at
// the next prepare.
class RuntimeParamManger {
public:
    struct ZaskKey {
        std::string nodeName;
        std::string paramName;
    };
    struct AdaptAlgSystemConfig {
        int32_t key = 0;
        std::vector<ZaskKey> keys;
        // 0 unknown key, 1 float value, 2 integer list carried as text.
        int32_t kind = 0;
        float floatValue = 0.0f;
        std::string textValue;
    };

    RuntimeParamManger();
    AdaptAlgSystemConfig getMatchConfig(int64_t key) const;
    void setAlgorithmRuntimeParam(int64_t key, float value);
    void setAlgorithmRuntimeParam(int64_t key, const std::vector<int>& values);
    // Takes the pending list and queues its commands on the bridge.
    void setRuntimeCommand(AlgorithmManager::Impl& state);
    size_t pendingCount() const;

private:
    void push(AdaptAlgSystemConfig entry);

    mutable std::mutex m_mutex;
    std::deque<AdaptAlgSystemConfig> m_pending;
    std::vector<AdaptAlgSystemConfig> m_table;
};

// A message copied off its sender's thread: the payload by value and the
// fields the dispatch fills.
struct QueuedAlgorithmMessage {
    int32_t type = 0;
    std::vector<double> payload;
    bool hasData = false;
    // Indices into payload that become the message's pointers.
    std::vector<size_t> pointerIndices;
    std::vector<double> doubles;
    std::vector<int32_t> ints;
    double timestamp = 0.0;
};

struct AlgorithmManager::Impl {
    using OldResults = ZaskAlgorithmAdapterManager::OldResults;

    LustrinEngine::LEAlgorithmManager* m_leAlgorithmManager = nullptr;
    std::unique_ptr<Zask::ZaskAlgorithmHandleManager> m_handleManager;
    VqeAlgorithmArrayExtParam m_lastExtParam;
    VqeRequirement m_lastRequirement;
    VqeRequirement m_lastGraphRequirement;
    int32_t m_lastBufferMode = 0;
    bool m_forceDirty = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_lastBufferWidth = 0;
    uint32_t m_lastBufferHeight = 0;
    std::string m_configKey;
    AlgorithmPreProcessConfig m_blitConfig = AlgorithmPreProcessConfig::ZERO;
    AlgorithmPreProcessConfig m_graphAlgorithmConfig = AlgorithmPreProcessConfig::ZERO;
    VRC::CBundle m_midResultBundle;
    double m_executeSeconds = 0.0;
    EffectManager* m_effectManager = nullptr;
    std::unique_ptr<Zask::AlgorithmResourceFinder> m_resourceFinder;
    std::unique_ptr<Zask::ZaskBlitterManagerImpl> m_blitterManager;
    std::unique_ptr<Zask::AlgorithmService> m_service;
    LustrinEngine::SharePtr<Zask::Graph> m_defaultGraph;
    std::unique_ptr<AlgorithmGraphBuilder> m_graphBuilder = std::make_unique<AlgorithmGraphBuilder>();
    std::vector<ZaskAlgorithmAdapterManager::FrameInfo> m_frameInfos;
    std::unique_ptr<ZaskAlgorithmAdapterManager> m_adapterManager;
    bool m_hasEffectGraphs = false;
    bool m_useEngine = false;
    std::string m_cacheDir = "./";
    LustrinEngine::Quorer* m_quorer = nullptr;
    std::mutex m_oldResultMutex;
    std::unordered_map<int32_t, std::unordered_map<int32_t, OldResults>> m_oldResults;
    std::unique_ptr<RuntimeParamManger> m_runtimeParams = std::make_unique<RuntimeParamManger>();

    // Messages from other threads, dispatched in order on the frame thread.
    mutable std::mutex m_messageMutex;
    std::deque<QueuedAlgorithmMessage> m_messages;

    bool validPipeline(int32_t index) const {
        return index >= 0 && static_cast<size_t>(index) < m_frameInfos.size();
    }
};

}  // namespace VQE
