#include "algorithm_graph/Base/MergedGraphNode.h"

#include <algorithm>

#include "algorithm_graph/Base/GraphNode.h"
#include "algorithm_graph/Base/MergedSubGraph.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/internal/SlotLinks.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

MergedGraphNode::MergedGraphNode(const GraphNode& node, MergedGraph* graph)
    : m_algorithmConfig(node.getAlgorithmConfig()), sharedMode(node.getSharedMode()), m_graph(graph) {
    // The merged node owns its parameter; graph nodes change theirs freely.
    if (m_algorithmConfig.structParam) m_algorithmConfig.structParam = m_algorithmConfig.structParam->clone();
}

MergedGraphNode::~MergedGraphNode() {
    if (m_subGraph) m_subGraph->removeNode(this);
}

void MergedGraphNode::attachGraphNode(GraphNode* node) {
    LE_ASSERT_RETURN(node);
    if (std::find(m_graphNodes.begin(), m_graphNodes.end(), node) != m_graphNodes.end()) LE_ASSERT_RETURN(false);
    m_graphNodes.push_back(node);
    node->attachMergedNode(this);
}

void MergedGraphNode::detachGraphNode(GraphNode* node) {
    auto it = std::find(m_graphNodes.begin(), m_graphNodes.end(), node);
    if (it == m_graphNodes.end()) LE_ASSERT_RETURN(false);
    // The graph node's reference may be the last one.
    LustrinEngine::SharePtr<MergedGraphNode> keep(this);
    m_graphNodes.erase(it);
    if (node->getMergedNode() == this) node->attachMergedNode(nullptr);
}

bool MergedGraphNode::addInput(int32_t slot, MergedGraphNode* node, int32_t sourceSlot) {
    LE_ASSERT_RETURN(node, false);
    LE_ASSERT_RETURN(node->getGraph() == getGraph(), false);
    if (!_addInput(slot, node, sourceSlot)) return false;
    return node->_addOutput(sourceSlot, this, slot);
}

bool MergedGraphNode::_addInput(int32_t slot, MergedGraphNode* source, int32_t sourceSlot) {
    return internal::addInputEntry(m_inputNodes, slot, source, sourceSlot);
}

bool MergedGraphNode::_addOutput(int32_t slot, MergedGraphNode* destination, int32_t destinationSlot) {
    return internal::addOutputEntry(m_outputNodes, slot, destination, destinationSlot);
}

void MergedGraphNode::dropLinks(const std::unordered_set<const MergedGraphNode*>& gone) {
    for (auto it = m_inputNodes.begin(); it != m_inputNodes.end();) {
        it = gone.count(it->second.second) ? m_inputNodes.erase(it) : std::next(it);
    }
    for (auto it = m_outputNodes.begin(); it != m_outputNodes.end();) {
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&gone](const std::pair<int32_t, MergedGraphNode*>& entry) {
                                      return gone.count(entry.second) != 0;
                                  }),
                   list.end());
        it = list.empty() ? m_outputNodes.erase(it) : std::next(it);
    }
}

void MergedGraphNode::setStructParam(const BaseStructParam* param) {
    if (!param) return;
    m_algorithmConfig.structParam = param->clone();
}

void MergedGraphNode::reset() {
    m_algorithmConfig.intParams.clear();
    m_algorithmConfig.floatParams.clear();
    m_algorithmConfig.stringParams.clear();
    m_algorithmConfig.structParam.reset();
}

void MergedGraphNode::setAlgorithm(const LustrinEngine::SharePtr<ZaskAlgorithm>& algorithm) {
    m_algorithm = algorithm;
}

void MergedGraphNode::setAlgorithmNode(const LustrinEngine::SharePtr<ZaskAlgorithmNode>& node) {
    m_algorithmNode = node;
}

namespace {

template <class T>
void collect(const std::unordered_map<std::string, T>& params,
             std::unordered_map<std::string, std::vector<T>>& collected) {
    for (const auto& entry : params) collected[entry.first].push_back(entry.second);
}

}  // namespace

void MergedGraphNode::collectIntParam(const std::unordered_map<std::string, int64_t>& params) {
    collect(params, m_collectedIntParams);
}

void MergedGraphNode::collectFloatParam(const std::unordered_map<std::string, float>& params) {
    collect(params, m_collectedFloatParams);
}

void MergedGraphNode::collectStringParam(const std::unordered_map<std::string, std::string>& params) {
    collect(params, m_collectedStringParams);
}

void MergedGraphNode::mergeParams() {
    if (m_paramsMerged) return;
    LE_ASSERT_RETURN(m_algorithm);
    for (const auto& entry : m_collectedIntParams) {
        m_algorithm->mergeIntParam(entry.first, entry.second, m_algorithmConfig.intParams[entry.first]);
    }
    for (const auto& entry : m_collectedFloatParams) {
        m_algorithm->mergeFloatParam(entry.first, entry.second, m_algorithmConfig.floatParams[entry.first]);
    }
    for (const auto& entry : m_collectedStringParams) {
        m_algorithm->mergeStringParam(entry.first, entry.second, m_algorithmConfig.stringParams[entry.first]);
    }
    m_collectedIntParams.clear();
    m_collectedFloatParams.clear();
    m_collectedStringParams.clear();
    m_paramsMerged = true;
}

}  // namespace Zask
