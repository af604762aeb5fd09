#pragma once
// Reader of a "Brush2D" package: the content holds nothing the brush needs,
// so the record carries only the common filter fields.

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct brush_2d_filter : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "Brush2D";
    brush_2d_filter() { filterType = FILTER_NAME; }
};

class Brush2DParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "Brush2D";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override { return new brush_2d_filter(); }
    bool parseContent(cJSON*, vqe_protocol_param_st*) override { return true; }
};

}  // namespace VQE
