#pragma once
// Reader of the 2D text packages ("Text2D", and "Text2DV2" through
// Text2DV2Parser): the content only names its own type; the record is the
// plain filter record with the package folder as its resource folder.

#include <string>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

class Text2DParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "Text2D";

    Text2DParser() : Text2DParser(PARSER_NAME) {}

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    // Requires "type" equal to the parser's type name.
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;

protected:
    explicit Text2DParser(const char* typeName) : m_typeName(typeName) {}

private:
    std::string m_typeName;
};

class Text2DV2Parser : public Text2DParser {
public:
    static constexpr const char* PARSER_NAME = "Text2DV2";

    Text2DV2Parser() : Text2DParser(PARSER_NAME) {}

    static bool registerParser();
};

}  // namespace VQE
