#include "foundation/Performance/StatisticsFrameCost.h"

#include "foundation/Time/FSystemTime.h"
#include "foundation/log/LELogSystem.h"

#define PERF_LOG(fmt, ...) LE_LOGT(::LustrinEngine::LE_LOG_SYSTEM, "Performance", fmt, ##__VA_ARGS__)

namespace LustrinEngine {

const char* StatisticsFrameCost::kindName(PerformanceEvaluateType kind) {
    switch (kind) {
        case PET_RENDER_THREAD: return "Frame Cost (Render Thread):";
        case PET_ALGORITHM_THREAD: return "Frame Cost (Algorithm Thread):";
        case PET_FIRST_FRAME: return "First Frame:";
        case PET_EFFECT_SWITCH: return "Effect Switch";
    }
    return "?";
}

StatisticsFrameCost::StatisticsFrameCost(PerformanceEvaluateType kind)
    : m_kind(kind), m_name(kindName(kind)) {}

int64_t StatisticsFrameCost::nowMs() { return FSystemTime::getSystemTimeUS() / 1000; }

void StatisticsFrameCost::beginRecord() {
    if (!m_enabled) return;
    ++m_frameCount;
    m_frameStart = nowMs();
    m_pointIndex = 0;
    m_recording = true;
}

bool StatisticsFrameCost::trigStatisticsPoint(const std::string& tag) {
    if (m_frameCount == 0 || !m_enabled || !m_recording) return false;
    const double elapsed = static_cast<double>(nowMs() - m_frameStart);
    if (m_kind == PET_FIRST_FRAME) {
        if (tag == PET_FIRST_FRAME_END) {
            printLog();
            m_enabled = false;
            return false;
        }
        m_pointNames[m_pointIndex] = tag + std::to_string(m_frameCount);
        m_pointTimes.push_back(elapsed);
        ++m_pointIndex;
        return true;
    }
    auto it = m_pointNames.find(m_pointIndex);
    if (it == m_pointNames.end()) {
        m_pointNames[m_pointIndex] = tag;
        // Indices are only ever added in order, so the new index is the vector's end.
        m_pointTimes.resize(m_pointIndex + 1, 0.0);
    } else if (it->second != tag) {
        PERF_LOG("%s: point%d tag = %s, current frame tag = %s", m_name.c_str(),
                 static_cast<int>(m_pointIndex), it->second.c_str(), tag.c_str());
        m_tagMismatch = true;
        return false;
    }
    m_pointTimes[m_pointIndex] += elapsed;
    ++m_pointIndex;
    return true;
}

void StatisticsFrameCost::endRecord() {
    if (!m_recording) return;
    m_recording = false;
    switch (m_kind) {
        case PET_EFFECT_SWITCH:
            printLog();
            reset();
            break;
        case PET_FIRST_FRAME:
            printLog();
            m_enabled = false;
            break;
        case PET_RENDER_THREAD:
        case PET_ALGORITHM_THREAD:
            if (m_tagMismatch) {
                PERF_LOG("%s: Render chain has Changed ========== \n \n ", m_name.c_str());
                printLog();
                reset();
            }
            break;
    }
}

void StatisticsFrameCost::printLog() {
    if (!m_enabled || m_frameCount == 0) return;
    const unsigned n = m_frameCount;
    const double total = m_pointTimes.empty() ? 0.0 : m_pointTimes.back();
    double divisor = n;
    if (m_kind == PET_RENDER_THREAD) {
        PERF_LOG("%s: frame count = %d", m_name.c_str(), static_cast<int>(n));
        // No measured time yet (all points in the same millisecond): no rate to report.
        PERF_LOG("%s: fps = %f", m_name.c_str(), total > 0.0 ? n / total * 1000.0 : 0.0);
        PERF_LOG("%s: all = %f ms", m_name.c_str(), total / n);
    } else if (m_kind == PET_FIRST_FRAME) {
        divisor = 1.0;
        PERF_LOG("%s: all = %f ms", m_name.c_str(), total);
    } else {
        PERF_LOG("%s: all = %f ms", m_name.c_str(), total / n);
    }
    double previous = 0.0;
    for (size_t i = 0; i < m_pointTimes.size(); ++i) {
        auto it = m_pointNames.find(static_cast<unsigned>(i));
        const char* pointName = it == m_pointNames.end() ? "" : it->second.c_str();
        PERF_LOG("%s: point%d %s time = %lf ms", m_name.c_str(), static_cast<int>(i), pointName,
                 (m_pointTimes[i] - previous) / divisor);
        previous = m_pointTimes[i];
    }
}

void StatisticsFrameCost::reset() {
    PERF_LOG("%s: reset !!! \n \n", m_name.c_str());
    m_frameStart = 0;
    m_frameCount = 0;
    m_pointIndex = 0;
    m_pointNames.clear();
    m_pointTimes.clear();
    m_tagMismatch = false;
    m_recording = false;
}

}  // namespace LustrinEngine
