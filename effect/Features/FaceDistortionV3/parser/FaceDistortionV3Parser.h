#pragma once
// Reader of the face-distortion V3 part of a package's "content.json": the
// points and organs files (made absolute against the package folder), the
// face limit, the mesh profile and the per-face switch.  Absent or mistyped
// keys keep their defaults.

#include <cstdint>
#include <string>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct vqe_filter_face_distortion_v3_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "FaceDistortionV3";

    vqe_filter_face_distortion_v3_st() { filterType = FILTER_NAME; }

    std::string pointsFile;
    std::string organsFile;
    int32_t maxFaceNum = 3;
    int32_t reshapeType = 0;  // 1: Tolvane profile, anything else: standard
    int32_t adjustType = 0;   // 1: per-face records in the Tolvane profile
    float intensityInitialValue = 1.0f;
};

class FaceDistortionV3Parser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "FaceDistortionV3";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    // 1 when filled; 0 (logged) for a null tree or a record of another kind.
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
};

}  // namespace VQE
