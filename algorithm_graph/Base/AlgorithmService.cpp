#include "algorithm_graph/Base/AlgorithmService.h"

#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/GraphNode.h"
#include "algorithm_graph/Base/MergedGraphNode.h"
#include "algorithm_graph/Base/MergedSubGraph.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/Base/blit/LECommandEncoder.h"
#include "algorithm_graph/Base/blit/ZaskBlitterManager.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

using LustrinEngine::SharePtr;

// ---- used pool ----

SharePtr<ZaskAlgorithm> AlgorithmUsedPool::obtainAlgorithm(const ZaskAlgorithmConfig& config) {
    SharePtr<ZaskAlgorithm> algorithm = m_application->createAlgorithm(config);
    if (!algorithm) return algorithm;
    auto findRes = m_usedPool.find(algorithm.get());
    LE_ASSERT_RETURN(m_usedPool.end() == findRes, SharePtr<ZaskAlgorithm>());
    m_usedPool[algorithm.get()] = UsedInfo{algorithm, 0};
    return algorithm;
}

void AlgorithmUsedPool::increaseUsedCount(ZaskAlgorithm* algorithm) {
    auto found = m_usedPool.find(algorithm);
    if (found != m_usedPool.end()) ++found->second.useCount;
}

void AlgorithmUsedPool::decreaseUsedCount(ZaskAlgorithm* algorithm) {
    auto found = m_usedPool.find(algorithm);
    if (found == m_usedPool.end()) return;
    if (found->second.useCount-- == 1) {
        SharePtr<ZaskAlgorithm> keep = found->second.algorithm;
        m_usedPool.erase(found);
        m_application->destroyAlgorithm(keep.get());
    }
}

// ---- executor and group ----

void SimpleAlgorithmExecutor::setNodes(const std::vector<SharePtr<ZaskAlgorithmNode>>* nodes) {
    m_nodes = nodes;
    m_members.clear();
    m_cycleLogged.clear();
    if (nodes) {
        m_members.reserve(nodes->size());
        for (size_t i = 0; i < nodes->size(); ++i) m_members.emplace((*nodes)[i].get(), i);
    }
}

void SimpleAlgorithmExecutor::execute(const ExecuteContext& context, BufferContainer* container,
                                      ZaskBlitterManager* blitterManager) {
    if (!m_nodes) return;
    ZaskAlgorithmExecuteContext nodeContext;
    nodeContext.container = container;
    nodeContext.blitterManager = blitterManager;
    nodeContext.intParams = &context.intParams;
    nodeContext.floatParams = &context.floatParams;
    nodeContext.stringParams = &context.stringParams;
    nodeContext.inputs = &context.inputs;
    nodeContext.frameIndex = context.frameIndex;
    nodeContext.executeIndex = context.executeIndex;
    nodeContext.userValue = context.userValue;
    m_marks.assign(m_nodes->size(), NONE);
    for (size_t i = 0; i < m_nodes->size(); ++i) executeNode(nodeContext, (*m_nodes)[i].get());
}

void SimpleAlgorithmExecutor::executeNode(const ZaskAlgorithmExecuteContext& context, ZaskAlgorithmNode* node) {
    auto self = m_members.find(node);
    if (!node || self == m_members.end() || m_marks[self->second] == EXECUTED) return;
    // Marked before the sources run, so a loop of links comes back here and
    // is cut instead of recursing without end.
    m_marks[self->second] = VISITING;
    for (const auto& input : node->getInputs()) {
        ZaskAlgorithmNode* source = input.second.first.get();
        auto member = source ? m_members.find(source) : m_members.end();
        if (member == m_members.end()) continue;
        if (m_marks[member->second] == VISITING) {
            if (m_cycleLogged.insert(source).second) {
                LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                        "AlgorithmExecutor skips input %u of %s: its source %s is part of a cycle\n", input.first,
                        node->getName().c_str(), source->getName().c_str());
            }
            continue;
        }
        executeNode(context, source);
    }
    m_marks[self->second] = EXECUTED;
    node->execute(context);
}

void AlgorithmGroup::prepare(const std::vector<SharePtr<ZaskAlgorithmNode>>& nodes) {
    m_nodes = nodes;
    m_executor.setNodes(&m_nodes);
}

void AlgorithmGroup::execute(const ExecuteContext& context, BufferContainer* container,
                             ZaskBlitterManager* blitterManager) {
    m_executor.execute(context, container, blitterManager);
}

