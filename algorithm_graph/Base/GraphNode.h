#pragma once
// One node of an algorithm graph: its configuration, shared mode and the
// links of its slots.
//
// Every link is stored at both ends: (d, destination) in output slot s of the
// source always goes with (s, source) in input slot d of the destination.  An
// input slot has one source; an output slot may feed many inputs.  Links that
// would close a cycle are refused, so walking sources always ends.  The node
// is owned by its graph; the only counted reference it holds is the one to
// its merged node.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "algorithm_graph/Base/GraphCreateInfo.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class Graph;
class SubGraph;
class MergedGraphNode;

class GraphNode : public LustrinEngine::RefBase {
public:
    // Input slot -> (source output slot, source node).
    using InputMap = std::unordered_map<int32_t, std::pair<int32_t, GraphNode*>>;
    // Output slot -> (destination input slot, destination node), in link order.
    using OutputMap = std::unordered_map<int32_t, std::vector<std::pair<int32_t, GraphNode*>>>;

    GraphNode(const GraphNodeCreateInfo& info, Graph* graph);

    const std::string& getName() const { return m_algorithmConfig.name; }
    AlgorithmType getType() const { return m_algorithmConfig.type; }
    bool isEnable() const { return m_algorithmConfig.enable; }
    int32_t getSharedMode() const { return sharedMode; }
    const ZaskAlgorithmConfig& getAlgorithmConfig() const { return m_algorithmConfig; }
    const std::unordered_map<std::string, int64_t>& getIntParams() const { return m_algorithmConfig.intParams; }
    const std::unordered_map<std::string, float>& getFloatParams() const { return m_algorithmConfig.floatParams; }
    const std::unordered_map<std::string, std::string>& getStringParams() const {
        return m_algorithmConfig.stringParams;
    }
    const BaseStructParam* getStructParam() const { return m_algorithmConfig.structParam.get(); }
    BaseStructParam* getWritableStructParam() { return m_algorithmConfig.structParam.get(); }
    Graph* getGraph() const { return m_graph; }
    SubGraph* getSubGraph() const { return m_subGraph; }
    const InputMap& getInputNodes() const { return m_inputNodes; }
    const OutputMap& getOutputNodes() const { return m_outputNodes; }
    MergedGraphNode* getMergedNode() const;

    // Each answers whether it changed something: an equal value (exact float
    // comparison) stored under the key already gives false.
    bool setIntParam(const std::string& key, int64_t value);
    bool setFloatParam(const std::string& key, float value);
    bool setStringParam(const std::string& key, const std::string& value);
    // An existing structured parameter takes the payload and keeps its identity;
    // otherwise the node stores a clone.  Always true.
    bool setStructParam(const BaseStructParam& param);
    // True only when the flag changed.
    bool enable(bool enabled);

    // False, with nothing changed, when the destination's input slot is fed,
    // the entry is already listed or the link would close a cycle.
    bool addOutput(int32_t fromSlot, GraphNode* to, int32_t toSlot);
    // False when the link does not exist.
    bool removeOutput(int32_t fromSlot, GraphNode* to, int32_t toSlot);

    void attachMergedNode(MergedGraphNode* node);
    // Leaves the merged node, when attached.
    void detach();

protected:
    ~GraphNode() override;

private:
    friend class Graph;
    friend class SubGraph;

    bool _addInput(int32_t slot, GraphNode* source, int32_t sourceSlot);
    bool _addOutput(int32_t slot, GraphNode* destination, int32_t destinationSlot);
    bool _removeOutput(int32_t slot, GraphNode* destination, int32_t destinationSlot);
    bool _removeInput(int32_t slot, GraphNode* source, int32_t sourceSlot);
    // True when `target` is this node or one of the nodes this node feeds.
    bool feeds(const GraphNode* target) const;

    InputMap m_inputNodes;
    OutputMap m_outputNodes;
    ZaskAlgorithmConfig m_algorithmConfig;
    int32_t sharedMode = 1;
    Graph* m_graph = nullptr;
    SubGraph* m_subGraph = nullptr;
    LustrinEngine::SharePtr<MergedGraphNode> m_mergedNode;
};

}  // namespace Zask
