#pragma once
// Reader of a skin-tone folder.
//
// "content.json" holds the common keys and a "content" object whose "path"
// names the skin-tone file; that file gives the mask image, the mask
// rectangle and the 106 landmarks of the face drawn in the mask (inline or
// in a third file named by "standFaceTexcoordPath").  Every name is relative
// to the folder and refused (level-6 log, no record) when it leaves it.
//
// A record is refused as well when it could not be drawn sanely: fewer than
// 106 landmark pairs, an empty mask rectangle (texture coordinates would
// divide by zero) or a mask type without a mesh (only 0, 1 and 2 have one).

#include <memory>
#include <string>
#include <vector>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct vqe_skin_tone_config_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "SkinTone";
    // x, y pairs of the 106 landmarks.
    static constexpr size_t kStandardPointValues = 212;

    vqe_skin_tone_config_st() { filterType = FILTER_NAME; }

    int blendMode = 0;
    int standFaceWidth = 0;
    int standFaceHeight = 0;
    float skinIntensity = 1.0f;
    double maskRectX = 0.0;
    double maskRectY = 0.0;
    int maskRectWidth = 0;
    int maskRectHeight = 0;
    int maskType = 0;
    std::vector<float> standFaceTexcoordData;  // mask pixels
    std::vector<int> faceID;
    std::string maskPath;  // folder + name
};

class SkinToneParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "SkinTone";

    SkinToneParser() = default;
    explicit SkinToneParser(const std::string& resourceDir) { setResourceDir(resourceDir); }

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;

    // The record of a "content.json", or null (logged).
    std::unique_ptr<vqe_skin_tone_config_st> parseSkinTone(const std::string& path);
    // The parsed tree of a JSON file, or empty (logged).
    static std::shared_ptr<cJSON> readJSONFromFile(const std::string& path);
    // Fills the skin-tone keys; false at the first missing required key or a
    // value that cannot be drawn.
    bool parseSkinToneJson(const std::shared_ptr<cJSON>& json, vqe_skin_tone_config_st* config);
    // The first "SkinTone" link of a package's main configuration, parsed;
    // null when there is none.
    std::unique_ptr<vqe_skin_tone_config_st> parseConfig(const std::string& path);

private:
    // The resource directory joined with a name of the package; false (logged)
    // when the name leaves the directory.
    bool joinInside(const std::string& name, std::string& out) const;
};

}  // namespace VQE
