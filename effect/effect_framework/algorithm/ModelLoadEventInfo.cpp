#include "effect/effect_framework/algorithm/ModelLoadEventInfo.h"

#include <cjson/cJSON.h>

#include "foundation/log/TrevixTracker.h"

ModelLoadEventInfo::ModelLoadEventInfo() : m_modelInfo(std::make_shared<VQE::ModelInfo>()) {}

ModelLoadEventInfo::~ModelLoadEventInfo() { flush(); }

void ModelLoadEventInfo::flush() {
    if (!m_changed && !(m_modelInfo && m_modelInfo->changed())) return;
    if (!m_modelInfo) m_modelInfo = std::make_shared<VQE::ModelInfo>();
    {
        VQEBasic::PolicySafeTracker tracker(kEventName, "performance");
        tracker.putValSafe("name", m_modelInfo->name());
        tracker.putValSafe("md5", m_modelInfo->md5());
        tracker.putValSafe("path", m_modelInfo->path());
        tracker.putVal("size", m_modelInfo->size());
        tracker.putValSafe("algorithm_name", m_modelInfo->algorithmName());
        tracker.putVal("is_success", isSuccess());
        tracker.putVal("error_code", m_errorCode);
        tracker.putValSafe("error_reason", m_errorReason);
        tracker.putValSafe("model_dir", m_modelInfo->modelDir());
        // The tracker sends on destruction, after the record is cleared.
        clear();
    }
}

void ModelLoadEventInfo::clear() {
    m_modelInfo = std::make_shared<VQE::ModelInfo>();
    m_isSuccess = true;
    m_errorReason.clear();
    m_errorCode = 0;
    m_changed = false;
}

cJSON* ModelLoadEventInfo::dump() const {
    cJSON* json = m_modelInfo ? m_modelInfo->dump() : VQE::ModelInfo().dump();
    if (!json) return nullptr;
    cJSON_AddBoolToObject(json, "is_success", m_isSuccess);
    cJSON_AddNumberToObject(json, "error_code", m_errorCode);
    cJSON_AddStringToObject(json, "error_reason", m_errorReason.c_str());
    return json;
}

void ModelLoadEventInfo::fillEmptyFileError() {
    m_errorReason = "empty file";
    m_errorCode = -1000;
    m_isSuccess = false;
    m_changed = true;
}

void ModelLoadEventInfo::setError(int32_t code) {
    m_errorCode = code;
    m_isSuccess = false;
    m_changed = true;
}

void ModelLoadEventInfo::setErrorReason(const std::string& reason) {
    m_errorReason = reason;
    m_changed = true;
}
