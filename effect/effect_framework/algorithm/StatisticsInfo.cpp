#include "effect/effect_framework/algorithm/StatisticsInfo.h"

#include <cjson/cJSON.h>

#include <cstdlib>

std::string StatisticsInfo::print() const {
    cJSON* json = dump();
    if (!json) return std::string();
    std::string text;
    if (char* raw = cJSON_PrintUnformatted(json)) {
        text = raw;
        cJSON_free(raw);
    }
    cJSON_Delete(json);
    return text;
}
