#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"

#include <utility>

#include "algorithm_graph/Engine/Zask/Base/Command/ZaskEnableCmd.h"
#include "algorithm_graph/Engine/Zask/Base/Command/ZaskSetParamCmd.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Algorithm/Engine/SlamToolkit.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(LEAlgorithmManager, Object, "LEAlgorithmManager", "LustrinEngine::LEAlgorithmManager")

LEAlgorithmManager::LEAlgorithmManager() = default;

AlgorithmManagerHooks LEAlgorithmManager::hooks() {
    AlgorithmManagerHooks h;
    h.create = []() -> LEAlgorithmManager* {
        auto* manager = new LEAlgorithmManager();
        manager->retain();
        manager->init();
        manager->init("", false);
        return manager;
    };
    h.retain = [](LEAlgorithmManager* manager) { manager->retain(); };
    h.release = [](LEAlgorithmManager* manager) { manager->release(); };
    h.asObject = [](LEAlgorithmManager* manager) -> Object* { return manager; };
    return h;
}

LEAlgorithmManager::~LEAlgorithmManager() {
    deinit();
    // Queued commands, input configurations and stores go with the members.
}

bool LEAlgorithmManager::init() {
    m_slamToolkit.reset(new Zask::SlamToolkit());
    return true;
}

int LEAlgorithmManager::init(const std::string& name, bool isPhoto) {
    (void)name;
    const int count = isPhoto ? 1 : 3;
    for (int key = 0; key < count; ++key) m_algorithmResults[key] = SharePtr<LEAlgorithmResult>(new LEAlgorithmResult());
    return 0;
}

void LEAlgorithmManager::deinit() { m_slamToolkit.reset(); }

LEAlgorithmResult* LEAlgorithmManager::getLEAlgorithmResult() const {
    auto found = m_algorithmResults.find(getCurrentPipelineIndex());
    return found == m_algorithmResults.end() ? nullptr : found->second.get();
}

LEAlgorithmResult* LEAlgorithmManager::getLEAlgorithmResultByIndex(int index) const {
    if (!(index >= 0 && static_cast<size_t>(index) < m_algorithmResults.size())) {
        g_leLogT(__FILE__, __LINE__, LE_LOG_ERROR, LE_GAME_TAG, "LEAssert_Return failed:%s, %s(%d)\n",
                 "index >= 0 && index < m_algorithmResults.size()", __FILE__, __LINE__);
        return nullptr;
    }
    auto found = m_algorithmResults.find(index);
    return found == m_algorithmResults.end() ? nullptr : found->second.get();
}

void LEAlgorithmManager::setCurrentPipelineIndex(int index) {
    std::lock_guard<std::mutex> lock(m_resultMutex);
    m_currentPipelineIndex.store(index, std::memory_order_release);
}

float LEAlgorithmManager::getExecuteTime(int type) const {
    LEAlgorithmResult* result = getLEAlgorithmResult();
    Zask::ZaskBuffer* buffer = result ? result->getResult(type) : nullptr;
    return buffer ? static_cast<float>(buffer->getRunTime() * 1000.0) : 0.0f;
}

bool LEAlgorithmManager::post(SharePtr<Zask::ZaskCommand> command) {
    std::lock_guard<std::mutex> lock(m_commandMutex);
    m_commands.push_back(std::move(command));
    return true;
}

bool LEAlgorithmManager::enableAlgorithm(const std::string& graphName, const std::string& nodeName, bool enable) {
    if (isEmpty(nodeName)) return false;
    return post(Zask::ZaskEnableCmd::buildCommand(graphName, nodeName, enable));
}

bool LEAlgorithmManager::setAlgorithmParamInt(const std::string& graphName, const std::string& nodeName,
                                              const std::string& key, int64_t value) {
    if (isEmpty(nodeName) || isEmpty(key)) return false;
    return post(Zask::ZaskSetParamCmd::buildIntCommand(graphName, nodeName, key, value));
}

bool LEAlgorithmManager::setAlgorithmParamFloat(const std::string& graphName, const std::string& nodeName,
                                                const std::string& key, float value) {
    if (isEmpty(nodeName) || isEmpty(key)) return false;
    return post(Zask::ZaskSetParamCmd::buildFloatCommand(graphName, nodeName, key, value));
}

bool LEAlgorithmManager::setAlgorithmParamStr(const std::string& graphName, const std::string& nodeName,
                                              const std::string& key, const std::string& value) {
    if (isEmpty(nodeName) || isEmpty(key)) return false;
    return post(Zask::ZaskSetParamCmd::buildStrCommand(graphName, nodeName, key, value));
}

bool LEAlgorithmManager::setInputTexture(int inputSlot, Texture* texture, const Map& params) {
    LE_ASSERT_RETURN(inputSlot >= 0, false);
    std::lock_guard<std::mutex> lock(m_commandMutex);
    LEAlgorithmConfig& config = m_inputConfigs[inputSlot];
    config.inputSlot = inputSlot;
    config.texture = texture;
    config.params = params;
    return true;
}

const LEAlgorithmConfig* LEAlgorithmManager::getInputConfig(int inputSlot) const {
    std::lock_guard<std::mutex> lock(m_commandMutex);
    auto found = m_inputConfigs.find(inputSlot);
    return found == m_inputConfigs.end() ? nullptr : &found->second;
}

bool LEAlgorithmManager::executeAlgorithmCommand(Zask::AlgorithmService* service) {
    LE_ASSERT_RETURN(service, false);
    std::deque<SharePtr<Zask::ZaskCommand>> taken;
    {
        std::lock_guard<std::mutex> lock(m_commandMutex);
        taken.swap(m_commands);
    }
    bool any = false;
    while (!taken.empty()) {
        Zask::ZaskCommand* command = taken.front().get();
        const bool done = m_executor ? m_executor(command, service) : (command && command->execute(service));
        if (done) any = true;
        taken.pop_front();
    }
    return any;
}

void LEAlgorithmManager::clearAlgorithmCommands() {
    std::deque<SharePtr<Zask::ZaskCommand>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_commandMutex);
        dropped.swap(m_commands);
    }
    // Released here, outside the mutex.
}

size_t LEAlgorithmManager::pendingCommandCount() const {
    std::lock_guard<std::mutex> lock(m_commandMutex);
    return m_commands.size();
}

}  // namespace LustrinEngine
