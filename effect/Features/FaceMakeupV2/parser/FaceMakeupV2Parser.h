#pragma once
// Reader of a makeup package.
//
// "content.json" carries the common keys and a "content" object whose "path"
// names the makeup configuration: the standard face (a key-point file and
// its image size), the face profile, the faces to make up and the list of
// parts.  Every file name is joined to the package folder and refused when it
// leaves it: a refused configuration, key-point or shader file fails the
// parse; a refused image sequence is dropped from its part.
//
// Problems inside one part are logged and leave that part at its defaults;
// the part still enters the list.

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/parser/FaceMakeupV2Params.h"
#include "effect/base/BaseParser.h"

struct cJSON;

namespace VQE {

class FaceMakeupV2Parser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "FaceMakeupV2";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;

    // Reads every element of "filters" into `out`; false without the array or
    // when a part names a file outside the package.
    bool parseFilters(cJSON* configuration, std::vector<std::unique_ptr<MakeupV2::makeup_base_param>>& out,
                      const std::string& folder);
    // Fills one part record; false only for a file outside the package.
    bool parsePart(cJSON* part, std::unique_ptr<MakeupV2::makeup_base_param>& record, const std::string& folder);

    // Each reads the sub-object `key` of a part into the record; false (and
    // the record at its defaults) when the key is missing.
    static bool _parseImageResource(cJSON* part, const char* key, MakeupV2::vqe_resource_detail_st& out);
    static bool _parseLipV2Param(cJSON* part, const char* key, MakeupV2::LipV2Param& out);
    static bool _parseLipV4Param(cJSON* part, const char* key, MakeupV2::LipV4Param& out);
    static bool _parseEyePartParam(cJSON* part, const char* key, MakeupV2::EyePartParam& out);
    static bool _parsePupilV2Param(cJSON* part, const char* key, MakeupV2::PupilV2Param& out);
    static bool _parseBrowV2Param(cJSON* part, const char* key, MakeupV2::BrowV2Param& out);
    static bool _parseFaceBeautyParam(cJSON* part, const char* key, MakeupV2::FaceBeautyParam& out);

    // The whole shader file, opened through the package's confinement to
    // `root`.  True with `out` empty for an empty path or a missing file (the
    // part keeps its built-in program); false when the file is refused (a
    // link leaving the package) or cannot be read.
    static bool readShaderContent(const std::string& root, const std::string& path, std::string& out);

    // The key-point file inside `root`: a count N above 0 and at most
    // kMaxMeshPoints, then at least N pairs of numbers.  False for anything
    // else, and for a file refused by the package's confinement.
    static bool readKeyPoints(const std::string& root, const std::string& path, std::vector<float>& out);

    // Points a package's mesh may have.  The standard faces shipped carry a
    // few hundred points and the densest face meshes a few thousand; a count
    // past this is a broken or hostile file, refused before anything is read.
    static constexpr long kMaxMeshPoints = 1L << 14;
};

}  // namespace VQE
