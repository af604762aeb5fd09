#pragma once
// Stopwatch over the monotonic clock (FSystemTime::seconds).  One thread only.

#include <cstdint>

namespace LustrinEngine {

class FTimerBase {
public:
    FTimerBase();
    void reset();
    double elapsedSeconds() const;
    int64_t elapsedMilliseconds() const;
    int64_t elapsedMicroseconds() const;

private:
    double m_start;
};

}  // namespace LustrinEngine
