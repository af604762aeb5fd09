#pragma once
// On/off switches the owner consults before measuring parts of its work.

#include <mutex>
#include <unordered_map>

namespace LustrinEngine {

using PerformanceEvaluateSwitchMode = int;

class PerformanceEvaluate {
public:
    // Modes 1 to 5 exist and start switched on.
    PerformanceEvaluate();
    void setSwitchStatus(PerformanceEvaluateSwitchMode mode, bool on);
    // A mode without an entry counts as on.
    bool getSwitchStatus(PerformanceEvaluateSwitchMode mode) const;

private:
    mutable std::mutex m_lock;
    std::unordered_map<PerformanceEvaluateSwitchMode, bool> m_switches;
};

}  // namespace LustrinEngine
