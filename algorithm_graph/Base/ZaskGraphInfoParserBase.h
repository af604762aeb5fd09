#pragma once
// Base of the versioned graph-description parsers.

#include <cstdint>
#include <string>

#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/Base/ZaskGraphInfo.h"

struct cJSON;

namespace Zask {

class ZaskGraphInfoParserBase {
public:
    virtual void parse(const cJSON* document, ZaskGraphInfo& info) = 0;
    virtual std::string save(const ZaskGraphInfo& info) = 0;
    virtual ~ZaskGraphInfoParserBase() = default;

    // Reads the "keyMaps" of a node's "config" (null when absent) into the
    // node, taking only the keys the type's metadata accepts.  Path values are
    // resolved inside resourceDir; one that leaves it is refused.
    void parseConfig(AlgorithmType type, const cJSON* config, ZaskNodeInfo& node) const;

    int32_t mode = 0;
    std::string version = "0.0";
    // The package folder of the description being parsed.
    std::string resourceDir;
};

}  // namespace Zask
