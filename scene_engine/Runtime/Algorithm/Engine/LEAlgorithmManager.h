#pragma once
// The scene engine's end of the algorithm graph: one result store per
// pipeline (filled by the effect framework after every graph run, read by
// engine systems, features and scripts), the pipeline the engine update in
// progress belongs to, a queue of commands scripts send back to the graph,
// and the SLAM hit-test toolkit.
//
// Design rules:
// - Commands may be posted from any thread: posting and the queue swap take
//   the command mutex; commands run outside it, so a command may post more
//   (they run at the next call).
// - The current pipeline index is written under the result mutex and read
//   without a lock (atomic).  No operation holds both mutexes.
// - Everything else runs on the effect handle's frame thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace Zask {
class AlgorithmService;
class ZaskCommand;
class SlamToolkit;
}  // namespace Zask

// The host's resource finder as the engine's C interface hands it over: three
// pointer-sized words, copied whole and read by nothing here.
struct le_resource_finder_st {
    void* userData;
    void* find;
    void* release;
};

namespace LustrinEngine {

class Texture;
struct AlgorithmManagerHooks;

// One input slot's configuration: the texture is not retained.
struct LEAlgorithmConfig {
    int inputSlot = 0;
    Texture* texture = nullptr;
    Map params;
};

class LEAlgorithmManager : public Object {
    LTG_DECLARE_RTTI(LEAlgorithmManager)
public:
    using CommandExecutor = bool (*)(Zask::ZaskCommand*, Zask::AlgorithmService*);

    LEAlgorithmManager();

    // How an engine instance makes and holds one by default: create gives a
    // video manager (toolkit and three stores) with one reference taken;
    // the release that drops the last reference destroys it (deinit runs).
    static AlgorithmManagerHooks hooks();

    // Creates the SLAM toolkit; always true.
    bool init();
    // Photo: one result store under key 0; otherwise three, under 0, 1 and 2.
    // An earlier store under the same key is released.  Always 0.
    int init(const std::string& name, bool isPhoto);
    void deinit();

    // The store under the current pipeline index, or null.
    LEAlgorithmResult* getLEAlgorithmResult() const;
    // Null (and an assertion line) outside 0 .. number of stores - 1.
    LEAlgorithmResult* getLEAlgorithmResultByIndex(int index) const;
    void setCurrentPipelineIndex(int index);
    int getCurrentPipelineIndex() const { return m_currentPipelineIndex.load(std::memory_order_acquire); }
    Zask::SlamToolkit* getSlamToolkit() const { return m_slamToolkit.get(); }
    // Milliseconds the algorithm of the type took for the current pipeline; 0 when absent.
    float getExecuteTime(int type) const;

    // Queue a command; false and nothing queued for an empty node name (or key).
    bool enableAlgorithm(const std::string& graphName, const std::string& nodeName, bool enable);
    bool setAlgorithmParamInt(const std::string& graphName, const std::string& nodeName, const std::string& key,
                              int64_t value);
    bool setAlgorithmParamFloat(const std::string& graphName, const std::string& nodeName, const std::string& key,
                                float value);
    bool setAlgorithmParamStr(const std::string& graphName, const std::string& nodeName, const std::string& key,
                              const std::string& value);
    // Records the slot's input (replacing an earlier one); false for a negative slot.
    bool setInputTexture(int inputSlot, Texture* texture, const Map& params);

    void attachCommandExecutor(CommandExecutor executor) { m_executor = executor; }
    // Runs and empties the queue through the executor (or each command's own
    // execute without one); the OR of the results, false for an empty queue.
    bool executeAlgorithmCommand(Zask::AlgorithmService* service);
    // Drops every queued command unexecuted.
    void clearAlgorithmCommands();
    void attachResourceFinder(le_resource_finder_st finder) { m_resourceFinder = finder; }

    // For inspection (tests, monitoring).
    size_t pendingCommandCount() const;
    size_t resultCount() const { return m_algorithmResults.size(); }
    const LEAlgorithmConfig* getInputConfig(int inputSlot) const;
    const le_resource_finder_st& getResourceFinder() const { return m_resourceFinder; }

protected:
    ~LEAlgorithmManager() override;

private:
    bool post(SharePtr<Zask::ZaskCommand> command);

    std::mutex m_resultMutex;
    std::atomic<int> m_currentPipelineIndex{0};
    std::unordered_map<int, SharePtr<LEAlgorithmResult>> m_algorithmResults;
    std::unique_ptr<Zask::SlamToolkit> m_slamToolkit;
    std::deque<SharePtr<Zask::ZaskCommand>> m_commands;
    std::unordered_map<int, LEAlgorithmConfig> m_inputConfigs;
    mutable std::mutex m_commandMutex;
    CommandExecutor m_executor = nullptr;
    le_resource_finder_st m_resourceFinder{};
};

}  // namespace LustrinEngine
