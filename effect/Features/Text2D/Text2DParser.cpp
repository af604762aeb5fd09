#include "effect/Features/Text2D/Text2DParser.h"

#include <cjson/cJSON.h>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"

namespace VQE {

bool Text2DParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new Text2DParser(); });
    return true;
}

bool Text2DV2Parser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new Text2DV2Parser(); });
    return true;
}

vqe_protocol_param_st* Text2DParser::createProtocol() {
    auto* record = new vqe_base_filter_st();
    record->filterType = m_typeName;
    return record;
}

bool Text2DParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_base_filter_st*>(param);
    if (!content || !record) {
        VQE_LOGI("Text2DParser: input param nullptr, contentJson(%p), param(%p)", static_cast<void*>(content),
                 static_cast<void*>(param));
        return false;
    }
    const cJSON* type = cJSON_GetObjectItemCaseSensitive(content, "type");
    if (!cJSON_IsString(type) || m_typeName != type->valuestring) {
        VQE_LOGI("Text2DParser: content type is not %s", m_typeName.c_str());
        return false;
    }
    record->resourceDir = getResourceDir();
    return true;
}

}  // namespace VQE
