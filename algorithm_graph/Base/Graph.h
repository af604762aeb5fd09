#pragma once
// An algorithm graph: which algorithms one client wants run on a frame and how
// their outputs feed each other.  A graph runs nothing; the graphs of all
// clients are merged and only the merged graph is executed.
//
// The graph owns its nodes and sub-graphs; it has no lock and is used on the
// frame thread.  Operations that change a node first check that it belongs to
// this graph.  Failed checks log an assertion line and return the failure value.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "algorithm_graph/Base/GraphCreateInfo.h"
#include "algorithm_graph/Base/GraphNode.h"
#include "algorithm_graph/Base/SubGraph.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class Graph : public LustrinEngine::RefBase {
public:
    using NodeMap = std::unordered_map<std::string, LustrinEngine::SharePtr<GraphNode>>;
    using SubGraphMap = std::unordered_map<std::string, LustrinEngine::SharePtr<SubGraph>>;

    // Nodes, then sub-graphs, then the links whose two nodes exist.
    static LustrinEngine::SharePtr<Graph> createGraph(const GraphCreateInfo& info);

    explicit Graph(const std::string& name);

    // Null when the name is already used.
    GraphNode* createNode(const GraphNodeCreateInfo& info);
    // Null for a null sub-graph or a used name.
    GraphNode* createNode(const GraphNodeCreateInfo& info, SubGraph* subGraph);
    // Null when the name is already used by a sub-graph of the same kind.
    SubGraph* createSubGraph(const SubGraphCreateInfo& info);

    GraphNode* getNode(const std::string& name) const;
    // The public sub-graph of that name, else the private one.
    SubGraph* getSubGraph(const std::string& name) const;
    const NodeMap& getNodes() const { return m_nodes; }
    const SubGraphMap& getPublicSubGraphs() const { return m_publicSubGraphs; }
    const SubGraphMap& getPrivateSubGraphs() const { return m_privateSubGraphs; }
    const std::string& getName() const { return m_name; }

    bool linkNode(GraphNode* from, int32_t fromIndex, GraphNode* to, int32_t toIndex);
    bool linkNode(GraphNode* from, GraphNode* to) { return linkNode(from, 0, to, 0); }
    bool unlinkNode(GraphNode* from, int32_t fromIndex, GraphNode* to, int32_t toIndex);
    // Removes the node with its links at both ends; nothing for an unknown name.
    void removeNode(const std::string& name);

    bool enableNode(GraphNode* node, bool enabled);
    bool enableNode(const std::string& name, bool enabled);
    bool setNodeIntParam(GraphNode* node, const std::string& key, int64_t value);
    bool setNodeIntParam(const std::string& name, const std::string& key, int64_t value);
    bool setNodeFloatParam(GraphNode* node, const std::string& key, float value);
    bool setNodeFloatParam(const std::string& name, const std::string& key, float value);
    bool setNodeStringParam(GraphNode* node, const std::string& key, const std::string& value);
    bool setNodeStructParam(GraphNode* node, const BaseStructParam& param);

    void setBlitWidth(int32_t width) { m_blitWidth = width; }
    void setBlitHeight(int32_t height) { m_blitHeight = height; }
    int32_t getBlitWidth() const { return m_blitWidth; }
    int32_t getBlitHeight() const { return m_blitHeight; }

    // Every node leaves its merged node.
    void detach();

protected:
    ~Graph() override;

private:
    bool owns(const GraphNode* node) const { return node && node->getGraph() == this; }

    std::string m_name;
    int32_t m_blitWidth = 0;
    int32_t m_blitHeight = 0;
    SubGraphMap m_publicSubGraphs;
    SubGraphMap m_privateSubGraphs;
    NodeMap m_nodes;
};

}  // namespace Zask
