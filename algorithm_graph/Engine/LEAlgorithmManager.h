#pragma once
// The scene engine's side of the algorithm graph: a queue of commands for
// the algorithm service (node parameters set by scripts and by the effect
// side), the executor that runs them, and one result object per pipeline.
//
// Commands may be queued from any thread (the queue has its own lock); they
// are executed, cleared and the results read on the frame thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Engine/LEAlgorithmResult.h"

namespace Zask {
class AlgorithmService;
class ZaskCommand;
}  // namespace Zask

namespace LustrinEngine {

class LEAlgorithmManager {
public:
    using CommandExecutor = std::function<bool(Zask::ZaskCommand*, Zask::AlgorithmService*)>;

    // Results of pipelines 0 .. pipelineCount - 1.
    explicit LEAlgorithmManager(int32_t pipelineCount = 3);
    ~LEAlgorithmManager();
    LEAlgorithmManager(const LEAlgorithmManager&) = delete;
    LEAlgorithmManager& operator=(const LEAlgorithmManager&) = delete;

    void attachCommandExecutor(CommandExecutor executor);
    // Runs and drops every queued command, in order, through the executor;
    // true when one of them answered true.  Without an executor the queue
    // stays as it is and the answer is false.
    bool executeAlgorithmCommand(Zask::AlgorithmService* service);
    void clearAlgorithmCommands();
    void setAlgorithmParamFloat(const std::string& graphName, const std::string& nodeName,
                                const std::string& paramName, float value);
    void setAlgorithmParamStr(const std::string& graphName, const std::string& nodeName,
                              const std::string& paramName, const std::string& value);
    // Queues any command (the scripts' own kinds).
    void pushCommand(std::unique_ptr<Zask::ZaskCommand> command);
    size_t pendingCommandCount() const;
    // The commands queued so far, for inspection (tests, monitoring).
    template <class Visit>
    void visitCommands(Visit&& visit) const {
        std::lock_guard<std::mutex> lock(m_commandLock);
        for (const auto& command : m_commands) visit(*command);
    }

    // Null outside 0 .. pipelineCount - 1.
    LEAlgorithmResult* getLEAlgorithmResultByIndex(int32_t pipelineIndex);
    // Seconds the last stored result of the type took; 0 when none was stored.
    float getExecuteTime(int32_t type) const;
    void recordExecuteTime(int32_t type, float seconds);

private:
    mutable std::mutex m_commandLock;
    std::vector<std::unique_ptr<Zask::ZaskCommand>> m_commands;
    CommandExecutor m_executor;
    std::vector<std::unique_ptr<LEAlgorithmResult>> m_results;
    std::unordered_map<int32_t, float> m_executeTimes;
};

}  // namespace LustrinEngine
