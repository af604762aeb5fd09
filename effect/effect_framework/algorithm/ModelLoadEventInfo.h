#pragma once
// The usage event of one model load.  Filled while a model is looked up and
// read; the first flush that finds something set sends one event
// "effect_event_load_model" (category "performance") and clears the record,
// so an event is reported once.  The destructor flushes, so an event nobody
// flushed is reported when its last owner drops it.

#include <cstdint>
#include <memory>
#include <string>

#include "effect/effect_framework/algorithm/ModelInfo.h"
#include "effect/effect_framework/algorithm/StatisticsInfo.h"

class ModelLoadEventInfo : public StatisticsInfo {
public:
    ModelLoadEventInfo();
    ~ModelLoadEventInfo() override;
    ModelLoadEventInfo(const ModelLoadEventInfo&) = delete;
    ModelLoadEventInfo& operator=(const ModelLoadEventInfo&) = delete;

    // Error reason "empty file", code -1000, not successful.
    void fillEmptyFileError();
    void setError(int32_t code);
    void setErrorReason(const std::string& reason);

    // A fresh model info, successful, no reason, code 0, not changed.
    void clear() override;
    // Reports the event when it or its model info changed, then clears it.
    void flush() override;
    // The model info's six members plus "is_success", "error_code", "error_reason".
    cJSON* dump() const override;

    const std::shared_ptr<VQE::ModelInfo>& modelInfo() const { return m_modelInfo; }
    int32_t isSuccess() const { return m_isSuccess ? 1 : 0; }
    int32_t errorCode() const { return m_errorCode; }
    const std::string& errorReason() const { return m_errorReason; }

    static constexpr const char* kEventName = "effect_event_load_model";

private:
    std::shared_ptr<VQE::ModelInfo> m_modelInfo;
    bool m_isSuccess = true;
    std::string m_errorReason;
    int32_t m_errorCode = 0;
};
