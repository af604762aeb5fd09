#pragma once
// Reader of the Pomel face-distortion part of a package's "content.json":
// the points and organs files (made absolute against the package folder),
// the face limit, the starting intensity and the render-target reuse switch.
// Absent or mistyped keys keep their defaults.

#include <cstdint>
#include <string>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct vqe_filter_face_distortion_pomel_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "FaceDistortionPomel";

    vqe_filter_face_distortion_pomel_st() { filterType = FILTER_NAME; }

    std::string pointsFile;
    std::string organsFile;
    int32_t maxFaceNum = 3;
    float intensityInitialValue = 1.0f;
    bool rtReuseFlag = false;
};

class FaceDistortionPomelParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "FaceDistortionPomel";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    // 1 when filled; 0 (logged) for a null tree or a record of another kind.
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
};

}  // namespace VQE
