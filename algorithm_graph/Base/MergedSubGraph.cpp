#include "algorithm_graph/Base/MergedSubGraph.h"

#include "algorithm_graph/Base/MergedGraphNode.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

MergedSubGraph::~MergedSubGraph() {
    for (MergedGraphNode* node : m_nodes) {
        if (node->getSubGraph() == this) node->setSubGraph(nullptr);
    }
}

void MergedSubGraph::addNode(MergedGraphNode* node) {
    LE_ASSERT_RETURN(node);
    if (node->getSubGraph() != nullptr) LE_ASSERT_RETURN(false);
    m_nodes.insert(node);
    node->setSubGraph(this);
}

void MergedSubGraph::removeNode(MergedGraphNode* node) {
    if (!node || node->getSubGraph() != this) return;
    m_nodes.erase(node);
    node->setSubGraph(nullptr);
}

}  // namespace Zask