void AlgorithmGroup::reset(AlgorithmResourceManager* resourceManager, ZaskApplication* application) {
    m_executor.setNodes(nullptr);
    for (const auto& node : m_nodes) {
        if (resourceManager) resourceManager->decreaseUsedCount(node->getAlgorithm().get());
        if (application) application->decreaseUsedCount(node.get());
    }
    m_nodes.clear();
}

AlgorithmGroup::~AlgorithmGroup() { LE_ASSERT(m_nodes.empty()); }

// ---- results ----

ZaskBuffer* AlgorithmResult::getImage(const std::string& graphName, const std::string& nodeName,
                                      uint32_t index) const {
    return m_container->getAlgorithmResult()->getImage(m_frame->getNodeResultId(graphName, nodeName), index);
}

ZaskBuffer* AlgorithmResult::getZaskBuffer(AlgorithmResultType type, const std::string& graphName,
                                           const std::string& nodeName, uint32_t index) const {
    return m_container->getAlgorithmResult()->getZaskBuffer(type, m_frame->getNodeResultId(graphName, nodeName),
                                                             index);
}

ZaskBuffer* AlgorithmResult::getZaskBuffer(const std::string& graphName, const std::string& nodeName,
                                           uint32_t index) const {
    return m_container->getAlgorithmResult()->getZaskBuffer(m_frame->getNodeResultId(graphName, nodeName), index);
}

ZaskMidBuffer* AlgorithmMidResult::getZaskMidBuffer(AlgorithmResultType type, const std::string& graphName,
                                                    const std::string& nodeName, uint32_t index) const {
    return m_container->getAlgorithmMidResult()->getZaskMidBuffer(
        type, m_frame->getNodeResultId(graphName, nodeName), index);
}

// ---- frame slot ----

AlgorithmFrame::~AlgorithmFrame() {
    if (!m_bufferContainers.empty()) {
        LE_ASSERT(m_bufferContainers.empty());
    } else if (!m_publicGroups.empty()) {
        LE_ASSERT(m_publicGroups.empty());
    } else if (!m_privateGroups.empty()) {
        LE_ASSERT(m_privateGroups.empty());
    } else {
        LE_ASSERT(m_nodesMapping.empty());
    }
}

bool AlgorithmFrame::prepare(const AlgorithmFramePrepareContext& context) {
    ZaskApplication* application = context.application;
    AlgorithmResourceManager* resources = context.resourceManager;
    LE_ASSERT_RETURN(application && resources && context.mergedGraph && context.graphs, false);

    while (static_cast<int64_t>(m_bufferContainers.size()) < context.executeCount) {
        SharePtr<BufferContainer> container = application->createBufferContainer();
        m_bufferContainers.push_back(container);
        m_algorithmResults.push_back(LustrinEngine::makeShare<AlgorithmResult>(this, container.get()));
        m_algorithmMidResults.push_back(LustrinEngine::makeShare<AlgorithmMidResult>(this, container.get()));
    }
    for (auto& container : m_bufferContainers) container->recycleBuffers();

    std::unordered_map<MergedGraphNode*, ZaskAlgorithmNode*> prepared;
    const auto& mergedNodes = context.mergedGraph->getNodes();
    prepared.reserve(mergedNodes.size());
    for (const auto& merged : mergedNodes) {
        const bool enabled = merged->isEnable();
        if (merged->getAlgorithm()) {
            merged->mergeParams();
        } else {
            SharePtr<ZaskAlgorithm> algorithm = resources->obtainAlgorithm(merged->getAlgorithmConfig());
            merged->setAlgorithm(algorithm);
            merged->mergeParams();
            if (algorithm) algorithm->preConfig(merged->getAlgorithmConfig());
        }
        if (merged->getAlgorithmNode()) {
            merged->getAlgorithmNode()->reset();
            merged->getAlgorithmNode()->refreshConfig(merged->getAlgorithmConfig());
        } else {
            merged->setAlgorithmNode(application->createAlgorithmNode(merged->getAlgorithmConfig()));
        }
        ZaskAlgorithmNode* node = merged->getAlgorithmNode().get();
        prepared[merged.get()] = node;
        node->enable(enabled);
        node->attachAlgorithm(merged->getAlgorithm());
    }

    for (const auto& entry : prepared) {
        for (const auto& input : entry.first->getInputNodes()) {
            auto source = prepared.find(input.second.second);
            if (source == prepared.end()) {
                ZASK_ASSERT_LINE("false");
                return false;
            }
            entry.second->setInput(static_cast<uint32_t>(input.first), source->second,
                                   static_cast<uint32_t>(input.second.first));
        }
    }

    for (const auto& entry : prepared) {
        std::unordered_set<uint32_t> outputs;
        for (GraphNode* graphNode : entry.first->getGraphNodes()) {
            for (uint32_t slot : graphNode->getAlgorithmConfig().enabledOutputs) outputs.insert(slot);
        }
        entry.second->enableOutputs(outputs);
    }

    for (const auto& entry : prepared) {
        resources->increaseUsedCount(entry.second->getAlgorithm().get());
        application->increaseUseCount(entry.second);
    }

    reset(application, resources);

    for (const auto& graph : *context.graphs) {
        NodeMapping& mapping = m_nodesMapping[graph->getName()];
        for (const auto& named : graph->getNodes()) {
            MergedGraphNode* merged = named.second->getMergedNode();
            auto found = merged ? prepared.find(merged) : prepared.end();
            mapping[named.first] = found == prepared.end() ? SharePtr<ZaskAlgorithmNode>() :
                                                             SharePtr<ZaskAlgorithmNode>(found->second);
        }
    }

    auto makeGroup = [&prepared](const MergedSubGraph& subGraph) {
        std::vector<SharePtr<ZaskAlgorithmNode>> nodes;
        nodes.reserve(subGraph.getNodes().size());
        for (MergedGraphNode* member : subGraph.getNodes()) {
            auto found = prepared.find(member);
            if (found != prepared.end()) nodes.emplace_back(found->second);
        }
        SharePtr<AlgorithmGroup> group = LustrinEngine::makeShare<AlgorithmGroup>();
        group->prepare(nodes);
        return group;
    };
    for (const auto& subGraph : context.mergedGraph->getPublicGraphs()) {
        if (subGraph.second) m_publicGroups[subGraph.first] = makeGroup(*subGraph.second);
    }
    for (const auto& graphEntry : context.mergedGraph->getPrivateSubGraphs()) {
        for (const auto& subGraph : graphEntry.second) {
            if (subGraph.second) m_privateGroups[graphEntry.first][subGraph.first] = makeGroup(*subGraph.second);
        }
    }
    return true;
}

