#pragma once
// Reader of the V6 face-distortion part of a package's "content.json": the
// action parameter file (made absolute against the package folder), the
// organs file name (kept, not read), the face limit, the reshape type and
// the render-target reuse switch.  Absent or mistyped keys keep their
// defaults.

#include <cstdint>
#include <string>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct vqe_filter_face_distortion_V6_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "FaceDistortionV6";

    vqe_filter_face_distortion_V6_st() { filterType = FILTER_NAME; }

    std::string paramFile;
    std::string organsFile;
    int32_t maxFaceNum = 5;
    int32_t reshapeType = 0;
    bool rtReuseFlag = false;
};

class FaceDistortionV6Parser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "FaceDistortionV6";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    // 1 when filled; 0 (logged) for a null tree or a record of another kind.
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
};

}  // namespace VQE
