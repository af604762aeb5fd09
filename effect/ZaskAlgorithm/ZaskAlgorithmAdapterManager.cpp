#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"
#include "foundation/log/LELogSystem.h"

namespace VQE {

namespace {

// Vectors, not initializer lists: a list stored in a container would point
// at an array gone by the end of the statement that made it.
using Row = std::pair<int32_t, std::vector<std::vector<int>>>;

RequirementMask maskOf(const std::vector<int>& bits) {
    RequirementMask mask;
    for (int bit : bits) mask.set(static_cast<size_t>(bit));
    return mask;
}

// The load-time list: type and masks, in registration order.  A type listed
// twice keeps its first row.
std::map<int32_t, std::vector<RequirementMask>> buildRequirementMaps() {
    const std::vector<Row> rows = {
        {Zask::FACE, {{0}}},
        {Zask::HAND, {{10}}},
        {Zask::MATTING, {{1}}},
        {Zask::VIDEO_MATTING, {{82}}},
        {Zask::HEAD_SEG, {{35}}},
        {Zask::EXPRESSION_DETECT, {{12}}},
        {Zask::FACE_FITTING, {{9}}},
        {Zask::HAIR, {{2}}},
        {Zask::SLAM_TARN, {{3}, {17}}},
        {Zask::SKY_SEG, {{14}, {55}}},
        {Zask::BUILDING_SEG, {{76}}},
        {Zask::CLOTHES_SEG, {{42}}},
        {Zask::SCENE_NORMAL, {{73}}},
        {Zask::SKELETON, {{11}}},
        {Zask::ACTION_DETECT, {{18}}},
        {Zask::AVATAR_DRIVE, {{44}}},
        {Zask::BLING, {{22}}},
        {Zask::GAZE_ESTIMATION, {{20}}},
        {Zask::TEETH, {{59}}},
        {Zask::SCENE_RECOGNITION, {{58}}},
        {Zask::NAIL, {{40}}},
        {Zask::OBJECT_DETECT, {{33}}},
        {Zask::LAUGH_GAN, {{67}}},
        {Zask::MUG, {{21}}},
        {Zask::OBJECT_DETECT, {{33}}},
        {Zask::MEMOJI_MATCH, {{63}}},
        {Zask::JOINTS1, {{6}}},
        {Zask::JOINTS2, {{34}}},
        {Zask::GROUND_SEG, {{66}}},
        {Zask::MANGA, {{71}}},
        {Zask::FACE_GAN, {{54}}},
        {Zask::HDR_NET, {{50}, {51}}},
        {Zask::FACE_PET_DETECT, {{32}}},
        {Zask::FACE_PART_BEAUTY, {{47}}},
        {Zask::TRACKING_AR, {{62}}},
    };
    std::map<int32_t, std::vector<RequirementMask>> maps;
    for (const Row& row : rows) {
        if (maps.count(row.first)) continue;
        std::vector<RequirementMask>& masks = maps[row.first];
        for (const auto& bits : row.second) masks.push_back(maskOf(bits));
    }
    return maps;
}

std::mutex& creatorLock() {
    static std::mutex lock;
    return lock;
}

std::unordered_map<int32_t, ZaskAlgorithmAdapterManager::Creator>& creators() {
    static std::unordered_map<int32_t, ZaskAlgorithmAdapterManager::Creator> map;
    return map;
}

ZaskAlgorithmAdapterManager::Creator creatorOf(int32_t type) {
    std::lock_guard<std::mutex> lock(creatorLock());
    auto found = creators().find(type);
    return found == creators().end() ? ZaskAlgorithmAdapterManager::Creator() : found->second;
}

// The first type, ascending, whose mask list holds exactly the mask; INVALID when none.
Zask::AlgorithmType typeOfMask(const RequirementMask& mask) {
    for (const auto& entry : ZaskAlgorithmAdapterManager::requirementMaps()) {
        if (std::find(entry.second.begin(), entry.second.end(), mask) != entry.second.end())
            return static_cast<Zask::AlgorithmType>(entry.first);
    }
    return Zask::INVALID;
}

bool endsWithZeroSuffix(const std::string& name) {
    return name.size() >= 2 && name.compare(name.size() - 2, 2, "_0") == 0;
}

}  // namespace

bool matchRequirement(const VqeRequirement& requirement, const std::vector<RequirementMask>& masks) {
    for (const RequirementMask& mask : masks) {
        if (requirement.contains(mask)) return true;
    }
    return false;
}

ZaskAlgorithmAdapterManager::Creator ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::AlgorithmType type,
                                                                                         Creator creator) {
    std::lock_guard<std::mutex> lock(creatorLock());
    Creator previous;
    auto found = creators().find(type);
    if (found != creators().end()) previous = std::move(found->second);
    if (creator) {
        creators()[type] = std::move(creator);
    } else if (found != creators().end()) {
        creators().erase(found);
    }
    return previous;
}

