#pragma once
// The status of each lifecycle stage of an algorithm (or node), its last run
// time, per-stage callbacks and integer diagnostics.

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "foundation/Thread/RefBase.h"

namespace Zask {

enum ZaskAlgorithmStage : uint32_t {
    ZASK_ALGORITHM_PRECONFIG = 1,
    ZASK_ALGORITHM_INIT = 2,
    ZASK_ALGORITHM_APPLY = 4,
    ZASK_ALGORITHM_EXECUTE = 8,
    ZASK_ALGORITHM_DESTROY = 16,
};

class ZaskAlgorithmProfiler : public LustrinEngine::RefBase {
public:
    using StageCallback = std::function<void(uint32_t status)>;

    void setPreConfigStatus(uint32_t status);
    void setInitStatus(uint32_t status);
    void setApplyStatus(uint32_t status);
    void setExecuteStatus(uint32_t status);
    void setDestroyStatus(uint32_t status);
    uint32_t getPreConfigStatus() const { return m_preConfigStatus; }
    uint32_t getInitStatus() const { return m_initStatus; }
    uint32_t getApplyStatus() const { return m_applyStatus; }
    uint32_t getExecuteStatus() const { return m_executeStatus; }
    uint32_t getDestroyStatus() const { return m_destroyStatus; }
    void setRunTimeStamp(double seconds) { m_runTimeStamp = seconds; }
    double getRunTimeStamp() const { return m_runTimeStamp; }

    void setParam(int32_t key, int32_t value) { m_intParams[key] = value; }
    bool getIntParam(int32_t key, int32_t& out) const;

    // Statuses and run time to 0; callbacks and diagnostics stay.
    void reset();
    // Statuses and run time only.
    void copyFrom(const ZaskAlgorithmProfiler* other);
    void addStageCallBack(uint32_t stage, StageCallback callback);
    void activeStageCallBack(uint32_t stage);

private:
    uint32_t m_preConfigStatus = 0;
    uint32_t m_initStatus = 0;
    uint32_t m_executeStatus = 0;
    uint32_t m_applyStatus = 0;
    uint32_t m_destroyStatus = 0;
    double m_runTimeStamp = 0.0;
    std::unordered_map<uint32_t, StageCallback> m_stageCallbacks;
    std::unordered_map<int32_t, int32_t> m_intParams;
};

}  // namespace Zask
