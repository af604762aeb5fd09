#include "effect/Features/FaceGan/parser/FaceGanParser.h"

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

bool FaceGanParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new FaceGanParser(); });
    VQE_LOGD("Parser: register FaceGan parser for %s", PARSER_NAME);
    return true;
}

vqe_protocol_param_st* FaceGanParser::createProtocol() { return new vqe_filter_facegan_config_st(); }

bool FaceGanParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* config = dynamic_cast<vqe_filter_facegan_config_st*>(param);
    if (!content || !config) {
        VQE_LOGI("FaceGanParser: input param nullptr, contentJson(%p), config(%p)", static_cast<void*>(content),
                 static_cast<void*>(param));
        return false;
    }
    config->resourceDir = getResourceDir();
    VRC::JsonUtil::getStringObject(content, "eyeMaskPath", config->eyeMaskPath);
    if (!config->eyeMaskPath.empty() && !VQEBasic::PackagePath::isContained(config->eyeMaskPath)) {
        VQE_LOGE("FaceGanParser: eyeMaskPath %s leaves the package", config->eyeMaskPath.c_str());
        return false;
    }
    return true;
}

}  // namespace VQE
