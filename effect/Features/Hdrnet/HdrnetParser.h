#pragma once
// Reader of an HDR package folder ("Hdrnet").
//
// "content.json" holds the common keys and a "content" object with
// "picture_mode", "intensity" and "needColorFilter".  Its top-level "hdrnet"
// object is not read here: the feature hands it to the algorithm as text.

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

namespace VQE {

struct vqe_filter_hdrnet_config_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "Hdrnet";

    vqe_filter_hdrnet_config_st() { filterType = FILTER_NAME; }

    bool pictureMode = false;      // "picture_mode": the still-picture companion runs too
    bool needColorFilter = false;  // "needColorFilter": a colour card follows the grid pass
    float intensity = 1.0f;        // "intensity": the package's strength
};

class HdrnetParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "Hdrnet";

    HdrnetParser() = default;
    explicit HdrnetParser(const std::string& resourceDir) { setResourceDir(resourceDir); }

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
};

}  // namespace VQE
