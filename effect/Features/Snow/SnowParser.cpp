#include "effect/Features/Snow/SnowParser.h"

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

bool SnowParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new SnowParser(); });
    return true;
}

bool SnowParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* snow = dynamic_cast<vqe_filter_snow_st*>(param);
    if (!content || !snow) {
        VQE_LOGI("%s [%s %d] SnowParser: input param nullptr, contentJson(%p), snowEffect(%p)", "SnowParser",
                 "parseContent", __LINE__, static_cast<void*>(content), static_cast<void*>(param));
        return false;
    }
    snow->resourceDir = getResourceDir();
    using VRC::JsonUtil;
    JsonUtil::getFloatObject(content, "velocityX", snow->velocityX);
    JsonUtil::getFloatObject(content, "velocityRX", snow->velocityRX);
    JsonUtil::getFloatObject(content, "velocityY", snow->velocityY);
    JsonUtil::getFloatObject(content, "velocityRY", snow->velocityRY);
    JsonUtil::getFloatObject(content, "mass", snow->mass);
    JsonUtil::getFloatObject(content, "melt", snow->melt);
    JsonUtil::getIntObject(content, "fallType", snow->fallType);
    std::string image;
    if (!JsonUtil::getStringObject(content, "snowImage", image)) return false;
    std::string dir = getResourceDir();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!VQEBasic::PackagePath::resolve(dir, image, snow->snowImage)) return false;
    return true;
}

}  // namespace VQE