void AlgorithmFrame::execute(const ExecuteContext& context, ZaskBlitterManager* blitterManager) {
    const GroupMap* groups = &m_publicGroups;
    if (!context.graphName.empty()) {
        auto found = m_privateGroups.find(context.graphName);
        groups = found == m_privateGroups.end() ? nullptr : &found->second;
    }
    AlgorithmGroup* group = nullptr;
    if (groups) {
        auto found = groups->find(context.subGraphName);
        if (found != groups->end()) group = found->second.get();
    }
    if (!group) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "AlgorithmFrame cannot found proper group to execute\n");
        ZASK_ASSERT_LINE("false");
        return;
    }
    if (context.executeIndex < 0 || static_cast<size_t>(context.executeIndex) >= m_bufferContainers.size()) {
        ZASK_ASSERT_LINE("m_bufferContainers.size() > executeIndex");
        return;
    }
    group->execute(context, m_bufferContainers[size_t(context.executeIndex)].get(), blitterManager);
}

void AlgorithmFrame::reset(ZaskApplication* application, AlgorithmResourceManager* resourceManager) {
    m_nodesMapping.clear();
    for (auto& group : m_publicGroups) group.second->reset(resourceManager, application);
    m_publicGroups.clear();
    for (auto& graph : m_privateGroups) {
        for (auto& group : graph.second) group.second->reset(resourceManager, application);
    }
    m_privateGroups.clear();
}

void AlgorithmFrame::release(ZaskApplication* application, AlgorithmResourceManager* resourceManager) {
    reset(application, resourceManager);
    if (application) {
        for (auto& container : m_bufferContainers) application->destroyBufferContainer(container.get());
    }
    m_bufferContainers.clear();
    m_algorithmResults.clear();
    m_algorithmMidResults.clear();
}

AlgorithmResult* AlgorithmFrame::getResult(int32_t executeIndex) const {
    if (executeIndex < 0 || m_algorithmResults.size() <= size_t(executeIndex)) {
        ZASK_ASSERT_LINE("m_algorithmResults.size() > executeIndex");
        return nullptr;
    }
    return m_algorithmResults[size_t(executeIndex)].get();
}

AlgorithmMidResult* AlgorithmFrame::getMidResult(int32_t executeIndex) const {
    if (executeIndex < 0 || m_algorithmMidResults.size() <= size_t(executeIndex)) {
        ZASK_ASSERT_LINE("m_algorithmMidResults.size() > executeIndex");
        return nullptr;
    }
    return m_algorithmMidResults[size_t(executeIndex)].get();
}

