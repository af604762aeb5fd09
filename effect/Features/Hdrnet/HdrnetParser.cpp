#include "effect/Features/Hdrnet/HdrnetParser.h"

#include <cjson/cJSON.h>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

bool HdrnetParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new HdrnetParser(); });
    return true;
}

vqe_protocol_param_st* HdrnetParser::createProtocol() { return new vqe_filter_hdrnet_config_st(); }

bool HdrnetParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* config = dynamic_cast<vqe_filter_hdrnet_config_st*>(param);
    if (!config || !content) {
        VQE_LOGI("HdrnetParser: input param nullptr, contentJson(%p), config(%p)", static_cast<void*>(content),
                 static_cast<void*>(param));
        return false;
    }
    config->resourceDir = getResourceDir();
    JsonUtil::getBoolObject(content, "picture_mode", config->pictureMode);
    JsonUtil::getFloatObject(content, "intensity", config->intensity);
    bool needColorFilter = false;
    config->needColorFilter = JsonUtil::getBoolObject(content, "needColorFilter", needColorFilter) && needColorFilter;
    return true;
}

}  // namespace VQE
