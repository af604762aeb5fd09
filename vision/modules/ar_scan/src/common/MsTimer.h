#pragma once
// Stage stopwatch of the AR scan, in milliseconds on a monotonic clock.
#include <cstdint>

namespace vorpa {
namespace arscan_common {

class MsTimer {
public:
    MsTimer();  // starts
    // Accumulated time plus the time since the last start; the accumulated
    // value does not change.
    float Stop();
    // Adds the time since the last start to the accumulated value.
    void Pause();
    void StartFromPause();
    void Restart();

    float Accumulated() const { return accumulated_; }

private:
    static int64_t now();

    int64_t start_ = 0;
    int64_t last_ = 0;
    float accumulated_ = 0;
};

}  // namespace arscan_common
}  // namespace vorpa
