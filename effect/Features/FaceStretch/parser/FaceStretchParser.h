#pragma once
// Reader of a "FaceStretch" package: the filter type ("FaceStretchCommon")
// and a stretch file ("path", inside the package) with the template face and
// the stretch pairs designed on it.  Every key of the stretch file is
// optional; the filter decides whether the sizes fit together.

#include <string>
#include <vector>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct vqe_face_stretch_info_st {
    std::vector<float> face;  // template landmarks, x, y pairs
    int width = 0;
    int height = 0;
    int type = -1;        // 0: 106 points, 1: 180, 2: 295, 3: 76 dog-face points
    int normalized = -1;  // 1: coordinates in [0, 1], multiplied by width and height
    std::vector<float> src;
    std::vector<float> dst;
    int count = 0;
    float rate = 1.0f;
    int index = 0;
};

struct vqe_filter_face_stretch_st : vqe_base_filter_st {
    static constexpr const char* FILTER_TYPE = "FaceStretchCommon";
    vqe_filter_face_stretch_st() { filterType = FILTER_TYPE; }
    vqe_face_stretch_info_st info;
};

class FaceStretchParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "FaceStretch";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
    static void parseStretchData(const cJSON* json, vqe_face_stretch_info_st& info);
};

}  // namespace VQE
