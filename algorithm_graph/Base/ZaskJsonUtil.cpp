#include "algorithm_graph/Base/ZaskJsonUtil.h"

#include <cjson/cJSON.h>

namespace Zask {

namespace {

const cJSON* member(const cJSON* object, const char* name) {
    if (!object || !name) return nullptr;
    return cJSON_GetObjectItemCaseSensitive(object, name);
}

}  // namespace

bool ZaskJsonUtil::getBoolObject(const cJSON* object, const char* name, bool& out) {
    const cJSON* item = member(object, name);
    if (cJSON_IsBool(item)) {
        out = cJSON_IsTrue(item);
        return true;
    }
    if (cJSON_IsNumber(item)) {
        out = item->valueint != 0;
        return true;
    }
    return false;
}

bool ZaskJsonUtil::getStringObject(const cJSON* object, const char* name, std::string& out) {
    const cJSON* item = member(object, name);
    if (!cJSON_IsString(item) || !item->valuestring) return false;
    out = item->valuestring;
    return true;
}

bool ZaskJsonUtil::getIntObject(const cJSON* object, const char* name, int32_t& out) {
    const cJSON* item = member(object, name);
    if (!cJSON_IsNumber(item)) return false;
    out = item->valueint;
    return true;
}

const cJSON* ZaskJsonUtil::getJsonArray(const cJSON* object, const char* name) {
    const cJSON* item = member(object, name);
    return cJSON_IsArray(item) ? item : nullptr;
}

const cJSON* ZaskJsonUtil::getJsonObject(const cJSON* object, const char* name) {
    const cJSON* item = member(object, name);
    return cJSON_IsObject(item) ? item : nullptr;
}

void ZaskJsonUtil::bypassJsonArray(const cJSON* array, const std::function<void(const cJSON*, int)>& func) {
    if (!array || !func) return;
    int index = 0;
    for (const cJSON* item = array->child; item; item = item->next) func(item, index++);
}

}  // namespace Zask
