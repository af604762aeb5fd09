#pragma once
// One node's configuration, from the graph description or an adapter down to
// the running algorithm.  Copying shares the structured parameter (the
// pointer is copied, not the object).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/Base/ZaskStructParam.h"

namespace Zask {

struct ZaskAlgorithmConfig {
    std::string name;
    bool enable = true;
    AlgorithmType type = INVALID;
    // Output slots the node produces; empty means every output slot.
    std::unordered_set<uint32_t> enabledOutputs;
    std::unordered_map<std::string, int64_t> intParams;
    std::unordered_map<std::string, float> floatParams;
    std::unordered_map<std::string, std::string> stringParams;
    std::shared_ptr<BaseStructParam> structParam;
};

}  // namespace Zask