BufferContainer* AlgorithmFrame::getBufferContainer(int32_t executeIndex) const {
    if (executeIndex < 0 || size_t(executeIndex) >= m_bufferContainers.size()) return nullptr;
    return m_bufferContainers[size_t(executeIndex)].get();
}

void AlgorithmFrame::clearBufferContainer() {
    for (auto& container : m_bufferContainers) container->clear();
}

ZaskID AlgorithmFrame::getNodeResultId(const std::string& graphName, const std::string& nodeName) const {
    auto graph = m_nodesMapping.find(graphName);
    if (graph == m_nodesMapping.end()) return ZaskID();
    auto node = graph->second.find(nodeName);
    if (node == graph->second.end() || !node->second) return ZaskID();
    return node->second->getID();
}

std::unordered_set<ZaskAlgorithmNode*> AlgorithmFrame::getAlgorithmNodes() const {
    std::unordered_set<ZaskAlgorithmNode*> nodes;
    for (const auto& graph : m_nodesMapping) {
        for (const auto& node : graph.second) {
            if (node.second) nodes.insert(node.second.get());
        }
    }
    return nodes;
}

// ---- service ----

std::unique_ptr<AlgorithmService> AlgorithmService::createService(const InitConfig& config) {
    return std::unique_ptr<AlgorithmService>(new AlgorithmService(config));
}

AlgorithmService::AlgorithmService(const InitConfig& config)
    : m_frameCount(config.frameCount < 1 ? 1 : config.frameCount),
      m_merger(LustrinEngine::makeShare<GraphMerger>()),
      m_mergedGraph(LustrinEngine::makeShare<MergedGraph>()),
      m_platform(new ZaskAlgorithmPlatform()),
      m_blitterManager(config.blitterManager) {
    SharePtr<DynamicMerge> policy = LustrinEngine::makeShare<DynamicMerge>();
    policy->setUserData(config.userData);
    policy->setNodeEqualFunc(config.nodeEqualFunc);
    policy->setNodeMergeFunc(config.nodeMergeFunc);
    m_merger->addPolicy("Policy1", policy);
    for (int32_t i = 0; i < m_frameCount; ++i) m_frames.emplace_back(new AlgorithmFrame());
    m_application = m_platform->getOrCreateApplication(config.applicationName).get();
    m_application->setResourceFinder(config.resourceFinder);
    m_application->setTextureContainer(config.textureContainer);
    m_application->setBlitterManager(config.blitterManager);
    m_application->setDeviceName(config.deviceName);
    m_resourceManager.reset(new AlgorithmResourceManager(m_application));
    m_initialized = true;
}

AlgorithmService::~AlgorithmService() { destroy(); }

bool AlgorithmService::addGraph(const SharePtr<Graph>& graph) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!graph) return false;
    for (const auto& existing : m_graphs) {
        if (existing->getName() == graph->getName()) return false;
    }
    m_graphs.push_back(graph);
    m_dirty = true;
    return true;
}

bool AlgorithmService::removeGraph(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_graphs.begin(); it != m_graphs.end(); ++it) {
        if ((*it)->getName() == name) {
            (*it)->detach();
            m_graphs.erase(it);
            m_dirty = true;
            return true;
        }
    }
    return false;
}

Graph* AlgorithmService::getGraph(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& graph : m_graphs) {
        if (graph->getName() == name) return graph.get();
    }
    return nullptr;
}

bool AlgorithmService::setNodeEnable(const std::string& graphName, const std::string& nodeName, bool enabled) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& graph : m_graphs) {
        if (graph->getName() != graphName) continue;
        if (!graph->enableNode(nodeName, enabled)) return false;
        m_dirty = true;
        return true;
    }
    return false;
}

void AlgorithmService::markDirty() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dirty = true;
}

void AlgorithmService::refresh() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_dirty) return;
    m_mergedGraph->cleanUnused();
    m_merger->merge(m_mergedGraph.get(), m_graphs);
    ++m_mergeCount;
    m_dirty = false;
}

bool AlgorithmService::prepare(const PrepareContext& context) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!validFrame(context.frameIndex) || !m_application) return false;
    AlgorithmFramePrepareContext frameContext;
    frameContext.graphs = &m_graphs;
    frameContext.mergedGraph = m_mergedGraph.get();
    frameContext.executeCount = context.executeCount;
    frameContext.resourceManager = m_resourceManager.get();
    frameContext.application = m_application;
    if (!m_frames[size_t(context.frameIndex)]->prepare(frameContext)) return false;
    installStageCallbacks();
    return true;
}

