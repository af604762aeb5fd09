#pragma once
// Reader of a "Snow" package: falling speeds, spawn rate, lifetime and the
// flake image (joined to the package folder).

#include <cstdint>
#include <string>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct vqe_filter_snow_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "Snow";
    vqe_filter_snow_st() { filterType = FILTER_NAME; }

    float velocityX = 400.f;   // mean sideways speed, pixels per second
    float velocityRX = 200.f;  // half-range of the random sideways speed
    float velocityY = 0.f;     // terminal falling speed of a flake of scale 1
    float velocityRY = 0.f;    // kept; not used
    float mass = 4.f;          // flakes per second per 100 pixels of the spawning edge
    float melt = 5.f;          // lifetime in seconds
    int32_t fallType = 0;      // kept; not used
    std::string snowImage;     // package folder + "/" + name
};

class SnowParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "Snow";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override { return new vqe_filter_snow_st(); }
    // False for a null content or a record of another kind (logged), and
    // without a "snowImage" (or with one that leaves the package).
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
};

}  // namespace VQE
