#pragma once
// Wall-clock time for frame-driven timers and actions.

#include <chrono>
#include <cstdint>

namespace VRC {

class TimeUtil {
public:
    // Milliseconds since the epoch, from the system clock (it may be set back).
    static uint64_t getCurTime() {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
};

}  // namespace VRC
