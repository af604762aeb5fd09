#pragma once
// Reader of an "ElementDrawer" record: only the required "type", which must
// name the element drawer.  The lines come from the package's script.

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

class ElementDrawerParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "ElementDrawer";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override { return new vqe_base_filter_st(); }
    // False (logged) without a "type" of "ElementDrawer".
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
};

}  // namespace VQE
