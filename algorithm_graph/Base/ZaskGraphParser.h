#pragma once
// Builds a graph from a graph description: parses it, gives the graph its
// blit size and adds the external-texture producers that feed unfed blits.
// A description that fails anywhere, or whose links would close a cycle,
// gives no graph at all.

#include <cstdint>
#include <string>

#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskGraphInfoParser.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class ZaskGraphParser {
public:
    // Smallest blit size a described graph gets.
    static constexpr int32_t kMinBlitWidth = 128;
    static constexpr int32_t kMinBlitHeight = 224;

    // True: every node lands in the public sub-graph "calvorine_defaut_subgraph"
    // shared with the default graph; false: in a private sub-graph named
    // after the graph.
    explicit ZaskGraphParser(bool useDefaultSubGraph) : useDefaultSubGraph(useDefaultSubGraph) {}

    // Null on failure.
    LustrinEngine::SharePtr<Graph> parse(const std::string& name, const std::string& text,
                                         const std::string& resourceDir);

private:
    bool useDefaultSubGraph = false;
    ZaskGraphInfoParser m_infoParser;
};

// The producer "input_<channel>" of the graph, created in the sub-graph when
// absent; its input source is the channel when 0 to 3, else 0.
GraphNode* createExtTextureProducerNode(Graph* graph, SubGraph* subGraph, int32_t channel);

}  // namespace Zask
