#include "algorithm_graph/Base/DynamicMerge.h"

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/MergedGraph.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

using LustrinEngine::SharePtr;
using PixelReadParams = ZaskAlgorithmTextureBlitter::PixelReadParams;

namespace {

int64_t outputArea(const PixelReadParams& params) {
    return static_cast<int64_t>(params.dstWidth) * params.dstHeight;
}

// Whether a blit read of the node can be served by the one of the attached
// node: size mode 0 asks for at least its size, 1 for exactly its size.
bool blitSizesCompatible(const PixelReadParams& attached, const PixelReadParams& node) {
    const int64_t a = outputArea(attached);
    const int64_t g = outputArea(node);
    if (attached.sizeMode == 0 && node.sizeMode == 0) return true;
    if (attached.sizeMode == 0 && node.sizeMode == 1) return g >= a;
    if (attached.sizeMode == 1 && node.sizeMode == 0) return g <= a;
    if (attached.sizeMode == 1 && node.sizeMode == 1) return g == a;
    return false;
}

bool isFrameProducer(AlgorithmType type) {
    return type == RAW_IMAGE_PRODUCER || type == EXT_TEXTURE_PRODUCER;
}

template <class Graphs, class Func>
void forEachNode(const Graphs& graphs, Func func) {
    for (Graph* graph : graphs) {
        if (!graph) continue;
        for (const auto& entry : graph->getNodes()) func(entry.second.get());
    }
}

// Grows the merged blit read so that it serves the node's read too.  The
// assertions only log: the merged read stays as it is.
void mergeBlitSize(PixelReadParams& merged, const PixelReadParams& node) {
    const int64_t mergedNodeOutputSize = outputArea(merged);
    const int64_t graphNodeOutputSize = outputArea(node);
    if (merged.sizeMode == 0 && node.sizeMode == 0) {
        if (graphNodeOutputSize > mergedNodeOutputSize) {
            merged.dstWidth = node.dstWidth;
            merged.dstHeight = node.dstHeight;
        }
    } else if (merged.sizeMode == 0 && node.sizeMode == 1) {
        LE_ASSERT_RETURN(mergedNodeOutputSize <= graphNodeOutputSize);
        merged.dstWidth = node.dstWidth;
        merged.dstHeight = node.dstHeight;
        merged.sizeMode = 1;
    } else if (merged.sizeMode == 1 && node.sizeMode == 1) {
        LE_ASSERT_RETURN(mergedNodeOutputSize == graphNodeOutputSize);
    } else if (merged.sizeMode == 1 && node.sizeMode == 0) {
        LE_ASSERT_RETURN(mergedNodeOutputSize >= graphNodeOutputSize);
    }
}

// The first enabled blit gives the merged read; later ones may grow it.
void mergeBlitNode(MergedGraphNode* mergedNode, const GraphNode* node) {
    const auto* read = dynamic_cast<const PixelReadParams*>(node->getStructParam());
    if (!read) LE_ASSERT_RETURN(false);
    auto* merged = dynamic_cast<PixelReadParams*>(mergedNode->getWritableStructParam());
    if (!merged) {
        mergedNode->setStructParam(read);
        return;
    }
    mergeBlitSize(*merged, *read);
}

}  // namespace

int32_t getInputSourceFromParam(AlgorithmType type, const BaseStructParam* param) {
    if (!isFrameProducer(type)) return -1;
    const auto* input = dynamic_cast<const AlgorithmInputInfo*>(param);
    return input ? input->inputSource : -1;
}

