#include "vision/modules/ar_scan/src/common/MsTimer.h"

#include <chrono>

namespace vorpa {
namespace arscan_common {

int64_t MsTimer::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

MsTimer::MsTimer() : start_(now()), last_(start_) {}

float MsTimer::Stop() {
    last_ = now();
    return accumulated_ + float(double(last_ - start_) * 1e-6);
}

void MsTimer::Pause() {
    last_ = now();
    accumulated_ += float(double(last_ - start_) * 1e-6);
}

void MsTimer::StartFromPause() { start_ = now(); }

void MsTimer::Restart() {
    accumulated_ = 0;
    start_ = now();
}

}  // namespace arscan_common
}  // namespace vorpa
