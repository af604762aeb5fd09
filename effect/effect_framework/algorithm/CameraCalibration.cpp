#include "effect/effect_framework/algorithm/CameraCalibration.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cctype>

namespace VQE {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

CalibrationParse parseCameraCalibration(const char* text, size_t size, vrc_effect_devicesParam_st& out) {
    out = vrc_effect_devicesParam_st();
    cJSON* root = text && size ? cJSON_ParseWithLength(text, size) : nullptr;
    if (!root) return CalibrationParse::BadJson;
    const cJSON* count = cJSON_GetObjectItemCaseSensitive(root, "deviceNum");
    if (!cJSON_IsNumber(count)) {
        cJSON_Delete(root);
        return CalibrationParse::NoDeviceNum;
    }
    out.deviceNum = count->valueint;
    const cJSON* devices = cJSON_GetObjectItemCaseSensitive(root, "devices");
    const cJSON* list = cJSON_IsArray(devices) ? devices : nullptr;
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, list) {
        const cJSON* name = cJSON_GetObjectItemCaseSensitive(entry, "deviceStr");
        const cJSON* intrinsic = cJSON_GetObjectItemCaseSensitive(entry, "intrinsic");
        const cJSON* delta = cJSON_GetObjectItemCaseSensitive(entry, "timestampD");
        if (!cJSON_IsString(name) || !cJSON_IsArray(intrinsic) || !cJSON_IsNumber(delta)) continue;
        vrc_effect_device_st device;
        int taken = 0;
        const cJSON* value = nullptr;
        cJSON_ArrayForEach(value, intrinsic) {
            if (taken == 4) break;
            if (!cJSON_IsNumber(value)) break;
            device.intrinsic[taken++] = static_cast<float>(value->valuedouble);
        }
        // Fewer than four numbers would leave intrinsics unset: not a usable entry.
        if (taken < 4) continue;
        device.deviceStr = name->valuestring;
        device.timestampD = static_cast<float>(delta->valuedouble);
        out.devices.push_back(std::move(device));
    }
    cJSON_Delete(root);
    return CalibrationParse::Ok;
}

const vrc_effect_device_st* findCalibration(const vrc_effect_devicesParam_st& table, const std::string& deviceName) {
    const std::string wanted = lower(deviceName);
    for (const auto& device : table.devices) {
        if (lower(device.deviceStr) == wanted) return &device;
    }
    return nullptr;
}

}  // namespace VQE
