#pragma once
// A sub-graph of the merged graph: the merged nodes made from graph nodes of
// public sub-graphs of one name, or of one private sub-graph of one graph.
// It does not keep its nodes alive; on destruction its remaining members lose
// their sub-graph.

#include <unordered_set>

#include "foundation/Thread/RefBase.h"

namespace Zask {

class MergedGraph;
class MergedGraphNode;

class MergedSubGraph : public LustrinEngine::RefBase {
public:
    MergedSubGraph(bool isPublic, MergedGraph* graph) : m_isPublic(isPublic), m_graph(graph) {}

    bool isPublic() const { return m_isPublic; }
    MergedGraph* getGraph() const { return m_graph; }
    // Accepted only for a node without sub-graph (else an assertion).
    void addNode(MergedGraphNode* node);
    // Only a member leaves.
    void removeNode(MergedGraphNode* node);
    const std::unordered_set<MergedGraphNode*>& getNodes() const { return m_nodes; }

protected:
    ~MergedSubGraph() override;

private:
    bool m_isPublic = false;
    std::unordered_set<MergedGraphNode*> m_nodes;
    MergedGraph* m_graph = nullptr;
};

}  // namespace Zask
