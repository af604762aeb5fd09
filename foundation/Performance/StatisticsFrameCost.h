#pragma once
// Times named points inside a frame and reports per-segment costs, averaged
// over frames, through the engine log (level 30, tag "Performance").
//
// Each frame runs beginRecord -> trigStatisticsPoint(tag)... -> endRecord.
// Point times are cumulative from the frame start, so a printed point shows
// the cost of the segment that ends there.  Used from one thread; no lock.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace LustrinEngine {

enum PerformanceEvaluateType {
    PET_RENDER_THREAD = 0,
    PET_ALGORITHM_THREAD = 1,
    PET_FIRST_FRAME = 2,
    PET_EFFECT_SWITCH = 3,
};

constexpr const char* PET_FIRST_FRAME_END = "PET_FIRST_FRAME_END";

class StatisticsFrameCost {
public:
    explicit StatisticsFrameCost(PerformanceEvaluateType kind);

    void beginRecord();
    bool trigStatisticsPoint(const std::string& tag);
    void endRecord();
    void printLog();
    void reset();

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    PerformanceEvaluateType kind() const { return m_kind; }
    const std::string& name() const { return m_name; }
    unsigned frameCount() const { return m_frameCount; }
    bool isRecording() const { return m_recording; }
    bool tagMismatch() const { return m_tagMismatch; }
    const std::map<unsigned, std::string>& pointNames() const { return m_pointNames; }
    const std::vector<double>& pointTimes() const { return m_pointTimes; }

    static const char* kindName(PerformanceEvaluateType kind);

private:
    static int64_t nowMs();

    int64_t m_frameStart = 0;
    unsigned m_frameCount = 0;
    unsigned m_pointIndex = 0;
    bool m_tagMismatch = false;
    bool m_enabled = false;
    std::map<unsigned, std::string> m_pointNames;
    std::vector<double> m_pointTimes;
    PerformanceEvaluateType m_kind;
    std::string m_name;
    bool m_recording = false;
};

}  // namespace LustrinEngine
