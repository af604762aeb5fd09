#pragma once
// Reader of a "FaceGan" package: an optional eye-mask image ("eyeMaskPath",
// relative to the package folder).  A name that leaves the folder refuses
// the record.

#include <string>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct vqe_filter_facegan_config_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "FaceGan";

    vqe_filter_facegan_config_st() { filterType = FILTER_NAME; }

    std::string firstString;
    std::string secondString;
    std::string thirdString;
    std::string fourthString;
    // Relative to resourceDir; empty selects the generated soft rectangle.
    std::string eyeMaskPath;
};

class FaceGanParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "FaceGan";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
};

}  // namespace VQE
