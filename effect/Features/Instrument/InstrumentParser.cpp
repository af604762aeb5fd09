#include "effect/Features/Instrument/InstrumentParser.h"

#include <cjson/cJSON.h>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

bool InstrumentParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new InstrumentParser(); });
    return true;
}

bool InstrumentParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_filter_instrument_st*>(param);
    if (!content || !record) {
        VQE_LOGI("InstrumentParser: input param nullptr, contentJson(%p), instrument(%p)", static_cast<void*>(content),
                 static_cast<void*>(param));
        return false;
    }
    record->resourceDir = getResourceDir();
    if (const cJSON* p = VRC::JsonUtil::getJsonObject(content, "param")) {
        VRC::JsonUtil::getFloatObject(p, "above_beatline_ratio", record->aboveBeatline);
        VRC::JsonUtil::getFloatObject(p, "below_beatline_ratio", record->belowBeatline);
        VRC::JsonUtil::getFloatObject(p, "left_split_ratio", record->leftSplit);
        VRC::JsonUtil::getFloatObject(p, "middle_split_radio", record->middleSplit);
        VRC::JsonUtil::getFloatObject(p, "right_split_ratio", record->rightSplit);
        VRC::JsonUtil::getFloatObject(p, "dampling_ratio", record->dampling);
        VRC::JsonUtil::getIntObject(p, "sleep_time", record->sleepTime);
    }
    const cJSON* audio = cJSON_GetObjectItemCaseSensitive(content, "audio");
    if (!cJSON_IsArray(audio)) {
        VQE_LOGE("InstrumentParser: no audio list");
        return false;
    }
    record->audio.clear();
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, audio) {
        std::string name = cJSON_IsString(item) ? item->valuestring : "";
        if (!name.empty() && !VQEBasic::PackagePath::isContained(name)) {
            VQE_LOGE("InstrumentParser: audio %s leaves the package", name.c_str());
            name.clear();
        }
        record->audio.push_back(name);
    }
    record->actionAudio.clear();
    const cJSON* pairs = cJSON_GetObjectItemCaseSensitive(content, "action_audio");
    cJSON_ArrayForEach(item, pairs) {
        vqe_instrument_action_audio_st pair;
        if (!VRC::JsonUtil::getIntObject(item, "action_id", pair.actionId) ||
            !VRC::JsonUtil::getIntObject(item, "audio_id", pair.audioId))
            continue;
        record->actionAudio.push_back(pair);
    }
    return true;
}

}  // namespace VQE
