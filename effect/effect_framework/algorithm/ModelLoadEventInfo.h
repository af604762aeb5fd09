#pragma once
// The usage event of one model load.  Filled while a model is looked up and
// read; when the record goes away and something was set, it sends one event
// "effect_event_load_model" (category "performance") and clears itself.

#include <cstdint>
#include <memory>
#include <string>

#include "effect/effect_framework/algorithm/ModelInfo.h"

class ModelLoadEventInfo {
public:
    ModelLoadEventInfo();
    ~ModelLoadEventInfo();
    ModelLoadEventInfo(const ModelLoadEventInfo&) = delete;
    ModelLoadEventInfo& operator=(const ModelLoadEventInfo&) = delete;

    // Error reason "empty file", code -1000, not successful.
    void fillEmptyFileError();
    void setError(int32_t code);

    const std::shared_ptr<VQE::ModelInfo>& modelInfo() const { return m_modelInfo; }
    int32_t isSuccess() const { return m_isSuccess; }
    int32_t errorCode() const { return m_errorCode; }
    const std::string& errorReason() const { return m_errorReason; }

    static constexpr const char* kEventName = "effect_event_load_model";

private:
    bool m_set = false;
    std::shared_ptr<VQE::ModelInfo> m_modelInfo;
    int32_t m_isSuccess = 1;
    std::string m_errorReason;
    int32_t m_errorCode = 0;
};
