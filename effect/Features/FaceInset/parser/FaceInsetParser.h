#pragma once
// Reader of a "FaceInset" package.  The content names the filter type
// ("FaceInsetCommon") and an inset file ("path", inside the package) whose
// "insets" array lists the regions to cut out of the frame: each with the
// render-cache key it is published under, its placement points, its outline
// (an organ name and/or explicit point mixes) and how its rim is made.
// An inset that fails to read is left out; the others are kept.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"
#include "render_core/core/Vec2.h"

struct cJSON;

namespace VQE {

// One point reference: a landmark, a forehead or widened-border point, or a
// corner of the face rectangle.
struct vqe_face_inset_point_st {
    virtual ~vqe_face_inset_point_st() = default;
    std::string relationType;
    int32_t relationRef = 0;
    std::string idx;
    float weight = 0.f;
};

// A weighted sum of points.
struct vqe_face_inset_mix_point_st {
    virtual ~vqe_face_inset_mix_point_st() = default;
    std::vector<vqe_face_inset_point_st> points;
    float alpha = 1.0f;
    bool valid = false;
};

struct vqe_face_inset_position_st {
    virtual ~vqe_face_inset_position_st() = default;
    vqe_face_inset_mix_point_st point;
    VRC::Vec2 anchor;
    bool valid = false;
};

struct vqe_face_inset_info_st {
    std::string keyname;
    std::vector<vqe_face_inset_position_st> positions;
    float paddingScale = 0.f;
    int32_t rotateType = 0;
    float rotate = 0.f;  // degrees
    std::vector<vqe_face_inset_mix_point_st> srcPoints;
    std::vector<vqe_face_inset_mix_point_st> paddingPoints;
    std::vector<uint16_t> indexList;
    int32_t faceID = 0;
    bool ctrlOut = false;
    bool valid = false;
};

struct vqe_filter_face_inset_st : vqe_base_filter_st {
    static constexpr const char* FILTER_TYPE = "FaceInsetCommon";
    vqe_filter_face_inset_st() { filterType = FILTER_TYPE; }
    std::vector<vqe_face_inset_info_st> insets;
};

class FaceInsetParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "FaceInset";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;

    static bool parseSingleOrganData(const cJSON* json, vqe_face_inset_info_st& info);
    static bool parseMixPointData(const cJSON* json, vqe_face_inset_mix_point_st& mix);
    static bool parseSinglePointData(const cJSON* json, vqe_face_inset_point_st& point);
    // The landmarks of an organ name in outline order; empty for other names.
    static const std::vector<int>& organLandmarks(const std::string& name);
};

}  // namespace VQE
