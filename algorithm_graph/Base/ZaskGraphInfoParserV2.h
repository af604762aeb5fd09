#pragma once
// The parser of descriptions with version "1.0" and mode 2.

#include "algorithm_graph/Base/ZaskGraphInfoParserBase.h"

namespace Zask {

class ZaskGraphInfoParserV2 : public ZaskGraphInfoParserBase {
public:
    // Blit sides above this are refused: no frame read needs them, and their
    // products must stay far from overflowing.
    static constexpr int32_t kMaxBlitSide = 16384;

    ZaskGraphInfoParserV2();

    void parse(const cJSON* document, ZaskGraphInfo& info) override;
    // Descriptions are never written.
    std::string save(const ZaskGraphInfo& info) override;
    void parseNodes(const cJSON* nodes, ZaskGraphInfo& info);
    void parseLinks(const cJSON* links, ZaskGraphInfo& info);
};

}  // namespace Zask
