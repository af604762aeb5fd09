#pragma once
// Reader of a "BigMouth" package: the filter type ("BigMouthPick" or
// "BigMouthEmplace"), how the mouth scale is driven and an optional trigger.
// A content object without a string "type" is refused; a trigger object
// missing any animation key leaves the record without a trigger (fixed
// scale). Other missing keys keep their defaults.

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/FTTriggerStatus.h"
#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct vqe_big_mouth_part_st {
    int partType = 0;
    float scale = 0.f;
    float offsetX = 0.f;
    float offsetY = 0.f;
};

struct vqe_filter_big_mouth_st : vqe_base_filter_st {
    static constexpr const char* PICK_FILTER_NAME = "BigMouthPick";

    vqe_filter_big_mouth_st() { filterType = PICK_FILTER_NAME; }

    std::string eraseMask;  // kept for packages; nothing draws with it
    int pickPartsBit = 0;   // kept for packages; the mouth is always picked
    int triggerSubType = 1;  // 4: scale follows the mouth opening; bits 2 and 3: see the emplace filter
    float intensity = 1.0f;  // the largest scale is 3.5 x intensity
    float smoothRatio = 0.5f;
    bool defaultInvisible = false;  // inverts the animation value
    std::unique_ptr<vqe_ft_trigger_st> trigger;
    std::vector<vqe_big_mouth_part_st> parts;
};

class BigMouthParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "BigMouth";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
    // The trigger of `json`, or null when an animation key is missing.
    static std::unique_ptr<vqe_ft_trigger_st> parseTrigger(const cJSON* json);
};

}  // namespace VQE