void AlgorithmService::installStageCallbacks() {
    if (m_stageCallbacks.empty()) return;
    for (const auto& merged : m_mergedGraph->getNodes()) {
        ZaskAlgorithm* algorithm = merged->getAlgorithm().get();
        if (!algorithm) continue;
        for (const auto& entry : m_stageCallbacks) {
            // The profiler belongs to the algorithm, so the algorithm outlives
            // the callback; a merged node may not (merges rebuild them, and an
            // algorithm dropped from the graph reports its destroy stage later).
            const int32_t stage = entry.first;
            StageCallback function = entry.second;
            algorithm->getProfiler()->addStageCallBack(
                static_cast<uint32_t>(stage), [algorithm, stage, function](uint32_t value) {
                    if (function) function(algorithm, stage, value);
                });
        }
    }
}

void AlgorithmService::execute(const ExecuteContext& context) {
    if (!validFrame(context.frameIndex)) return;
    m_frames[size_t(context.frameIndex)]->execute(context, m_blitterManager);
}

AlgorithmResult* AlgorithmService::getResult(int32_t frameIndex, int32_t executeIndex) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!validFrame(frameIndex)) return nullptr;
    return m_frames[size_t(frameIndex)]->getResult(executeIndex);
}

AlgorithmMidResult* AlgorithmService::getMidResult(int32_t frameIndex, int32_t executeIndex) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!validFrame(frameIndex)) return nullptr;
    return m_frames[size_t(frameIndex)]->getMidResult(executeIndex);
}

BufferContainer* AlgorithmService::getBufferContainer(int32_t frameIndex, int32_t executeIndex) const {
    if (!validFrame(frameIndex)) return nullptr;
    return m_frames[size_t(frameIndex)]->getBufferContainer(executeIndex);
}

void AlgorithmService::resetResult(int32_t frameIndex) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (validFrame(frameIndex)) m_frames[size_t(frameIndex)]->clearBufferContainer();
}

std::vector<int64_t> AlgorithmService::getAlgorithmTypes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int64_t> types;
    for (const auto& merged : m_mergedGraph->getNodes()) types.push_back(merged->getType());
    return types;
}

std::unordered_set<ZaskAlgorithmNode*> AlgorithmService::getFrameAlgorithmNodes(int32_t frameIndex) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!validFrame(frameIndex)) return {};
    return m_frames[size_t(frameIndex)]->getAlgorithmNodes();
}

bool AlgorithmService::setAppTimestamp(double timestamp) {
    if (!m_application) return false;
    m_application->setTimestamp(timestamp);
    return true;
}

void AlgorithmService::setAlgorithmStageCallback(int32_t stage, StageCallback callback) {
    m_stageCallbacks[stage] = std::move(callback);
}

void AlgorithmService::dispatchMessage(const AlgorithmMessage& message) {
    ZaskAlgorithm::getOrCreateDeviceInfo(&message);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& merged : m_mergedGraph->getNodes()) {
        if (merged->getAlgorithm()) merged->getAlgorithm()->dealMessage(message);
    }
}

void AlgorithmService::refreshRenderContext(const LEBlitterDescriptor& descriptor) {
    LE_ASSERT_RETURN(m_blitterManager);
    m_blitterManager->reset(descriptor);
}

LEBlitterDescriptor AlgorithmService::getBlitterDesc() const {
    LE_ASSERT_RETURN(m_blitterManager, LEBlitterDescriptor());
    return m_blitterManager->getBlitterDesc();
}

void AlgorithmService::destroy() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialized) return;
    m_initialized = false;
    // Graphs the client still holds must not keep algorithms of this service
    // alive past its application.
    for (const auto& graph : m_graphs) graph->detach();
    m_graphs.clear();
    m_dirty = false;
    for (auto& frame : m_frames) frame->release(m_application, m_resourceManager.get());
    // The merged graph holds the last references to algorithms and nodes.
    m_mergedGraph->cleanAll();
    LE_ASSERT(0 == m_application->getAlgorithmNum());
    LE_ASSERT(0 == m_application->getAlgorithmNodeNum());
    LE_ASSERT(0 == m_application->getBufferContainerNum());
    m_resourceManager.reset();
    m_platform->destroyApplication(m_application);
    m_application = nullptr;
    m_platform.reset();
}

}  // namespace Zask
