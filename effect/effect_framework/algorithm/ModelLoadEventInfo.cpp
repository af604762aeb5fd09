#include "effect/effect_framework/algorithm/ModelLoadEventInfo.h"

#include "foundation/log/TrevixTracker.h"

ModelLoadEventInfo::ModelLoadEventInfo() : m_modelInfo(std::make_shared<VQE::ModelInfo>()) {}

ModelLoadEventInfo::~ModelLoadEventInfo() {
    if (!m_set && !(m_modelInfo && m_modelInfo->changed())) return;
    VQEBasic::TrevixTracker tracker(kEventName, "performance");
    tracker.putVal("name", m_modelInfo->name());
    tracker.putVal("md5", m_modelInfo->md5());
    tracker.putVal("path", m_modelInfo->path());
    tracker.putVal("size", m_modelInfo->size());
    tracker.putVal("algorithm_name", m_modelInfo->algorithmName());
    tracker.putVal("is_success", m_isSuccess);
    tracker.putVal("error_code", m_errorCode);
    tracker.putVal("error_reason", m_errorReason);
    tracker.putVal("model_dir", m_modelInfo->modelDir());
    tracker.flush();
    m_modelInfo->flush();
    m_set = false;
}

void ModelLoadEventInfo::fillEmptyFileError() {
    m_errorReason = "empty file";
    m_errorCode = -1000;
    m_isSuccess = 0;
    m_set = true;
}

void ModelLoadEventInfo::setError(int32_t code) {
    m_errorCode = code;
    m_isSuccess = 0;
    m_set = true;
}
