#pragma once
// Reader of a "FaceMeshLandmark" record: the faces to draw, the package's own
// shaders (read from inside the package), the render-cache keys they sample
// and the weights that pull the mesh onto the face landmarks.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct vqe_filter_FaceMeshLandmark_st : vqe_base_filter_st {
    vqe_filter_FaceMeshLandmark_st() { filterType = "FaceMeshLandmark"; }

    std::vector<int32_t> FaceId;
    std::string vertShader;
    std::string fragShader;
    std::string vertSource;
    std::string fragSource;
    std::string inputImageTexture1;
    std::string inputImageTexture2;
    std::vector<float> outlineWeight;  // one per outline point pair: 17
    float noseWeight = 0.f;
    float mouthWeight = 0.f;
    float intensity = 0.f;  // kept for the package, not applied
    int32_t ShaderType = 0;  // 1: one sampled texture, else two
};

class FaceMeshLandmarkParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "FaceMeshLandmark";
    static constexpr size_t kOutlineWeights = 17;

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override { return new vqe_filter_FaceMeshLandmark_st(); }
    // False (logged) for a missing content, a record of another kind, or a
    // missing or mistyped key; "inputImageTexture2" is needed only when
    // "ShaderType" is not 1, and "outlineWeight" needs 17 entries.
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;

    // The text of `name` inside `directory`; empty for an empty name, a name
    // leaving the package or a file that cannot be read.
    static std::string readShaderContent(const std::string& directory, const std::string& name);
};

}  // namespace VQE
