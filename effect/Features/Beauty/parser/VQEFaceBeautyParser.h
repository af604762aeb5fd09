#pragma once
// Reader of a beauty folder's "beauty.json".
//
// The file names the beauty filter ("content"."beautyType") and its look-up
// images, each relative to the beauty folder.  The record keeps the paths
// joined to the folder; a name that would lead out of the folder fails the
// parse (level-6 log line), so no filter is built on an outside image.

#include <map>
#include <memory>
#include <string>

#include "effect/base/BaseParser.h"
#include "effect/effect_framework/protocol/VQEGroup.h"

namespace VQE {

struct vqe_filter_b12_face_beauty_st : vqe_base_group_st {
    static constexpr const char* NAME = "vqe-filter-name-b12-face-beauty";

    vqe_filter_b12_face_beauty_st() { protocolName = NAME; }

    std::string lookupPath;                       // folder + "/" + "lookupPath"
    std::map<std::string, std::string> lookUpMap;  // "lookUpGray", "lookUpSkin", ... to folder + "/" + name
    std::string beautyType;                       // a filter key, or empty
};

class VQEFaceBeautyParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "FaceBeauty";
    static constexpr const char* FILE_NAME = "beauty.json";

    // Registers the parser under "FaceBeauty"; true.
    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;

    // Reads folder + "/beauty.json"; the record, or null when the file is
    // missing, empty or not a valid beauty configuration.
    std::unique_ptr<vqe_filter_b12_face_beauty_st> parseFilter(const std::string& folder);

private:
    // folder + "/" + name into `out`; false (logged) when the name leaves the folder.
    bool joinToFolder(const std::string& name, std::string& out) const;

    std::string m_beautyFolder;
};

}  // namespace VQE