void DynamicMerge::merge(MergedGraph* mergedGraph, const std::vector<Graph*>& graphs) {
    LE_ASSERT_RETURN(mergedGraph);
    m_equalCache.clear();
    m_comparing.clear();

    // Harvest: what ran the previous merged graph survives the rebuild.
    std::unordered_map<GraphNode*, SharePtr<ZaskAlgorithm>> algorithms;
    std::unordered_map<GraphNode*, SharePtr<ZaskAlgorithmNode>> algorithmNodes;
    forEachNode(graphs, [&](GraphNode* node) {
        if (MergedGraphNode* merged = node->getMergedNode()) {
            const SharePtr<ZaskAlgorithm>& algorithm = merged->getAlgorithm();
            if (algorithm && !algorithm->isDestroyed()) algorithms.emplace(node, algorithm);
            if (merged->getAlgorithmNode()) algorithmNodes.emplace(node, merged->getAlgorithmNode());
        }
        node->detach();
    });

    mergedGraph->cleanAll();

    VisitedMap visited;
    forEachNode(graphs, [&](GraphNode* node) { _matchGlobal(mergedGraph, node, visited); });

    // Restore: an object goes back to the merged node of the graph node that
    // owned it, when the types still agree.
    forEachNode(graphs, [&](GraphNode* node) {
        MergedGraphNode* merged = node->getMergedNode();
        if (!merged) return;
        auto algorithm = algorithms.find(node);
        if (algorithm != algorithms.end() && algorithm->second->getType() == node->getType()) {
            merged->setAlgorithm(algorithm->second);
            algorithms.erase(algorithm);
        }
        auto algorithmNode = algorithmNodes.find(node);
        if (algorithmNode != algorithmNodes.end() && algorithmNode->second->getAlgorithmType() == node->getType()) {
            merged->setAlgorithmNode(algorithmNode->second);
            algorithmNodes.erase(algorithmNode);
        }
    });

    mergedGraph->cleanUnused();
    const std::vector<SharePtr<MergedGraphNode>> nodes = mergedGraph->getNodes();
    for (const auto& node : nodes) mergedNodes(node.get());
    m_equalCache.clear();
}

void DynamicMerge::_matchGlobal(MergedGraph* mergedGraph, GraphNode* node, VisitedMap& visited) {
    if (visited.count(node)) return;
    if (node->getMergedNode()) node->detach();
    MergedGraphNode* merged = _findEqual(mergedGraph, node);
    if (!merged) merged = _createMergedNode(mergedGraph, node);
    merged->reset();
    merged->attachGraphNode(node);
    visited[node] = merged;
    const GraphNode::InputMap inputs = node->getInputNodes();
    for (const auto& input : inputs) {
        GraphNode* source = input.second.second;
        _matchGlobal(mergedGraph, source, visited);
        // An input slot the merged node already has (from an earlier graph) stays.
        if (MergedGraphNode* sourceMerged = source->getMergedNode()) {
            merged->addInput(input.first, sourceMerged, input.second.first);
        }
    }
}

MergedGraphNode* DynamicMerge::_findEqual(MergedGraph* mergedGraph, GraphNode* node) {
    for (const auto& merged : mergedGraph->getNodes()) {
        if (_isGlobalEqual(merged.get(), node)) return merged.get();
    }
    return nullptr;
}

MergedGraphNode* DynamicMerge::_createMergedNode(MergedGraph* mergedGraph, GraphNode* node) {
    MergedGraphNode* merged = mergedGraph->createNode(*node);
    SubGraph* subGraph = node->getSubGraph();
    if (!subGraph) LE_ASSERT_RETURN(false, merged);
    MergedSubGraph* mergedSubGraph =
        subGraph->isPublic() ? mergedGraph->createPublicSubGraph(subGraph->getName())
                             : mergedGraph->createPrivateSubGraph(node->getGraph()->getName(), subGraph->getName());
    mergedSubGraph->addNode(merged);
    return merged;
}

bool DynamicMerge::_isGlobalEqual(MergedGraphNode* mergedNode, GraphNode* node) {
    auto& cached = m_equalCache[mergedNode];
    auto hit = cached.find(node);
    if (hit != cached.end()) return hit->second;
    auto& comparing = m_comparing[mergedNode];
    if (!comparing.insert(node).second) return false;

    bool equal = _isLocalEqual(mergedNode, node);
    if (equal) {
        const MergedGraphNode::InputMap& mergedInputs = mergedNode->getInputNodes();
        for (const auto& input : node->getInputNodes()) {
            auto mergedInput = mergedInputs.find(input.first);
            // A slot the merged node does not have is accepted; source slots are not compared.
            if (mergedInput == mergedInputs.end()) continue;
            if (!_isGlobalEqual(mergedInput->second.second, input.second.second)) {
                equal = false;
                break;
            }
        }
    }
    m_comparing[mergedNode].erase(node);
    m_equalCache[mergedNode][node] = equal;
    return equal;
}

