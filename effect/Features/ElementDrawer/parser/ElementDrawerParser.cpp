#include "effect/Features/ElementDrawer/parser/ElementDrawerParser.h"

#include <string>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

bool ElementDrawerParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new ElementDrawerParser(); });
    return true;
}

bool ElementDrawerParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_base_filter_st*>(param);
    if (!content || !record) {
        VQE_LOGE("ElementDrawerParser: no content (%p) or record (%p)", static_cast<void*>(content),
                 static_cast<void*>(param));
        return false;
    }
    std::string type;
    if (!VRC::JsonUtil::getStringObject(content, "type", type)) {
        VQE_LOGE("ElementDrawerParser: the record has no \"type\"");
        return false;
    }
    record->filterType = type;
    if (type != PARSER_NAME) {
        VQE_LOGE("ElementDrawerParser: \"type\" is %s, not %s", type.c_str(), PARSER_NAME);
        return false;
    }
    record->resourceDir = getResourceDir();
    return true;
}

}  // namespace VQE
