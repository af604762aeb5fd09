#pragma once
// The one graph that is executed: every client graph folded together, with
// equal nodes of different graphs sharing one merged node.  Rebuilt from
// scratch by every merge; only algorithm objects and algorithm nodes carry
// over.  The node list is in creation order, the order of preparation.

#include <string>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Base/MergedGraphNode.h"
#include "algorithm_graph/Base/MergedSubGraph.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class GraphNode;

class MergedGraph : public LustrinEngine::RefBase {
public:
    using SubGraphMap = std::unordered_map<std::string, LustrinEngine::SharePtr<MergedSubGraph>>;

    // A new merged node made from the graph node, appended to the list.
    MergedGraphNode* createNode(const GraphNode& node);
    const std::vector<LustrinEngine::SharePtr<MergedGraphNode>>& getNodes() const { return m_nodes; }

    // Created when absent.
    MergedSubGraph* createPublicSubGraph(const std::string& name);
    MergedSubGraph* createPrivateSubGraph(const std::string& graphName, const std::string& name);
    MergedSubGraph* getPublicSubGraph(const std::string& name) const;
    // A lookup for a graph without sub-graphs leaves an empty entry for it.
    MergedSubGraph* getPrivateSubGraph(const std::string& graphName, const std::string& name);
    const SubGraphMap& getPublicGraphs() const { return m_publicSubGraphs; }
    const std::unordered_map<std::string, SubGraphMap>& getPrivateSubGraphs() const { return m_privateSubGraphs; }

    // Forgets every sub-graph and node.
    void cleanAll();
    // Drops merged nodes without graph nodes, then empty sub-graphs.
    void cleanUnused();

protected:
    ~MergedGraph() override;

private:
    SubGraphMap m_publicSubGraphs;
    std::unordered_map<std::string, SubGraphMap> m_privateSubGraphs;
    std::vector<LustrinEngine::SharePtr<MergedGraphNode>> m_nodes;
};

}  // namespace Zask
