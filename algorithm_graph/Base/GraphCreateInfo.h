#pragma once
// The records from which graphs, nodes, sub-graphs and links are created.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"

namespace Zask {

// Shared mode 0 keeps a node out of every merge with nodes of other graphs;
// producers and texture blits share only when both sides have exactly 1,
// other types when both are non-zero.
struct GraphNodeCreateInfo : ZaskAlgorithmConfig {
    int32_t sharedMode = 1;
};

struct SubGraphCreateInfo {
    std::string name;
    bool isPublic = false;
    std::vector<std::string> nodeNames;
};

struct Link {
    std::string fromNode;
    int32_t fromIndex = 0;
    std::string toNode;
    int32_t toIndex = 0;
};

struct GraphCreateInfo {
    std::string name;
    std::vector<GraphNodeCreateInfo> nodes;
    std::vector<SubGraphCreateInfo> subGraphs;
    std::vector<Link> links;
};

}  // namespace Zask
