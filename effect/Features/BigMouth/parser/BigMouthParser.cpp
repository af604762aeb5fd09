#include "effect/Features/BigMouth/parser/BigMouthParser.h"

#include <cjson/cJSON.h>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

namespace {

// Appends the numeric elements of the array `name`; false when there is no
// such array.
bool readNumbers(const cJSON* json, const char* name, std::vector<double>& out) {
    const cJSON* array = cJSON_GetObjectItemCaseSensitive(json, name);
    if (!cJSON_IsArray(array)) return false;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, array) {
        if (cJSON_IsNumber(item)) out.push_back(item->valuedouble);
    }
    return true;
}

}  // namespace

bool BigMouthParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new BigMouthParser(); });
    return true;
}

vqe_protocol_param_st* BigMouthParser::createProtocol() { return new vqe_filter_big_mouth_st(); }

std::unique_ptr<vqe_ft_trigger_st> BigMouthParser::parseTrigger(const cJSON* json) {
    if (!json) return nullptr;
    std::unique_ptr<vqe_ft_trigger_st> trigger(new vqe_ft_trigger_st());
    // The trigger keys are read in order up to the first one missing; the
    // once flag only counts when all of them are there.
    if (JsonUtil::getIntObject(json, "triggerType", trigger->actionMask) &&
        JsonUtil::getIntObject(json, "triggerDelay", trigger->delay) &&
        JsonUtil::getIntObject(json, "triggerLoop", trigger->loopCount) &&
        JsonUtil::getBoolObject(json, "triggerStop", trigger->stopWithoutAction) &&
        JsonUtil::getBoolObject(json, "triggerKeep", trigger->keep)) {
        JsonUtil::getBoolObject(json, "disableOnceTrigger", trigger->once);
    }
    const bool animationComplete = JsonUtil::getBoolObject(json, "animationEnabale", trigger->animation) &&
                                   JsonUtil::getIntObject(json, "animationDuration", trigger->animationLength) &&
                                   JsonUtil::getBoolObject(json, "animationAutoReverse", trigger->autoReverse) &&
                                   JsonUtil::getIntObject(json, "animationDuration", trigger->animationLength) &&
                                   readNumbers(json, "animationKeyValues", trigger->keyValues) &&
                                   readNumbers(json, "animationKeyTimes", trigger->keyTimes);
    if (!animationComplete) return nullptr;
    return trigger;
}

bool BigMouthParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* config = dynamic_cast<vqe_filter_big_mouth_st*>(param);
    std::string type;
    if (!config || !content || !JsonUtil::getStringObject(content, "type", type)) {
        VQE_LOGD("Parser: Error: parse BigMouth filter fail!!!!!");
        return false;
    }
    config->filterType = type;
    JsonUtil::getIntObject(content, "triggerSubType", config->triggerSubType);
    JsonUtil::getFloatObject(content, "intensity", config->intensity);
    JsonUtil::getFloatObject(content, "smoothRatio", config->smoothRatio);
    JsonUtil::getBoolObject(content, "defaultInvisible", config->defaultInvisible);

    const cJSON* triggerJson = cJSON_GetObjectItemCaseSensitive(content, "trigger");
    if (cJSON_IsObject(triggerJson)) {
        std::unique_ptr<vqe_ft_trigger_st> trigger = parseTrigger(triggerJson);
        if (trigger) config->trigger = std::move(trigger);
    }

    JsonUtil::getStringObject(content, "eraseMask", config->eraseMask);
    JsonUtil::getIntObject(content, "pickPartsBit", config->pickPartsBit);
    const cJSON* parts = cJSON_GetObjectItemCaseSensitive(content, "parts");
    if (cJSON_IsArray(parts)) {
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, parts) {
            vqe_big_mouth_part_st part;
            JsonUtil::getIntObject(item, "partType", part.partType);
            JsonUtil::getFloatObject(item, "scale", part.scale);
            JsonUtil::getFloatObject(item, "offsetX", part.offsetX);
            JsonUtil::getFloatObject(item, "offsetY", part.offsetY);
            config->parts.push_back(part);
        }
    }
    return true;
}

}  // namespace VQE
