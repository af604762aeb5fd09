#pragma once
// A parsed graph description, before a graph is built from it.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithm_graph/Base/GraphCreateInfo.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"

namespace Zask {

struct ZaskNodeInfo : ZaskAlgorithmConfig {};

struct ZaskGraphInfo {
    std::vector<ZaskNodeInfo> nodes;
    std::vector<Link> links;
    std::string name;
    // The default blit size; grown by blit nodes that ask for a larger area.
    int32_t width = 0;
    int32_t height = 0;
};

}  // namespace Zask
