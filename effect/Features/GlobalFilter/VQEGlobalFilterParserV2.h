#pragma once
// Reader of a colour filter folder.
//
// A colour filter is a folder with "config.json" naming its kind and its image
// (and an optional "content.json" for the hand-gesture variant).  The parser
// fills plain records for the colour filter feature; it is also the
// configuration parser of the feature type "Filter", so an effect package can
// point at a colour filter folder through "content"."path".
//
// Names read from "config.json" become file names inside the folder; a name
// that would lead out of the folder fails the parse (level-6 log line).

#include <cstdint>
#include <string>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

namespace VQE {

struct vqe_filter_color_filter_st : vqe_protocol_param_st {
    static constexpr const char* NAME = "vqe-filter-name-color-filter";

    vqe_filter_color_filter_st() { protocolName = NAME; }

    std::string version;
    std::string lookupImagePath;  // <folder>/<name>/<name>.<png|jpg>
    int32_t fileType = 0;         // 1: JPEG, anything else: PNG
    int32_t type = -1;
    double intensity = 1.0;
    int32_t shaderType = 0;       // filter kind; 0 is taken as 1 by the feature
    int32_t shaderBlendType = 0;  // blend mode 1..14 of the two-colour kind
    int32_t fileNum = 0;          // numbered variants for gesture control
    int32_t hdrTransType = 0;
    std::string hdrBakImagePath;  // <folder>/<hdr name>/<hdr name>.<png|jpg>
};

struct vqe_filter_content_st {
    int32_t handFrameCount = 0;
};

class VQEGlobalFilterParserV2 : public BaseParser {
public:
    static constexpr const char* FEATURE_TYPE = "Filter";

    // Registers this parser under "Filter" with the parser factory.
    static void registerParser();

    vqe_protocol_param_st* createProtocol() override;
    // Reads "path" (relative to the resource directory) and parses that folder.
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;

    // Reads <folder>/config.json into the record; true on success.  The record
    // keeps what was read before a failure.
    bool parseFilter(const std::string& folder, vqe_filter_color_filter_st* record);
    // Reads <folder>/content.json; true on success.
    bool parseContentV2(const std::string& folder, vqe_filter_content_st* content);

    // The kind of a parsed config: its shader type, 0 read as 1.
    static int32_t kindOf(const vqe_filter_color_filter_st& record) {
        return record.shaderType == 0 ? 1 : record.shaderType;
    }
};

}  // namespace VQE
