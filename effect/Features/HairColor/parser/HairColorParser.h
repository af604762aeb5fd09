#pragma once
// Reader of a "HairColor" package: one fill, either a solid colour (type 0,
// "color": hexadecimal "RRGGBB" strings, the first is used) or a colour
// template image (any other type; type 1 names it in "colorTemplate",
// relative to the package folder).  A template name that leaves the folder
// refuses the record.  A content object without "fill" is accepted and
// draws nothing.

#include <memory>
#include <string>
#include <vector>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"
#include "render_core/core/Color.h"

struct cJSON;

namespace VQE {

struct vqe_hair_color_fill_st {
    int type = 0;
    float strength = 0.5f;  // the shader gets 0.6 x strength
    bool followFace = false;
    bool stretchY = false;
    std::vector<VRC::Color> colors;
    std::string colorTemplate;  // package folder + name
};

struct vqe_filter_haircolor_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "HairColor";

    vqe_filter_haircolor_st() { filterType = FILTER_NAME; }

    std::unique_ptr<vqe_hair_color_fill_st> fill;
};

class HairColorParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "HairColor";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
    // The fill of a "fill" object, or null when it cannot be read.
    std::unique_ptr<vqe_hair_color_fill_st> parseFill(const cJSON* json);
    // A colour from a hexadecimal string item; false for other items.
    static bool parseColor(const cJSON* item, VRC::Color& color);
};

}  // namespace VQE
