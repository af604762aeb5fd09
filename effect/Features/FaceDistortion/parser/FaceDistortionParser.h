#pragma once
// Reader of a "FaceDistortion" package: the filter type, the portrait lock,
// an optional trigger and the distortion list in the file named by "path"
// (inside the package).  The same list reader serves the built-in reshape's
// distortion file.  Distortion items need all ten keys; an incomplete item or
// one whose landmark lies outside the face layout is left out.

#include <memory>
#include <string>

#include "effect/Features/FaceDistortion/FaceDistortionTypes.h"
#include "effect/base/BaseParser.h"

struct cJSON;

namespace VQE {

class FaceDistortionParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "FaceDistortion";
    static constexpr const char* FILTER_COMMON = "FaceDistortionCommon";
    static constexpr const char* FILTER_HONEST = "FaceDistortionHonest";
    static constexpr const char* FILTER_CAT = "FaceDistortionCat";
    // Highest landmark index of the human and the cat layouts.
    static constexpr int32_t kLastFaceLandmark = 105;
    static constexpr int32_t kLastCatLandmark = 81;

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;

    // A package trigger; null unless every animation key is present.  Also
    // used by the other distortion families' parsers.
    static std::unique_ptr<vqe_ft_trigger_st> parseTrigger(const cJSON* trigger);
    // True when all ten keys were read (in their order, stopping at the first
    // missing or mistyped one).
    static bool parseDistortionData(const cJSON* object, vqe_face_distortion_item_st& item);
    // The distortion list of the file at `path` (human layout) into `record`;
    // neither a type nor an initial intensity is read.
    static bool parseResharpConfig(const std::string& path, vqe_filter_face_distortion_st* record);

private:
    // Reads the file's "distortions" array (and, when asked, its initial
    // intensity); items outside 0..lastLandmark are refused.
    static bool readDistortionFile(const std::string& path, vqe_filter_face_distortion_st* record,
                                   int32_t lastLandmark, bool withInitialIntensity);
};

}  // namespace VQE
