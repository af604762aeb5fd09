#include "foundation/Performance/PerformanceCap.h"

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

PerformanceEvaluate::PerformanceEvaluate() {
    for (int mode = 1; mode <= 5; ++mode) m_switches[mode] = true;
}

void PerformanceEvaluate::setSwitchStatus(PerformanceEvaluateSwitchMode mode, bool on) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_switches[mode] = on;
}

bool PerformanceEvaluate::getSwitchStatus(PerformanceEvaluateSwitchMode mode) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_switches.find(mode);
    return it == m_switches.end() ? true : it->second;
}

PerformanceCap::PerformanceCap() {
    for (int kind = 0; kind < kKindCount; ++kind) {
        m_recorders[kind] = std::make_unique<StatisticsFrameCost>(static_cast<PerformanceEvaluateType>(kind));
    }
}

StatisticsFrameCost* PerformanceCap::getStatisticsFrameCost(int kind) {
    if (kind < 0 || kind >= kKindCount) {
        LE_LOGE("PerformanceCap: unknown recorder kind %d", kind);
        return nullptr;
    }
    return m_recorders[kind].get();
}

}  // namespace LustrinEngine
