#include "effect/ZaskAlgorithm/HdrNet/HdrPreConfig.h"

#include <cJSON.h>

#include <cstring>

#include "effect/base/VqeAlgorithmArrayExtParam.h"

namespace VQE {

namespace {

// Variants 2 and 3 run at an interval; the others on every frame.
bool runsAtInterval(int modelType) { return modelType == 2 || modelType == 3; }

bool isInteger(const cJSON* item) {
    return cJSON_IsNumber(item) && item->valuedouble == static_cast<double>(item->valueint);
}

}  // namespace

void HdrPreConfig::defaultInit() {
    model_type = 2;
    detect_interval = 6;
    model_name = "hdrnetmodel/zv_hdrnet_effect_v4.0.model";
    use_external_model = false;
    priority = 0;
    dirty = true;
}

HdrPreConfig::HdrPreConfig(const vqe_hdrnet_detect_ext_param_st& param) {
    defaultInit();
    model_name.assign(param.modelPath, strnlen(param.modelPath, sizeof(param.modelPath)));
    model_type = param.modelType;
    use_external_model = param.useExternalModel;
    detect_interval = runsAtInterval(model_type) ? 6 : 1;
}

HdrPreConfig::HdrPreConfig(const cJSON* json) {
    defaultInit();
    priority = -1;
    if (!json) return;
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, "priority");
    if (isInteger(item)) priority = item->valueint;
    item = cJSON_GetObjectItemCaseSensitive(json, "model_name");
    if (cJSON_IsString(item)) model_name = item->valuestring;
    item = cJSON_GetObjectItemCaseSensitive(json, "model_type");
    if (isInteger(item)) model_type = item->valueint;
    detect_interval = 6;
    item = cJSON_GetObjectItemCaseSensitive(json, "detect_interval");
    if (isInteger(item)) detect_interval = item->valueint;
    item = cJSON_GetObjectItemCaseSensitive(json, "use_sticker_model");
    if (cJSON_IsBool(item)) use_external_model = cJSON_IsTrue(item);
    item = cJSON_GetObjectItemCaseSensitive(json, "sticker_dir");
    if (use_external_model && cJSON_IsString(item)) model_name = std::string(item->valuestring) + model_name;
    if (!runsAtInterval(model_type)) detect_interval = 1;
}

bool HdrPreConfig::checkValid() const { return model_name.find("zv_hdrnet") != std::string::npos; }

bool HdrPreConfig::updateIfHighPriority(const HdrPreConfig& other) {
    if (!other.checkValid() || other.priority < priority) return false;
    *this = other;
    dirty = true;
    return true;
}

}  // namespace VQE