bool DynamicMerge::_isLocalEqual(MergedGraphNode* mergedNode, GraphNode* node) {
    MergedSubGraph* mergedSubGraph = mergedNode->getSubGraph();
    SubGraph* subGraph = node->getSubGraph();
    LE_ASSERT_RETURN(mergedSubGraph, false);
    LE_ASSERT_RETURN(subGraph, false);
    if (!subGraph->isPublic()) return false;
    const AlgorithmType type = node->getType();
    if (mergedNode->getType() != type) return false;
    if (mergedNode->getSharedMode() == 0 || node->getSharedMode() == 0) return false;

    for (GraphNode* attachedGraphNode : mergedNode->getGraphNodes()) {
        // Two nodes of one graph never share.
        if (attachedGraphNode->getGraph() == node->getGraph()) return false;
        if (!attachedGraphNode->getSubGraph()) return false;
        LE_ASSERT_RETURN(attachedGraphNode->getSubGraph()->isPublic(), false);
        if (attachedGraphNode->getSubGraph()->getName() != subGraph->getName()) return false;
        if (isFrameProducer(type)) {
            if (attachedGraphNode->getSharedMode() != 1 || node->getSharedMode() != 1) return false;
            if (getInputSourceFromParam(type, attachedGraphNode->getStructParam()) !=
                getInputSourceFromParam(type, node->getStructParam())) {
                return false;
            }
        } else if (type == TEXTURE_BLIT) {
            if (attachedGraphNode->getSharedMode() != 1 || node->getSharedMode() != 1) return false;
            const auto* attached = dynamic_cast<const PixelReadParams*>(attachedGraphNode->getStructParam());
            const auto* own = dynamic_cast<const PixelReadParams*>(node->getStructParam());
            if (!attached || !own) LE_ASSERT_RETURN(false, false);
            if (attached->flipMode != own->flipMode || attached->rotation != own->rotation) return false;
            if (!blitSizesCompatible(*attached, *own)) return false;
        } else if (!_isNodeEqual(type, attachedGraphNode, node)) {
            return false;
        }
    }
    return true;
}

bool DynamicMerge::_isNodeEqual(AlgorithmType type, GraphNode* a, GraphNode* b) {
    if (m_nodeEqualFunc) return m_nodeEqualFunc(m_userData, type, a, b);
    return a->getName() == b->getName();
}

void DynamicMerge::mergedNodes(MergedGraphNode* mergedNode) {
    const AlgorithmType type = mergedNode->getType();
    mergedNode->reset();
    const std::vector<GraphNode*> graphNodes = mergedNode->getGraphNodes();
    bool enabled = false;
    for (GraphNode* node : graphNodes) enabled = enabled || node->isEnable();
    mergedNode->enable(enabled);

    if (m_nodeMergeFunc) {
        m_nodeMergeFunc(m_userData, type, graphNodes, mergedNode);
    } else {
        const bool producerOrBlit = type == RAW_IMAGE_PRODUCER || type == EXT_TEXTURE_PRODUCER ||
                                    type == ARRAY_BUFFER_PRODUCER || type == TEXTURE_BLIT;
        for (GraphNode* node : graphNodes) {
            if (!node->isEnable()) continue;
            mergedNode->needMerge();
            mergedNode->collectIntParam(node->getIntParams());
            mergedNode->collectFloatParam(node->getFloatParams());
            mergedNode->collectStringParam(node->getStringParams());
            // The last enabled node with a structured parameter decides.
            if (!producerOrBlit && node->getStructParam()) {
                if (BaseStructParam* own = mergedNode->getWritableStructParam()) {
                    own->copy(*node->getStructParam());
                } else {
                    mergedNode->setStructParam(node->getStructParam());
                }
            }
        }
    }

    for (GraphNode* node : graphNodes) {
        if (!node->isEnable()) continue;
        if (type == RAW_IMAGE_PRODUCER || type == EXT_TEXTURE_PRODUCER || type == ARRAY_BUFFER_PRODUCER ||
            type == AUDIO_PRODUCER) {
            // The first enabled producer with a parameter decides.
            if (!mergedNode->getStructParam()) mergedNode->setStructParam(node->getStructParam());
        } else if (type == TEXTURE_BLIT) {
            mergeBlitNode(mergedNode, node);
        }
    }
}

}  // namespace Zask