const std::map<int32_t, std::vector<RequirementMask>>& ZaskAlgorithmAdapterManager::requirementMaps() {
    static const std::map<int32_t, std::vector<RequirementMask>> maps = buildRequirementMaps();
    return maps;
}

bool ZaskAlgorithmAdapterManager::hasCreator(Zask::AlgorithmType type) { return static_cast<bool>(creatorOf(type)); }

ZaskAlgorithmAdapterManager::ZaskAlgorithmAdapterManager(AlgorithmManager* algorithmManager)
    : m_algorithmManager(algorithmManager) {}

ZaskAlgorithmAdapterManager::~ZaskAlgorithmAdapterManager() = default;

ZaskAdapterBase* ZaskAlgorithmAdapterManager::getAdapter(Zask::AlgorithmType type) {
    // The whole lookup is under the mutex: callers on other threads then
    // never read the cache while it grows, and all of them get one instance.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_adapters.find(type);
    if (found != m_adapters.end()) return found->second.get();
    Creator creator = creatorOf(type);
    if (!creator) return nullptr;
    std::shared_ptr<ZaskAdapterBase> adapter = creator();
    if (!adapter) return nullptr;
    adapter->setAdapterManager(this);
    ZaskAdapterBase* raw = adapter.get();
    m_adapters.emplace(type, std::move(adapter));
    return raw;
}

ZaskAdapterBase* ZaskAlgorithmAdapterManager::getAdapter(const RequirementMask& mask) {
    Zask::AlgorithmType type = typeOfMask(mask);
    return type == Zask::INVALID ? nullptr : getAdapter(type);
}

std::shared_ptr<ZaskAdapterBase> ZaskAlgorithmAdapterManager::makeAdapter(const RequirementMask& mask) {
    Zask::AlgorithmType type = typeOfMask(mask);
    if (type == Zask::INVALID) return nullptr;
    Creator creator = creatorOf(type);
    return creator ? creator() : nullptr;
}

Zask::GraphNode* ZaskAlgorithmAdapterManager::createGraphNode(const VqeRequirement& requirement,
                                                              Zask::AlgorithmType type, Zask::Graph* graph) {
    ZaskAdapterBase* adapter = getAdapter(type);
    LE_ASSERT_RETURN(adapter, nullptr);
    return adapter->getOrCreateNode(requirement, graph);
}

Zask::GraphNode* ZaskAlgorithmAdapterManager::createGraphNode(const VqeRequirement& requirement,
                                                              ZaskAdapterBase* adapter, Zask::Graph* graph) {
    LE_ASSERT_RETURN(adapter, nullptr);
    std::vector<Zask::AlgorithmType> path{adapter->getType()};
    createDependencies(requirement, adapter, graph, path);
    return adapter->getOrCreateNode(requirement, graph);
}

