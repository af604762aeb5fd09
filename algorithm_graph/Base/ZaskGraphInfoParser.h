#pragma once
// Picks the parser for a description's version and mode and fills a
// ZaskGraphInfo with it.  Parsers are made on first use and kept.

#include <memory>
#include <string>

#include "algorithm_graph/Base/ZaskGraphInfo.h"

namespace Zask {

class ZaskGraphInfoParser {
public:
    ZaskGraphInfoParser();
    ~ZaskGraphInfoParser();
    ZaskGraphInfoParser(const ZaskGraphInfoParser&) = delete;
    ZaskGraphInfoParser& operator=(const ZaskGraphInfoParser&) = delete;

    // False for text that is not a JSON object, a missing or mistyped
    // "version" or "mode", a mode other than 2 or a version without a parser.
    bool load(const std::string& text, ZaskGraphInfo& info, const std::string& resourceDir);

    class ZaskGraphInfoParserInner;

private:
    std::unique_ptr<ZaskGraphInfoParserInner> m_inner;
};

}  // namespace Zask
