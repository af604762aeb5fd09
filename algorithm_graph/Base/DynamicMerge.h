#pragma once
// The merge policy of the algorithm service: rebuilds the merged graph from
// scratch, sharing one merged node between equal nodes of different graphs,
// and carries algorithm objects and algorithm nodes over to the graph nodes
// that owned them.
//
// Equal means: same type, both in public sub-graphs of one name, both shared,
// no two nodes of one graph, producers reading the same input, compatible
// blit reads, the client's equality (names by default) for other types, and
// equal sources at every input slot both have.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "algorithm_graph/Base/GraphMergePolicy.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"

namespace Zask {

class BaseStructParam;
class GraphNode;
class MergedGraphNode;

// The input source a producer node reads; -1 for other types or without parameter.
int32_t getInputSourceFromParam(AlgorithmType type, const BaseStructParam* param);

class DynamicMerge : public GraphMergePolicy {
public:
    using NodeEqualFunc = bool (*)(void* userData, AlgorithmType type, GraphNode* a, GraphNode* b);
    using NodeMergeFunc = void (*)(void* userData, AlgorithmType type, const std::vector<GraphNode*>& nodes,
                                   MergedGraphNode* mergedNode);
    using VisitedMap = std::unordered_map<GraphNode*, MergedGraphNode*>;

    void setUserData(void* userData) { m_userData = userData; }
    void setNodeEqualFunc(NodeEqualFunc func) { m_nodeEqualFunc = func; }
    void setNodeMergeFunc(NodeMergeFunc func) { m_nodeMergeFunc = func; }

    void merge(MergedGraph* mergedGraph, const std::vector<Graph*>& graphs) override;

    void _matchGlobal(MergedGraph* mergedGraph, GraphNode* node, VisitedMap& visited);
    MergedGraphNode* _findEqual(MergedGraph* mergedGraph, GraphNode* node);
    MergedGraphNode* _createMergedNode(MergedGraph* mergedGraph, GraphNode* node);
    bool _isGlobalEqual(MergedGraphNode* mergedNode, GraphNode* node);
    bool _isLocalEqual(MergedGraphNode* mergedNode, GraphNode* node);
    bool _isNodeEqual(AlgorithmType type, GraphNode* a, GraphNode* b);
    // Enable state, collected parameters and structured parameter from the
    // enabled graph nodes.
    void mergedNodes(MergedGraphNode* mergedNode);

private:
    std::unordered_map<MergedGraphNode*, std::unordered_map<GraphNode*, bool>> m_equalCache;
    NodeEqualFunc m_nodeEqualFunc = nullptr;
    NodeMergeFunc m_nodeMergeFunc = nullptr;
    void* m_userData = nullptr;
    // Pairs whose comparison is under way: met again, they compare unequal,
    // so sources that loop through the merged graph cannot recurse forever.
    std::unordered_map<MergedGraphNode*, std::unordered_set<GraphNode*>> m_comparing;
};

}  // namespace Zask