void ZaskAlgorithmAdapterManager::createDependencies(const VqeRequirement& requirement, ZaskAdapterBase* adapter,
                                                     Zask::Graph* graph, std::vector<Zask::AlgorithmType>& path) {
    for (Zask::AlgorithmType dependency : adapter->getDependencies()) {
        // A dependency that leads back to a type on the current path would
        // never end the walk; it is reported and skipped.
        if (std::find(path.begin(), path.end(), dependency) != path.end()) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "cyclic adapter dependency on type %d\n", static_cast<int>(dependency));
            continue;
        }
        ZaskAdapterBase* dependencyAdapter = getAdapter(dependency);
        if (dependencyAdapter) {
            path.push_back(dependency);
            createDependencies(requirement, dependencyAdapter, graph, path);
            path.pop_back();
        } else {
            ZASK_ASSERT_LINE("adapter");
        }
        createGraphNode(requirement, dependency, graph);
    }
}

void ZaskAlgorithmAdapterManager::updateRequirement(Zask::Graph* graph, RequirementUpdateContext& context) {
    for (const auto& entry : requirementMaps()) {
        ZaskAdapterBase* adapter = getAdapter(static_cast<Zask::AlgorithmType>(entry.first));
        if (!adapter) continue;
        if (matchRequirement(context.processInfo.zaskRequirement, entry.second)) {
            createGraphNode(context.processInfo.zaskRequirement, adapter, graph);
            updateAdapterRequirement(adapter, graph, context);
            adapter->enable(graph, true);
        } else {
            adapter->enable(graph, false);
            if (context.forceRemove || !adapter->keepNodeAlive()) adapter->removeNode(graph);
        }
    }
}

void ZaskAlgorithmAdapterManager::updateAdapterRequirement(ZaskAdapterBase* adapter, Zask::Graph* graph,
                                                           RequirementUpdateContext& context) {
    if (!adapter || !graph) return;
    if (context.processInfo.zaskRequirement.hasAlgorithm(0) && context.processInfo.requirement.hasAlgorithm(47) &&
        context.runtimeInfo.executeIndex == 1) {
        context.sequence = static_cast<uint32_t>(m_sequenceCounter);
        ++m_sequenceCounter;
    }
    // Collected first: an adapter may add or remove nodes while it updates.
    std::vector<Zask::GraphNode*> nodes;
    for (const auto& entry : graph->getNodes()) {
        if (entry.second && entry.second->getType() == adapter->getType()) nodes.push_back(entry.second.get());
    }
    for (Zask::GraphNode* node : nodes) adapter->updateRequirement(node, context);
}

bool ZaskAlgorithmAdapterManager::isSameParams(const VqeAlgorithmArrayExtParam& previous,
                                               const VqeAlgorithmArrayExtParam& current) {
    for (const auto& entry : requirementMaps()) {
        ZaskAdapterBase* adapter = getAdapter(static_cast<Zask::AlgorithmType>(entry.first));
        if (adapter && !adapter->isSameParams(previous, current)) return false;
    }
    return true;
}

bool ZaskAlgorithmAdapterManager::checkParamDirty(const ZaskProcessInfo& processInfo,
                                                  const ZaskRuntimeInfo& runtimeInfo) {
    bool dirty = false;
    for (const auto& entry : requirementMaps()) {
        if (!matchRequirement(processInfo.zaskRequirement, entry.second)) continue;
        ZaskAdapterBase* adapter = getAdapter(static_cast<Zask::AlgorithmType>(entry.first));
        if (adapter && adapter->checkParamDirty(processInfo, runtimeInfo)) dirty = true;
    }
    return dirty;
}

bool ZaskAlgorithmAdapterManager::routed(Zask::AlgorithmType type) const {
    return !m_algorithmManager || m_algorithmManager->isZaskAlgorithmToExecute(type);
}

std::mutex& ZaskAlgorithmAdapterManager::oldResultMutex() {
    return m_algorithmManager ? m_algorithmManager->getOldResultMutex() : m_ownResultMutex;
}

