#pragma once
// Configuration of the body distortion feature: the filter "type" and a
// distortion file ("path") whose "distortions" array lists the items.

#include "effect/Features/BodyDistortion/BodyDistortionParams.h"
#include "effect/base/BaseParser.h"

namespace VQE {

class BodyDistortionParser : public BaseParser {
public:
    static constexpr const char* TYPE_NAME = "BodyDistortion";

    static int registerParser();

    vqe_protocol_param_st* createProtocol() override { return new vqe_filter_body_distortion_st(); }
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
    // One "distortions" entry; false drops it.
    bool parseDistortionData(const cJSON* object, vqe_body_distortion_item_st& item);
};

}  // namespace VQE
