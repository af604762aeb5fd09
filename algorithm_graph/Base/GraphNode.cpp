#include "algorithm_graph/Base/GraphNode.h"

#include <algorithm>
#include <unordered_set>

#include "algorithm_graph/Base/MergedGraphNode.h"
#include "algorithm_graph/Base/internal/SlotLinks.h"

namespace Zask {

GraphNode::GraphNode(const GraphNodeCreateInfo& info, Graph* graph)
    : m_algorithmConfig(info), sharedMode(info.sharedMode), m_graph(graph) {}

GraphNode::~GraphNode() { detach(); }

MergedGraphNode* GraphNode::getMergedNode() const { return m_mergedNode.get(); }

namespace {

template <class Map, class Value>
bool storeIfChanged(Map& map, const std::string& key, const Value& value) {
    auto it = map.find(key);
    if (it != map.end() && it->second == value) return false;
    map[key] = value;
    return true;
}

}  // namespace

bool GraphNode::setIntParam(const std::string& key, int64_t value) {
    return storeIfChanged(m_algorithmConfig.intParams, key, value);
}

bool GraphNode::setFloatParam(const std::string& key, float value) {
    return storeIfChanged(m_algorithmConfig.floatParams, key, value);
}

bool GraphNode::setStringParam(const std::string& key, const std::string& value) {
    return storeIfChanged(m_algorithmConfig.stringParams, key, value);
}

bool GraphNode::setStructParam(const BaseStructParam& param) {
    if (m_algorithmConfig.structParam) {
        m_algorithmConfig.structParam->copy(param);
    } else {
        m_algorithmConfig.structParam = param.clone();
    }
    return true;
}

bool GraphNode::enable(bool enabled) {
    if (m_algorithmConfig.enable == enabled) return false;
    m_algorithmConfig.enable = enabled;
    return true;
}

bool GraphNode::feeds(const GraphNode* target) const {
    std::vector<const GraphNode*> pending{this};
    std::unordered_set<const GraphNode*> seen{this};
    while (!pending.empty()) {
        const GraphNode* node = pending.back();
        pending.pop_back();
        if (node == target) return true;
        for (const auto& slot : node->m_outputNodes) {
            for (const auto& entry : slot.second) {
                if (seen.insert(entry.second).second) pending.push_back(entry.second);
            }
        }
    }
    return false;
}

bool GraphNode::addOutput(int32_t fromSlot, GraphNode* to, int32_t toSlot) {
    if (!to) return false;
    // The executor and the merge walk sources recursively: a cycle would never end.
    if (to->feeds(this)) return false;
    if (!to->_addInput(toSlot, this, fromSlot)) return false;
    if (!_addOutput(fromSlot, to, toSlot)) {
        // Both ends always agree: undo the input taken above.
        to->_removeInput(toSlot, this, fromSlot);
        return false;
    }
    return true;
}

bool GraphNode::_addInput(int32_t slot, GraphNode* source, int32_t sourceSlot) {
    return internal::addInputEntry(m_inputNodes, slot, source, sourceSlot);
}

bool GraphNode::_addOutput(int32_t slot, GraphNode* destination, int32_t destinationSlot) {
    return internal::addOutputEntry(m_outputNodes, slot, destination, destinationSlot);
}

bool GraphNode::removeOutput(int32_t fromSlot, GraphNode* to, int32_t toSlot) {
    if (!to || !_removeOutput(fromSlot, to, toSlot)) return false;
    return to->_removeInput(toSlot, this, fromSlot);
}

bool GraphNode::_removeOutput(int32_t slot, GraphNode* destination, int32_t destinationSlot) {
    auto it = m_outputNodes.find(slot);
    if (it == m_outputNodes.end()) return false;
    auto& list = it->second;
    auto entry = std::find(list.begin(), list.end(), std::make_pair(destinationSlot, destination));
    if (entry == list.end()) return false;
    list.erase(entry);
    if (list.empty()) m_outputNodes.erase(it);
    return true;
}

bool GraphNode::_removeInput(int32_t slot, GraphNode* source, int32_t sourceSlot) {
    auto it = m_inputNodes.find(slot);
    if (it == m_inputNodes.end() || it->second != std::make_pair(sourceSlot, source)) return false;
    m_inputNodes.erase(it);
    return true;
}

void GraphNode::attachMergedNode(MergedGraphNode* node) { m_mergedNode = node; }

void GraphNode::detach() {
    if (!m_mergedNode) return;
    // The merged node may hold its last reference through this node.
    LustrinEngine::SharePtr<MergedGraphNode> merged = m_mergedNode;
    merged->detachGraphNode(this);
    m_mergedNode = nullptr;
}

}  // namespace Zask
