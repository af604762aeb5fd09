#pragma once
// Reader of a "ColorTransfer" record: the reference the frame's colours move
// towards (an image of the package, or a mean and covariance written in the
// package), the mix strength and an optional mask image.

#include <string>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct vqe_colortransfer_protocol_param_st : vqe_base_filter_st {
    vqe_colortransfer_protocol_param_st() { filterType = "ColorTransfer"; }

    float mean[3] = {0.f, 0.f, 0.f};
    // Row-major, transposed from the package's order.
    float cov[9] = {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
    float strength = 1.0f;
    std::string maskPath;    // relative to the package folder
    std::string targetPath;  // relative to the package folder
};

class ColorTransferParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "ColorTransfer";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override { return new vqe_colortransfer_protocol_param_st(); }
    // True when a "target" object was found.  Without "target"/"path" the
    // mean (3 numbers) and covariance (9) are read; a missing or mis-sized
    // array is logged and left zero.
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
};

}  // namespace VQE
