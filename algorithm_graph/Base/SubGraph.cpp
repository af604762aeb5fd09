#include "algorithm_graph/Base/SubGraph.h"

#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/GraphNode.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

SubGraph::SubGraph(const std::string& name, bool isPublic, Graph* graph)
    : m_name(name), m_isPublic(isPublic), m_graph(graph) {
    // A sub-graph without a graph stays empty.
    [graph] { LE_ASSERT_RETURN(graph); }();
}

void SubGraph::addNode(GraphNode* node) {
    if (!node || !m_graph) return;
    if (m_nodes.count(node)) return;
    if (node->getGraph() != m_graph || node->getSubGraph() != nullptr) LE_ASSERT_RETURN(false);
    m_nodes.insert(node);
    node->m_subGraph = this;
}

void SubGraph::removeNode(GraphNode* node) {
    if (!node || node->getSubGraph() != this) return;
    m_nodes.erase(node);
    node->m_subGraph = nullptr;
}

}  // namespace Zask
