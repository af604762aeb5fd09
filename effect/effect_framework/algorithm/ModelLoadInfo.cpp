#include "effect/effect_framework/algorithm/ModelLoadInfo.h"

#include <cjson/cJSON.h>

std::shared_ptr<ModelLoadEventInfo> ModelLoadInfo::createInfo() {
    auto event = std::make_shared<ModelLoadEventInfo>();
    m_events.push_back(event);
    return event;
}

cJSON* ModelLoadInfo::dump() const {
    cJSON* array = cJSON_CreateArray();
    if (!array) return nullptr;
    for (const auto& event : m_events) {
        if (!event) continue;
        if (cJSON* item = event->dump()) cJSON_AddItemToArray(array, item);
    }
    return array;
}
