#include "algorithm_graph/Base/ZaskAlgorithmProfiler.h"

#include "algorithm_graph/Base/internal/AssertLine.h"

namespace Zask {

void ZaskAlgorithmProfiler::setPreConfigStatus(uint32_t status) {
    m_preConfigStatus = status;
    activeStageCallBack(ZASK_ALGORITHM_PRECONFIG);
}
void ZaskAlgorithmProfiler::setInitStatus(uint32_t status) {
    m_initStatus = status;
    activeStageCallBack(ZASK_ALGORITHM_INIT);
}
void ZaskAlgorithmProfiler::setApplyStatus(uint32_t status) {
    m_applyStatus = status;
    activeStageCallBack(ZASK_ALGORITHM_APPLY);
}
void ZaskAlgorithmProfiler::setExecuteStatus(uint32_t status) {
    m_executeStatus = status;
    activeStageCallBack(ZASK_ALGORITHM_EXECUTE);
}
void ZaskAlgorithmProfiler::setDestroyStatus(uint32_t status) {
    m_destroyStatus = status;
    activeStageCallBack(ZASK_ALGORITHM_DESTROY);
}

bool ZaskAlgorithmProfiler::getIntParam(int32_t key, int32_t& out) const {
    auto found = m_intParams.find(key);
    if (found == m_intParams.end()) return false;
    out = found->second;
    return true;
}

void ZaskAlgorithmProfiler::reset() {
    m_preConfigStatus = m_initStatus = m_executeStatus = m_applyStatus = m_destroyStatus = 0;
    m_runTimeStamp = 0.0;
}

void ZaskAlgorithmProfiler::copyFrom(const ZaskAlgorithmProfiler* other) {
    if (!other) {
        ZASK_ASSERT_LINE("profiler");
        return;
    }
    m_preConfigStatus = other->m_preConfigStatus;
    m_initStatus = other->m_initStatus;
    m_executeStatus = other->m_executeStatus;
    m_applyStatus = other->m_applyStatus;
    m_destroyStatus = other->m_destroyStatus;
    m_runTimeStamp = other->m_runTimeStamp;
}

void ZaskAlgorithmProfiler::addStageCallBack(uint32_t stage, StageCallback callback) {
    m_stageCallbacks[stage] = std::move(callback);
}

void ZaskAlgorithmProfiler::activeStageCallBack(uint32_t stage) {
    if (m_stageCallbacks.empty()) return;
    uint32_t status = 0;
    switch (stage) {
        case ZASK_ALGORITHM_PRECONFIG: status = m_preConfigStatus; break;
        case ZASK_ALGORITHM_INIT: status = m_initStatus; break;
        case ZASK_ALGORITHM_APPLY: status = m_applyStatus; break;
        case ZASK_ALGORITHM_EXECUTE: status = m_executeStatus; break;
        case ZASK_ALGORITHM_DESTROY: status = m_destroyStatus; break;
        default: return;
    }
    auto found = m_stageCallbacks.find(stage);
    if (found != m_stageCallbacks.end() && found->second) found->second(status);
}

}  // namespace Zask
