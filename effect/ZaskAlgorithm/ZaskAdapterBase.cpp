#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/log/LELogSystem.h"

namespace VQE {

int ZaskAdapterBase::getAdditionalResources(const char* const**) { return 0; }
ZaskAdapterBase::~ZaskAdapterBase() = default;

Zask::GraphNode* ZaskAdapterBase::getOrCreateNode(const VqeRequirement&, Zask::Graph* graph) {
    return getOrCreateNode(graph, m_nodeName, m_type);
}

bool ZaskAdapterBase::keepNodeAlive() { return false; }

void ZaskAdapterBase::removeNode(Zask::Graph* graph) {
    LE_ASSERT_RETURN(graph);
    if (graph->getNode(m_nodeName)) graph->removeNode(m_nodeName);
}

bool ZaskAdapterBase::isSameParams(const VqeAlgorithmArrayExtParam&, const VqeAlgorithmArrayExtParam&) { return true; }
bool ZaskAdapterBase::checkParamDirty(const ZaskProcessInfo&, const ZaskRuntimeInfo&) { return false; }
std::string ZaskAdapterBase::getParamKey(const std::string&) const { return std::string(); }
bool ZaskAdapterBase::hasAlgorithmCache() { return false; }
void ZaskAdapterBase::_updateRequirement(Zask::GraphNode*, RequirementUpdateContext&) {}

namespace {
// The adapter's own node, when it exists with the adapter's type; the key
// it maps to through getParamKey.
Zask::GraphNode* ownNode(Zask::Graph* graph, const std::string& name, Zask::AlgorithmType type) {
    Zask::GraphNode* node = graph->getNode(name);
    return node && node->getType() == type ? node : nullptr;
}
}  // namespace

bool ZaskAdapterBase::setNodeIntParam(Zask::Graph* graph, const std::string& key, int64_t value) {
    LE_ASSERT_RETURN(graph, false);
    Zask::GraphNode* node = ownNode(graph, m_nodeName, m_type);
    if (!node) return false;
    std::string nodeKey = getParamKey(key);
    if (nodeKey.empty()) return false;
    graph->setNodeIntParam(node, nodeKey, value);
    return true;
}

bool ZaskAdapterBase::setNodeFloatParam(Zask::Graph* graph, const std::string& key, float value) {
    LE_ASSERT_RETURN(graph, false);
    Zask::GraphNode* node = ownNode(graph, m_nodeName, m_type);
    if (!node) return false;
    std::string nodeKey = getParamKey(key);
    if (nodeKey.empty()) return false;
    graph->setNodeFloatParam(node, nodeKey, value);
    return true;
}

bool ZaskAdapterBase::setNodeStringParam(Zask::Graph* graph, const std::string& key, const std::string& value) {
    LE_ASSERT_RETURN(graph, false);
    Zask::GraphNode* node = ownNode(graph, m_nodeName, m_type);
    if (!node) return false;
    std::string nodeKey = getParamKey(key);
    if (nodeKey.empty()) return false;
    graph->setNodeStringParam(node, nodeKey, value);
    return true;
}

Zask::GraphNode* ZaskAdapterBase::getOrCreateNode(Zask::Graph* graph, const std::string& name,
                                                  Zask::AlgorithmType type) {
    LE_ASSERT_RETURN(graph, nullptr);
    if (Zask::GraphNode* existing = graph->getNode(name)) return existing;
    Zask::GraphNodeCreateInfo info;
    info.name = name;
    info.enable = true;
    info.type = type;
    info.sharedMode = 1;
    Zask::SubGraph* subGraph = graph->getSubGraph(DEFAUT_SUBGRAPH_NAME);
    if (!subGraph) {
        Zask::SubGraphCreateInfo subInfo;
        subInfo.name = DEFAUT_SUBGRAPH_NAME;
        subInfo.isPublic = true;
        subGraph = graph->createSubGraph(subInfo);
    }
    return graph->createNode(info, subGraph);
}

Zask::GraphNode* ZaskAdapterBase::getOrCreateNodeBehindBlit(const VqeRequirement& requirement, Zask::Graph* graph,
                                                            const char* nodeCheck) {
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(requirement, graph);
    if (!node) {
        ZASK_ASSERT_LINE(nodeCheck);
        return nullptr;
    }
    Zask::GraphNode* blit = graph->getNode(DEFAUT_BLIT_NODE_NAME);
    if (!blit) {
        ZASK_ASSERT_LINE("blitNode");
        return node;
    }
    graph->linkNode(blit, node);
    return node;
}

void ZaskAdapterBase::linkFaceNode(Zask::Graph* graph, Zask::GraphNode* node, int32_t input) {
    if (Zask::GraphNode* face = graph->getNode(DEFAUT_FACE_NODE_NAME)) {
        graph->linkNode(face, 0, node, input);
    } else {
        ZASK_ASSERT_LINE("faceNode");
    }
}

Zask::GraphNode* ZaskAdapterBase::getOrCreateDepNode(const VqeRequirement& requirement, Zask::Graph* graph,
                                                     Zask::AlgorithmType type) {
    LE_ASSERT_RETURN(m_adapterManager, nullptr);
    return m_adapterManager->createGraphNode(requirement, type, graph);
}

void ZaskAdapterBase::updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) {
    _updateRequirement(node, context);
}

bool ZaskAdapterBase::zask2OldAlgorithmResult(ConversionContext& context) {
    if (m_type == Zask::INVALID) ZASK_ASSERT_LINE("m_type != Zask::AlgorithmType::INVALID");
    if (!context.leResult || !context.leResult->hasResult(m_type)) return false;
    return _zask2OldAlgorithmResult(context);
}

void ZaskAdapterBase::enable(Zask::Graph* graph, bool flag) {
    LE_ASSERT_RETURN(graph);
    Zask::GraphNode* node = ownNode(graph, m_nodeName, m_type);
    if (node) graph->enableNode(node, flag);
}

void ZaskAdapterBase::enable(const std::vector<LustrinEngine::SharePtr<Zask::Graph>>& graphs, bool flag) {
    for (const auto& graph : graphs) enable(graph.get(), flag);
}

bool ZaskAdapterBase::isEnable(Zask::Graph* graph) {
    LE_ASSERT_RETURN(graph, false);
    Zask::GraphNode* node = ownNode(graph, m_nodeName, m_type);
    return node && node->isEnable();
}

Zask::ZaskBuffer* ZaskAdapterBase::getZaskBuffer(const Zask::AlgorithmResult& result,
                                                 const std::vector<LustrinEngine::SharePtr<Zask::Graph>>&) {
    return result.getZaskBuffer(m_resultType, DEFAUT_GRAPH_NAME, m_nodeName, 0);
}

Zask::ZaskMidBuffer* ZaskAdapterBase::getZaskMidBuffer(const Zask::AlgorithmMidResult& result, Zask::Graph* graph) {
    LE_ASSERT_RETURN(graph, nullptr);
    return result.getZaskMidBuffer(m_resultType, graph->getName(), m_nodeName, 0);
}

bool ZaskAdapterBase::postNotification(const ConversionContext& context, const VQS::IEvent& event) {
    if (!context.effectManager) return false;
    VQS::IEventProducer& producer = *context.effectManager;
    return producer.outsideNtfEvent(event);
}

}  // namespace VQE
