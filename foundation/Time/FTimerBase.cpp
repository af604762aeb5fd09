#include "foundation/Time/FTimerBase.h"

#include "foundation/Time/FSystemTime.h"

namespace LustrinEngine {

FTimerBase::FTimerBase() : m_start(FSystemTime::seconds()) {}

void FTimerBase::reset() { m_start = FSystemTime::seconds(); }

double FTimerBase::elapsedSeconds() const { return FSystemTime::seconds() - m_start; }

int64_t FTimerBase::elapsedMilliseconds() const {
    return static_cast<int64_t>(elapsedSeconds() * 1000.0);
}

int64_t FTimerBase::elapsedMicroseconds() const {
    return static_cast<int64_t>(elapsedSeconds() * 1000000.0);
}

}  // namespace LustrinEngine
