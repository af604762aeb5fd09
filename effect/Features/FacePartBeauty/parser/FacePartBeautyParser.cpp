#include "effect/Features/FacePartBeauty/parser/FacePartBeautyParser.h"

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"

namespace VQE {

bool FacePartBeautyParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new FacePartBeautyParser(); });
    return true;
}

vqe_protocol_param_st* FacePartBeautyParser::createProtocol() { return new vqe_filter_facepartbeauty_config_st(); }

bool FacePartBeautyParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* config = dynamic_cast<vqe_filter_facepartbeauty_config_st*>(param);
    if (!content || !config) {
        VQE_LOGI("FacePartBeautyParser: input param nullptr, contentJson(%p), config(%p)", static_cast<void*>(content),
                 static_cast<void*>(param));
        return false;
    }
    config->resourceDir = getResourceDir();
    return true;
}

}  // namespace VQE
