#pragma once
// One node of the merged graph: the graph nodes of several graphs that agreed
// to share it, the configuration they agree on, the parameter values they
// give (collected for the algorithm to reconcile) and the algorithm object
// and algorithm node that run it.
//
// Attached graph nodes each hold a counted reference to this node; this node
// lists them by plain pointer in attach order.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class GraphNode;
class MergedGraph;
class MergedSubGraph;
class ZaskAlgorithm;
class ZaskAlgorithmNode;

class MergedGraphNode : public LustrinEngine::RefBase {
public:
    using InputMap = std::unordered_map<int32_t, std::pair<int32_t, MergedGraphNode*>>;
    using OutputMap = std::unordered_map<int32_t, std::vector<std::pair<int32_t, MergedGraphNode*>>>;

    // Takes the graph node's configuration (its own clone of the structured
    // parameter) and shared mode; no sub-graph yet.
    MergedGraphNode(const GraphNode& node, MergedGraph* graph);

    // A node already attached gives an assertion and no change.
    void attachGraphNode(GraphNode* node);
    // A node not attached gives an assertion and no change.
    void detachGraphNode(GraphNode* node);
    const std::vector<GraphNode*>& getGraphNodes() const { return m_graphNodes; }

    // False for a source of another merged graph or an input slot already fed.
    bool addInput(int32_t slot, MergedGraphNode* source, int32_t sourceSlot);
    const InputMap& getInputNodes() const { return m_inputNodes; }
    const OutputMap& getOutputNodes() const { return m_outputNodes; }
    // Forgets every input from and output to the given nodes.
    void dropLinks(const std::unordered_set<const MergedGraphNode*>& gone);

    // Null changes nothing; otherwise the configuration holds a clone.
    void setStructParam(const BaseStructParam* param);
    const BaseStructParam* getStructParam() const { return m_algorithmConfig.structParam.get(); }
    BaseStructParam* getWritableStructParam() { return m_algorithmConfig.structParam.get(); }
    // Empties the three parameter maps and drops the structured parameter;
    // collected values stay.
    void reset();

    AlgorithmType getType() const { return m_algorithmConfig.type; }
    const ZaskAlgorithmConfig& getAlgorithmConfig() const { return m_algorithmConfig; }
    int32_t getSharedMode() const { return sharedMode; }
    bool isEnable() const { return m_algorithmConfig.enable; }
    void enable(bool enabled) { m_algorithmConfig.enable = enabled; }
    void setAlgorithm(const LustrinEngine::SharePtr<ZaskAlgorithm>& algorithm);
    const LustrinEngine::SharePtr<ZaskAlgorithm>& getAlgorithm() const { return m_algorithm; }
    void setAlgorithmNode(const LustrinEngine::SharePtr<ZaskAlgorithmNode>& node);
    const LustrinEngine::SharePtr<ZaskAlgorithmNode>& getAlgorithmNode() const { return m_algorithmNode; }
    MergedSubGraph* getSubGraph() const { return m_subGraph; }
    void setSubGraph(MergedSubGraph* subGraph) { m_subGraph = subGraph; }
    MergedGraph* getGraph() const { return m_graph; }

    // Marks collected values as waiting for mergeParams.
    void needMerge() { m_paramsMerged = false; }
    void collectIntParam(const std::unordered_map<std::string, int64_t>& params);
    void collectFloatParam(const std::unordered_map<std::string, float>& params);
    void collectStringParam(const std::unordered_map<std::string, std::string>& params);
    const std::unordered_map<std::string, std::vector<int64_t>>& getCollectedIntParams() const {
        return m_collectedIntParams;
    }
    const std::unordered_map<std::string, std::vector<float>>& getCollectedFloatParams() const {
        return m_collectedFloatParams;
    }
    const std::unordered_map<std::string, std::vector<std::string>>& getCollectedStringParams() const {
        return m_collectedStringParams;
    }
    bool isParamsMerged() const { return m_paramsMerged; }
    // Lets the algorithm reconcile the collected values into the configuration.
    void mergeParams();

protected:
    ~MergedGraphNode() override;

private:
    bool _addInput(int32_t slot, MergedGraphNode* source, int32_t sourceSlot);
    bool _addOutput(int32_t slot, MergedGraphNode* destination, int32_t destinationSlot);

    InputMap m_inputNodes;
    OutputMap m_outputNodes;
    ZaskAlgorithmConfig m_algorithmConfig;
    int32_t sharedMode = 1;
    MergedGraph* m_graph = nullptr;
    MergedSubGraph* m_subGraph = nullptr;
    LustrinEngine::SharePtr<ZaskAlgorithmNode> m_algorithmNode;
    LustrinEngine::SharePtr<ZaskAlgorithm> m_algorithm;
    std::vector<GraphNode*> m_graphNodes;
    bool m_paramsMerged = true;
    std::unordered_map<std::string, std::vector<int64_t>> m_collectedIntParams;
    std::unordered_map<std::string, std::vector<float>> m_collectedFloatParams;
    std::unordered_map<std::string, std::vector<std::string>> m_collectedStringParams;
};

}  // namespace Zask
