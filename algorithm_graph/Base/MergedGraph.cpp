#include "algorithm_graph/Base/MergedGraph.h"

#include <unordered_set>

#include "algorithm_graph/Base/GraphNode.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

using LustrinEngine::SharePtr;

// Sub-graphs go before the nodes they point at.
MergedGraph::~MergedGraph() { cleanAll(); }

MergedGraphNode* MergedGraph::createNode(const GraphNode& node) {
    SharePtr<MergedGraphNode> merged(new MergedGraphNode(node, this));
    m_nodes.push_back(merged);
    return merged.get();
}

MergedSubGraph* MergedGraph::createPublicSubGraph(const std::string& name) {
    SharePtr<MergedSubGraph>& slot = m_publicSubGraphs[name];
    if (!slot) slot = SharePtr<MergedSubGraph>(new MergedSubGraph(true, this));
    return slot.get();
}

MergedSubGraph* MergedGraph::createPrivateSubGraph(const std::string& graphName, const std::string& name) {
    SharePtr<MergedSubGraph>& slot = m_privateSubGraphs[graphName][name];
    if (!slot) slot = SharePtr<MergedSubGraph>(new MergedSubGraph(false, this));
    return slot.get();
}

MergedSubGraph* MergedGraph::getPublicSubGraph(const std::string& name) const {
    auto it = m_publicSubGraphs.find(name);
    return it == m_publicSubGraphs.end() ? nullptr : it->second.get();
}

MergedSubGraph* MergedGraph::getPrivateSubGraph(const std::string& graphName, const std::string& name) {
    SubGraphMap& map = m_privateSubGraphs[graphName];
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

void MergedGraph::cleanAll() {
    m_publicSubGraphs.clear();
    m_privateSubGraphs.clear();
    m_nodes.clear();
}

void MergedGraph::cleanUnused() {
    std::vector<SharePtr<MergedGraphNode>> kept;
    kept.reserve(m_nodes.size());
    std::unordered_set<const MergedGraphNode*> dropped, all;
    for (SharePtr<MergedGraphNode>& node : m_nodes) {
        all.insert(node.get());
        LE_ASSERT(this == node->getGraph());
        LE_ASSERT(node->getSubGraph());
        if (node->getGraphNodes().empty()) {
            if (MergedSubGraph* subGraph = node->getSubGraph()) subGraph->removeNode(node.get());
            dropped.insert(node.get());
        } else {
            kept.push_back(node);
        }
    }
    // Links go with the node: a kept node must not read from (or feed) one
    // that is gone, and a dropped node someone still holds links to nothing.
    if (!dropped.empty()) {
        for (SharePtr<MergedGraphNode>& node : m_nodes) node->dropLinks(node->getGraphNodes().empty() ? all : dropped);
    }
    m_nodes.swap(kept);
    for (auto it = m_publicSubGraphs.begin(); it != m_publicSubGraphs.end();) {
        it = it->second->getNodes().empty() ? m_publicSubGraphs.erase(it) : std::next(it);
    }
    for (auto& graph : m_privateSubGraphs) {
        SubGraphMap& map = graph.second;
        for (auto it = map.begin(); it != map.end();) {
            it = it->second->getNodes().empty() ? map.erase(it) : std::next(it);
        }
    }
}

}  // namespace Zask
