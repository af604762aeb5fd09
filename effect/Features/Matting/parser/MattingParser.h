#pragma once
// Reader of a "Matting" package: which matting filter the feature builds
// ("mattingType"), the shared switches of the matting filters, and the
// optional trigger, border (colours or outline image clips), lookup-table
// grading and outline line sequences.
//
// A missing key keeps the record's default.  A "border", "fliter" or
// "seqLines" object that cannot be read fails the whole configuration; a
// trigger that cannot be read is dropped.  Names taken from the package
// ("frameDir", the lookup table's "path") stay inside the package folder.

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/FTTriggerStatus.h"
#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"
#include "render_core/core/Color.h"

struct cJSON;

namespace VQE {

// One image-sequence clip of an outline border.
struct vqe_border_frame_st {
    std::string frameDir;  // package folder + "frameDir"
    std::string framePrefix;
    int frameCount = 0;  // a clip without a count never draws
    float frameInterval = 0.3f;
    int frameLoopCount = 0;
    int framePlayTime = 0;  // milliseconds
    bool borderHidden = false;
    int borderWidthInPixel = 50;
    int borderLengthInPixel = 10;
    int borderFrameLengthInUnit = 1;
    int borderFrameSpacingInUnit = 0;
    int contourType = 0;
    float contourStable = 0.98f;
};

struct vqe_matting_border_st {
    // 0 none, 1 one colour, 2 two-colour gradient, 3 image-sequence clips.
    int type = 0;
    double fps = 0.0;  // cycles a second of the gradient; above 0
    std::vector<VRC::Color> colors;
    std::vector<vqe_border_frame_st> frameClips;
};

struct vqe_matting_lut_filter_st {
    float intensity = 1.0f;
    std::string path;  // relative to the package folder
};

struct vqe_line_unit_st {
    bool hidden = false;
    int width = 50;
    int length = 10;
    VRC::Color color;
    int startKey = 0;
    int endKey = 0;
    int startFrame = 0;
    int endFrame = 0;
    bool clockwise = false;
    int progress = -1;  // run-time state of the line sequence; -1 unset
};

struct vqe_line_clip_st {
    int frameCount = 0;
    VRC::Color backColor;
    std::vector<vqe_line_unit_st> lineUnits;
};

struct vqe_matting_seq_line_st {
    double fps = 0.0;
    int borderWidthInPixel = 50;
    int borderLengthInPixel = 10;
    float paddingScale = 0.f;
    float smooth = 0.f;
    bool fixedKeypoint = false;
    std::vector<vqe_line_clip_st> lineClips;
};

struct vqe_filter_matting_st : vqe_base_filter_st {
    static constexpr const char* TYPE_COMMON = "MattingTypeCommon";
    static constexpr const char* TYPE_INVISIBLE_HUMAN = "MattingTypeInvisibleHuman";
    static constexpr const char* TYPE_SKY_SEG = "MattingSkySeg";
    static constexpr const char* TYPE_OUTLINE = "MattingTypeOutline";
    static constexpr const char* TYPE_OUTLINE_UV = "MattingTypeOutlineUV";
    static constexpr const char* TYPE_HEAD_SEG = "MattingHeadSeg";
    static constexpr const char* TYPE_OUTLINE_SEQ = "MattingTypeOutlineSeq";

    vqe_filter_matting_st() { filterType = TYPE_COMMON; }

    bool isDebug = false;
    bool defaultInvisible = false;
    bool reverseMask = false;
    float indensity = 0.5f;
    float bgBlendAlpha = 1.0f;
    float bgGamma = 1.0f;
    float maskBlurIndensity = 0.5f;
    float headFactor = 1.3f;
    std::vector<double> activeRect;  // 0, 0, 1, 1 when the key is absent
    std::unique_ptr<vqe_ft_trigger_st> trigger;
    std::unique_ptr<vqe_matting_border_st> border;
    std::unique_ptr<vqe_matting_lut_filter_st> lutFilter;
    std::unique_ptr<vqe_matting_seq_line_st> seqLines;
};

class MattingParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "Matting";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;

    // Each reader answers null when its object cannot be used.
    std::unique_ptr<vqe_matting_border_st> parseBorder(const cJSON* json);
    vqe_border_frame_st parseBorderFrame(const cJSON* json);
    static std::unique_ptr<vqe_matting_lut_filter_st> parseLutFilter(const cJSON* json);
    static std::unique_ptr<vqe_matting_seq_line_st> parseSeqLines(const cJSON* json);
    // False when the clip has no "frameCount"; the clip is appended otherwise.
    static bool parseLineClip(const cJSON* json, std::vector<vqe_line_clip_st>& out);
    static vqe_line_unit_st parseLineUnit(const cJSON* json);
};

}  // namespace VQE