bool ZaskAlgorithmAdapterManager::setNodeStringParam(Zask::Graph* graph, const std::string& key,
                                                     const std::string& value) {
    bool accepted = false;
    for (const auto& entry : requirementMaps()) {
        Zask::AlgorithmType type = static_cast<Zask::AlgorithmType>(entry.first);
        if (!routed(type)) continue;
        ZaskAdapterBase* adapter = getAdapter(type);
        if (adapter && adapter->setNodeStringParam(graph, key, value)) accepted = true;
    }
    return accepted;
}

void ZaskAlgorithmAdapterManager::zask2OldAlgorithmResult(ConversionContext& context, OldResults& results) {
    for (const auto& entry : requirementMaps()) {
        if (!matchRequirement(context.processInfo.zaskRequirement, entry.second)) continue;
        if (!context.leResult || !context.leResult->hasResult(entry.first)) continue;
        ZaskAdapterBase* adapter = getAdapter(static_cast<Zask::AlgorithmType>(entry.first));
        if (!adapter) continue;
        std::lock_guard<std::mutex> lock(oldResultMutex());
        std::unique_ptr<algorithm_internal_result_st>& slot = results[entry.first];
        if (!slot) slot.reset(adapter->makeOldResult());
        if (!slot) continue;
        slot->clear();
        context.target = slot.get();
        adapter->zask2OldAlgorithmResult(context);
    }
    context.target = nullptr;
}

void ZaskAlgorithmAdapterManager::zask2LEAlgorithmResult(const Zask::AlgorithmResult& result,
                                                         LustrinEngine::LEAlgorithmResult& leResult,
                                                         const std::vector<LustrinEngine::SharePtr<Zask::Graph>>& graphs,
                                                         FrameInfo& frameInfo) {
    std::map<int32_t, Zask::ZaskBuffer*> buffers;
    for (const auto& graph : graphs) {
        if (!graph) continue;
        for (const auto& entry : graph->getNodes()) {
            Zask::GraphNode* node = entry.second.get();
            if (!node || buffers.count(node->getType())) continue;
            if (!endsWithZeroSuffix(node->getName())) {
                LE_LOGT(LustrinEngine::LE_LOG_DEBUG, LustrinEngine::LE_ALGORITHM_TAG,
                        "skip for graph name %s without _0 suffix\n", node->getName().c_str());
                continue;
            }
            Zask::ZaskBuffer* buffer = result.getZaskBuffer(graph->getName(), node->getName(), 0);
            if (buffer) {
                frameInfo[node->getType()] = true;
                buffers[node->getType()] = buffer;
            }
        }
    }
    for (const auto& entry : requirementMaps()) {
        ZaskAdapterBase* adapter = getAdapter(static_cast<Zask::AlgorithmType>(entry.first));
        if (!adapter) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "algorithm type %d don't register adapter\n", entry.first);
            continue;
        }
        if (buffers.count(entry.first)) continue;
        Zask::ZaskBuffer* buffer = adapter->getZaskBuffer(result, graphs);
        if (buffer) {
            frameInfo[entry.first] = true;
            buffers[entry.first] = buffer;
        }
    }
    for (const auto& entry : buffers) leResult.addResult(entry.first, entry.second);
}

std::string ZaskAlgorithmAdapterManager::getDefaultNodeNameByType(int32_t type) {
    if (Creator creator = creatorOf(type)) {
        if (std::shared_ptr<ZaskAdapterBase> adapter = creator()) return adapter->getNodeName();
    }
    auto found = Zask::ZaskAlgorithmTypeDesc.find(static_cast<Zask::AlgorithmType>(type));
    if (found != Zask::ZaskAlgorithmTypeDesc.end()) return found->second + "_0";
    return std::string();
}

std::string AlgorithmAdapterManagerGetDefaultNodeNameByType(int32_t type) {
    return ZaskAlgorithmAdapterManager::getDefaultNodeNameByType(type);
}

}  // namespace VQE
