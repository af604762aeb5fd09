#include "effect/Features/MultiView/MultiViewParser.h"

#include <cjson/cJSON.h>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

void MultiViewParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new MultiViewParser(); });
}

void MultiViewParser::parseFeatureParams(const cJSON* item, vqe_filter_multi_view_st& record) {
    std::string type, path;
    JsonUtil::getStringObject(item, "type", type);
    JsonUtil::getStringObject(item, "path", path);
    record.m_featureMap.emplace(path, type);  // the first entry of a path wins
}

void MultiViewParser::parseFeatureLinks(const cJSON* item, vqe_filter_multi_view_st& record) {
    std::vector<std::string> chain;
    JsonUtil::getStringArray(item, "linkitems", chain);
    record.m_links.push_back(std::move(chain));
}

bool MultiViewParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_filter_multi_view_st*>(param);
    if (!content || !record) return false;
    const cJSON* features = JsonUtil::getJsonArray(content, "featurearray");
    if (!features) return false;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, features) { parseFeatureParams(item, *record); }
    record->resourceDir = getResourceDir();
    const cJSON* links = JsonUtil::getJsonArray(content, "featurelinks");
    if (!links) return false;
    cJSON_ArrayForEach(item, links) { parseFeatureLinks(item, *record); }
    return true;
}

}  // namespace VQE
