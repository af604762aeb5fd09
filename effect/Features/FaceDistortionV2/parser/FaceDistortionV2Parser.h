#pragma once
// Reader of a "FaceDistortionV2" package: the filter type, the portrait lock,
// an optional trigger and hand-distance animation, and the face kind and
// distortion list of the file named by "path" (inside the package).  Items
// lacking a key their type needs, or reading a landmark the face kind lacks,
// are left out.

#include <memory>
#include <string>

#include "effect/Features/FaceDistortionV2/FaceDistortionV2Types.h"
#include "effect/base/BaseParser.h"

struct cJSON;

namespace VQE {

class FaceDistortionV2Parser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "FaceDistortionV2";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;

    static std::unique_ptr<vqe_ft_trigger_st> parseTrigger(const cJSON* trigger);
    // Null unless all five keys are present.
    static std::unique_ptr<hand_distance_animator_st> parseHandDistanceAnimator(const cJSON* object);
    // True when every key the item's type needs was read.
    static bool parseDistortionData(const cJSON* object, vqe_face_distortionV2_item_st& item);
};

}  // namespace VQE
