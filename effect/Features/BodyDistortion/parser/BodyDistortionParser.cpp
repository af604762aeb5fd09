#include "effect/Features/BodyDistortion/parser/BodyDistortionParser.h"

#include <cjson/cJSON.h>

#include <memory>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/Files/PackageText.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

int BodyDistortionParser::registerParser() {
    ParserFactory::registerParser(TYPE_NAME, []() -> BaseParser* { return new BodyDistortionParser(); });
    return 1;
}

bool BodyDistortionParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_filter_body_distortion_st*>(param);
    if (!record || !content) return false;
    std::string type;
    if (!JsonUtil::getStringObject(content, "type", type)) return false;
    if (type != "LegDistortionCommon" && type != "BodyDistortionCommon" && type != "AllSlimCommon") return false;
    record->filterType = type;
    std::string path;
    if (!JsonUtil::getStringObject(content, "path", path)) return false;

    // The distortion file is package content: it must stay in the package.
    std::string full;
    if (!VQEBasic::PackagePath::resolve(getResourceDir(), path, full)) return false;
    std::string text;
    if (!VQEBasic::readPackageText(getResourceDir(), full, text) || text.empty()) {
        VQE_LOGE("Parser: Distortion fx file %s is not valid.....", full.c_str());
        return false;
    }
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
    if (!root) {
        VQE_LOGE("Parser: Distortion cJson parse fail.....");
        return false;
    }
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(root.get(), "distortions");
    if (!cJSON_IsArray(list)) {
        VQE_LOGE("Parser: Distortion arrary cJson parse fail.....");
        return false;
    }
    for (const cJSON* element = list->child; element; element = element->next) {
        vqe_body_distortion_item_st item;
        if (parseDistortionData(element, item)) record->items.push_back(item);
    }
    return true;
}

bool BodyDistortionParser::parseDistortionData(const cJSON* object, vqe_body_distortion_item_st& item) {
    if (!cJSON_IsObject(object)) return false;
    const cJSON* scale = cJSON_GetObjectItemCaseSensitive(object, "scale");
    if (!cJSON_IsNumber(scale)) return false;
    item.scale = static_cast<float>(scale->valuedouble);
    JsonUtil::getStringObject(object, "fragmentShader", item.fragmentShader);
    if (item.fragmentShader != "default") {
        std::string full;
        if (!VQEBasic::PackagePath::resolve(getResourceDir(), item.fragmentShader, full)) return false;
        item.fragmentShader = full;
    }
    // Softening items (scale below 1) average over a short window.
    item.count = item.scale < 1.0f ? 5 : 30;
    JsonUtil::getIntObject(object, "count", item.count);
    JsonUtil::getFloatObject(object, "prob", item.prob);
    JsonUtil::getFloatObject(object, "head_rate", item.head_rate);
    return true;
}

}  // namespace VQE
