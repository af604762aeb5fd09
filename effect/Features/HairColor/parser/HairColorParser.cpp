#include "effect/Features/HairColor/parser/HairColorParser.h"

#include <cjson/cJSON.h>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/device/ConversionHelper.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

bool HairColorParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new HairColorParser(); });
    return true;
}

vqe_protocol_param_st* HairColorParser::createProtocol() { return new vqe_filter_haircolor_st(); }

bool HairColorParser::parseColor(const cJSON* item, VRC::Color& color) {
    std::string text;
    if (!JsonUtil::toString(item, text)) return false;
    VRC::ConversionHelper::str2color(text, color);
    return true;
}

std::unique_ptr<vqe_hair_color_fill_st> HairColorParser::parseFill(const cJSON* json) {
    auto fill = std::make_unique<vqe_hair_color_fill_st>();
    if (!json || !JsonUtil::getIntObject(json, "type", fill->type)) return nullptr;
    JsonUtil::getFloatObject(json, "strength", fill->strength);
    JsonUtil::getBoolObject(json, "followFace", fill->followFace);
    JsonUtil::getBoolObject(json, "stretchY", fill->stretchY);
    if (fill->type == 1) {
        std::string name;
        JsonUtil::getStringObject(json, "colorTemplate", name);
        if (!VQEBasic::PackagePath::resolve(getResourceDir(), name, fill->colorTemplate)) return nullptr;
    } else if (fill->type == 0) {
        const cJSON* colors = JsonUtil::getJsonArray(json, "color");
        if (!colors) return nullptr;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, colors) {
            VRC::Color color;
            if (parseColor(item, color)) fill->colors.push_back(color);
        }
    }
    return fill;
}

bool HairColorParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* config = dynamic_cast<vqe_filter_haircolor_st*>(param);
    if (!content || !config) {
        VQE_LOGE("Parser: Error: parse hairColor filter fail!!!!!");
        return false;
    }
    config->resourceDir = getResourceDir();
    const cJSON* fillJson = JsonUtil::getJsonObject(content, "fill");
    if (!fillJson) return true;
    std::unique_ptr<vqe_hair_color_fill_st> fill = parseFill(fillJson);
    if (!fill) {
        VQE_LOGE("Parser: Error: parse hairColor filter fail!!!!!");
        return false;
    }
    config->fill = std::move(fill);
    return true;
}

}  // namespace VQE
