#include "algorithm_graph/Base/Graph.h"

#include "foundation/log/LELogSystem.h"

namespace Zask {

using LustrinEngine::SharePtr;

Graph::Graph(const std::string& name) : m_name(name) {}

Graph::~Graph() { detach(); }

SharePtr<Graph> Graph::createGraph(const GraphCreateInfo& info) {
    SharePtr<Graph> graph(new Graph(info.name));
    for (const GraphNodeCreateInfo& node : info.nodes) graph->createNode(node);
    for (const SubGraphCreateInfo& subGraph : info.subGraphs) graph->createSubGraph(subGraph);
    for (const Link& link : info.links) {
        GraphNode* from = graph->getNode(link.fromNode);
        GraphNode* to = graph->getNode(link.toNode);
        if (from && to) graph->linkNode(from, link.fromIndex, to, link.toIndex);
    }
    return graph;
}

GraphNode* Graph::createNode(const GraphNodeCreateInfo& info) {
    if (m_nodes.count(info.name)) LE_ASSERT_RETURN(false, nullptr);
    SharePtr<GraphNode> node(new GraphNode(info, this));
    m_nodes.emplace(info.name, node);
    return node.get();
}

GraphNode* Graph::createNode(const GraphNodeCreateInfo& info, SubGraph* subGraph) {
    LE_ASSERT_RETURN(subGraph, nullptr);
    GraphNode* node = createNode(info);
    if (node) subGraph->addNode(node);
    return node;
}

SubGraph* Graph::createSubGraph(const SubGraphCreateInfo& info) {
    SubGraphMap& map = info.isPublic ? m_publicSubGraphs : m_privateSubGraphs;
    if (map.count(info.name)) LE_ASSERT_RETURN(false, nullptr);
    SharePtr<SubGraph> subGraph(new SubGraph(info.name, info.isPublic, this));
    map.emplace(info.name, subGraph);
    for (const std::string& name : info.nodeNames) {
        if (GraphNode* node = getNode(name)) subGraph->addNode(node);
    }
    return subGraph.get();
}

GraphNode* Graph::getNode(const std::string& name) const {
    auto it = m_nodes.find(name);
    return it == m_nodes.end() ? nullptr : it->second.get();
}

SubGraph* Graph::getSubGraph(const std::string& name) const {
    auto pub = m_publicSubGraphs.find(name);
    if (pub != m_publicSubGraphs.end()) return pub->second.get();
    auto priv = m_privateSubGraphs.find(name);
    return priv == m_privateSubGraphs.end() ? nullptr : priv->second.get();
}

bool Graph::linkNode(GraphNode* fromNode, int32_t fromIndex, GraphNode* toNode, int32_t toIndex) {
    LE_ASSERT_RETURN((fromNode && toNode), false);
    if (!owns(fromNode) || !owns(toNode)) LE_ASSERT_RETURN(false, false);
    return fromNode->addOutput(fromIndex, toNode, toIndex);
}

bool Graph::unlinkNode(GraphNode* fromNode, int32_t fromIndex, GraphNode* toNode, int32_t toIndex) {
    LE_ASSERT_RETURN((fromNode && toNode), false);
    if (!owns(fromNode) || !owns(toNode)) LE_ASSERT_RETURN(false, false);
    return fromNode->removeOutput(fromIndex, toNode, toIndex);
}

void Graph::removeNode(const std::string& name) {
    auto it = m_nodes.find(name);
    if (it == m_nodes.end()) return;
    SharePtr<GraphNode> node = it->second;
    if (SubGraph* subGraph = node->getSubGraph()) subGraph->removeNode(node.get());
    const GraphNode::OutputMap outputs = node->getOutputNodes();
    for (const auto& slot : outputs) {
        for (const auto& entry : slot.second) unlinkNode(node.get(), slot.first, entry.second, entry.first);
    }
    const GraphNode::InputMap inputs = node->getInputNodes();
    for (const auto& slot : inputs) unlinkNode(slot.second.second, slot.second.first, node.get(), slot.first);
    node->detach();
    m_nodes.erase(it);
}

bool Graph::enableNode(GraphNode* node, bool enabled) { return owns(node) && node->enable(enabled); }

bool Graph::enableNode(const std::string& name, bool enabled) { return enableNode(getNode(name), enabled); }

bool Graph::setNodeIntParam(GraphNode* node, const std::string& key, int64_t value) {
    return owns(node) && node->setIntParam(key, value);
}

bool Graph::setNodeIntParam(const std::string& name, const std::string& key, int64_t value) {
    return setNodeIntParam(getNode(name), key, value);
}

bool Graph::setNodeFloatParam(GraphNode* node, const std::string& key, float value) {
    return owns(node) && node->setFloatParam(key, value);
}

bool Graph::setNodeFloatParam(const std::string& name, const std::string& key, float value) {
    return setNodeFloatParam(getNode(name), key, value);
}

bool Graph::setNodeStringParam(GraphNode* node, const std::string& key, const std::string& value) {
    return owns(node) && node->setStringParam(key, value);
}

bool Graph::setNodeStructParam(GraphNode* node, const BaseStructParam& param) {
    return owns(node) && node->setStructParam(param);
}

void Graph::detach() {
    for (auto& entry : m_nodes) entry.second->detach();
}

}  // namespace Zask
