#include "algorithm_graph/Engine/LEAlgorithmManager.h"

#include <utility>

#include "algorithm_graph/Engine/ZaskCommand.h"

namespace LustrinEngine {

LEAlgorithmManager::LEAlgorithmManager(int32_t pipelineCount) {
    for (int32_t i = 0; i < pipelineCount; ++i) m_results.push_back(std::make_unique<LEAlgorithmResult>(this));
}

LEAlgorithmManager::~LEAlgorithmManager() = default;

void LEAlgorithmManager::attachCommandExecutor(CommandExecutor executor) { m_executor = std::move(executor); }

bool LEAlgorithmManager::executeAlgorithmCommand(Zask::AlgorithmService* service) {
    if (!m_executor) return false;
    std::vector<std::unique_ptr<Zask::ZaskCommand>> taken;
    {
        std::lock_guard<std::mutex> lock(m_commandLock);
        taken.swap(m_commands);
    }
    bool changed = false;
    for (auto& command : taken) {
        if (m_executor(command.get(), service)) changed = true;
    }
    return changed;
}

void LEAlgorithmManager::clearAlgorithmCommands() {
    std::lock_guard<std::mutex> lock(m_commandLock);
    m_commands.clear();
}

void LEAlgorithmManager::setAlgorithmParamFloat(const std::string& graphName, const std::string& nodeName,
                                                const std::string& paramName, float value) {
    pushCommand(std::make_unique<Zask::ZaskSetNodeParamCommand>(graphName, nodeName, paramName, value));
}

void LEAlgorithmManager::setAlgorithmParamStr(const std::string& graphName, const std::string& nodeName,
                                              const std::string& paramName, const std::string& value) {
    pushCommand(std::make_unique<Zask::ZaskSetNodeParamCommand>(graphName, nodeName, paramName, value));
}

void LEAlgorithmManager::pushCommand(std::unique_ptr<Zask::ZaskCommand> command) {
    if (!command) return;
    std::lock_guard<std::mutex> lock(m_commandLock);
    m_commands.push_back(std::move(command));
}

size_t LEAlgorithmManager::pendingCommandCount() const {
    std::lock_guard<std::mutex> lock(m_commandLock);
    return m_commands.size();
}

LEAlgorithmResult* LEAlgorithmManager::getLEAlgorithmResultByIndex(int32_t pipelineIndex) {
    if (pipelineIndex < 0 || pipelineIndex >= static_cast<int32_t>(m_results.size())) return nullptr;
    return m_results[pipelineIndex].get();
}

float LEAlgorithmManager::getExecuteTime(int32_t type) const {
    auto found = m_executeTimes.find(type);
    return found == m_executeTimes.end() ? 0.0f : found->second;
}

void LEAlgorithmManager::recordExecuteTime(int32_t type, float seconds) { m_executeTimes[type] = seconds; }

}  // namespace LustrinEngine
