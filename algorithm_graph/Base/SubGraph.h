#pragma once
// A named set of nodes of one graph.  Public sub-graphs of equal name in
// different graphs are candidates for sharing nodes in a merge; private ones
// never share.  A node belongs to at most one sub-graph.  The sub-graph does
// not keep its nodes alive.

#include <string>
#include <unordered_set>

#include "foundation/Thread/RefBase.h"

namespace Zask {

class Graph;
class GraphNode;

class SubGraph : public LustrinEngine::RefBase {
public:
    SubGraph(const std::string& name, bool isPublic, Graph* graph);

    const std::string& getName() const { return m_name; }
    bool isPublic() const { return m_isPublic; }
    Graph* getGraph() const { return m_graph; }
    const std::unordered_set<GraphNode*>& getNodes() const { return m_nodes; }

    // Accepts a node of this sub-graph's graph that has no sub-graph yet; a
    // member already in the set changes nothing.
    void addNode(GraphNode* node);
    // Only a member leaves.
    void removeNode(GraphNode* node);

private:
    std::string m_name;
    bool m_isPublic = false;
    Graph* m_graph = nullptr;
    std::unordered_set<GraphNode*> m_nodes;
};

}  // namespace Zask
