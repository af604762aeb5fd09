#include "algorithm_graph/Base/ZaskGraphParser.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

using LustrinEngine::SharePtr;

namespace {

const char* const kDefaultSubGraphName = "calvorine_defaut_subgraph";

// True when the links that the graph would accept close a cycle.  Mirrors
// linkNode's rules: both nodes must exist, and an input slot takes one source.
bool linksCloseCycle(const ZaskGraphInfo& info) {
    std::unordered_set<std::string> names;
    for (const ZaskNodeInfo& node : info.nodes) names.insert(node.name);
    std::set<std::pair<std::string, int32_t>> fedInputs;
    std::unordered_map<std::string, std::vector<std::string>> edges;
    for (const Link& link : info.links) {
        if (!names.count(link.fromNode) || !names.count(link.toNode)) continue;
        if (!fedInputs.insert({link.toNode, link.toIndex}).second) continue;
        edges[link.fromNode].push_back(link.toNode);
    }
    // Depth-first search with an explicit stack; state 1 on the path, 2 done.
    std::unordered_map<std::string, int> state;
    for (const std::string& start : names) {
        if (state[start] != 0) continue;
        std::vector<std::pair<std::string, size_t>> stack{{start, 0}};
        state[start] = 1;
        while (!stack.empty()) {
            auto& top = stack.back();
            const std::vector<std::string>& next = edges[top.first];
            if (top.second == next.size()) {
                state[top.first] = 2;
                stack.pop_back();
                continue;
            }
            const std::string& to = next[top.second++];
            if (state[to] == 1) return true;
            if (state[to] == 0) {
                state[to] = 1;
                stack.push_back({to, 0});
            }
        }
    }
    return false;
}

bool fedByExtTextureProducer(const GraphNode& node) {
    for (const auto& input : node.getInputNodes()) {
        if (input.second.second->getType() == EXT_TEXTURE_PRODUCER) return true;
    }
    return false;
}

}  // namespace

GraphNode* createExtTextureProducerNode(Graph* graph, SubGraph* subGraph, int32_t channel) {
    LE_ASSERT_RETURN(graph, nullptr);
    const std::string name = "input_" + std::to_string(channel);
    if (GraphNode* existing = graph->getNode(name)) return existing;
    GraphNodeCreateInfo info;
    info.name = name;
    info.enable = true;
    info.type = EXT_TEXTURE_PRODUCER;
    info.sharedMode = 1;
    GraphNode* node = graph->createNode(info, subGraph);
    if (!node) return nullptr;
    AlgorithmInputInfo input;
    input.inputType = 0;
    input.inputSource = (channel >= 0 && channel <= 3) ? channel : 0;
    node->setStructParam(input);
    return node;
}

SharePtr<Graph> ZaskGraphParser::parse(const std::string& name, const std::string& text,
                                       const std::string& resourceDir) {
    if (text.empty()) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "ZaskGraphParser: invalid empty config\n");
        return nullptr;
    }
    GraphCreateInfo createInfo;
    createInfo.name = name;
    SharePtr<Graph> graph = Graph::createGraph(createInfo);
    SubGraphCreateInfo subGraphInfo;
    subGraphInfo.isPublic = useDefaultSubGraph;
    subGraphInfo.name = useDefaultSubGraph ? kDefaultSubGraphName : name;
    SubGraph* subGraph = graph->createSubGraph(subGraphInfo);

    ZaskGraphInfo info;
    // A description whose links would close a cycle is refused as a whole:
    // its graph would make the executor and the merge recurse without end.
    if (!m_infoParser.load(text, info, resourceDir) || linksCloseCycle(info)) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "ZaskGraphParser: parse config file: %s failed\n", name.c_str());
        return nullptr;
    }

    graph->setBlitWidth(std::max(info.width, kMinBlitWidth));
    graph->setBlitHeight(std::max(info.height, kMinBlitHeight));

    for (const ZaskNodeInfo& node : info.nodes) {
        GraphNodeCreateInfo nodeInfo;
        static_cast<ZaskAlgorithmConfig&>(nodeInfo) = node;
        nodeInfo.sharedMode = 1;
        graph->createNode(nodeInfo, subGraph);
    }
    for (const Link& link : info.links) {
        GraphNode* from = graph->getNode(link.fromNode);
        GraphNode* to = graph->getNode(link.toNode);
        if (from && to) graph->linkNode(from, link.fromIndex, to, link.toIndex);
    }

    std::vector<GraphNode*> unfedBlits;
    for (const auto& entry : graph->getNodes()) {
        GraphNode* node = entry.second.get();
        if (node->getType() == TEXTURE_BLIT && !fedByExtTextureProducer(*node)) unfedBlits.push_back(node);
    }
    for (GraphNode* blit : unfedBlits) {
        auto channelParam = blit->getIntParams().find("input_channel");
        const int32_t channel =
            channelParam == blit->getIntParams().end() ? 0 : static_cast<int32_t>(channelParam->second);
        GraphNode* producer = createExtTextureProducerNode(graph.get(), subGraph, channel);
        if (producer) graph->linkNode(producer, 0, blit, 0);
    }
    return graph;
}

}  // namespace Zask
