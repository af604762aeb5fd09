#pragma once
// Reader of a "FacePartBeauty" package.  The feature has nothing to
// configure beyond the common keys: the content object only has to exist.

#include <string>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct vqe_filter_facepartbeauty_config_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "FacePartBeauty";

    vqe_filter_facepartbeauty_config_st() { filterType = FILTER_NAME; }

    std::string firstString;
    std::string secondString;
    // Shader sources of the pass-through draw; empty selects the copy shaders.
    std::string vertexShader;
    std::string fragmentShader;
};

class FacePartBeautyParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "FacePartBeauty";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
};

}  // namespace VQE
