#pragma once
// Clocks of the scene-engine family: a monotonic clock in seconds, wall-clock
// time in milliseconds and microseconds, and the local calendar date.
//
// The clock sources are replaceable (setClock) so that code built on them can
// be tested without the real clocks; the default is the system's.

#include <cstdint>
#include <ctime>

namespace LustrinEngine {

// Local date and time: month 1..12, four-digit year, weekday 1 Monday .. 7 Sunday.
struct FDateTime {
    int second = 0;
    int minute = 0;
    int hour = 0;
    int day = 0;
    int month = 0;
    int year = 0;
    int weekday = 0;
};

class FSystemTime {
public:
    struct Clock {
        // Steady clock in whole microseconds.
        int64_t (*monotonicMicros)() = nullptr;
        // Wall clock since the epoch; false when it cannot be read.
        bool (*wallClock)(int64_t* seconds, int64_t* micros) = nullptr;
        // Local broken-down time now; false when it cannot be converted.
        bool (*localTime)(std::tm* out) = nullptr;
    };

    // Replaces the clock sources; a null member keeps the system source for it.
    static void setClock(const Clock& clock);
    static void resetClock();

    static double seconds();
    static int64_t getSystemTimeMS();
    static int64_t getSystemTimeUS();
    static FDateTime getDateTime();
    // The record for a broken-down time as the C library fills it.
    static FDateTime fromTm(const std::tm& tm);
};

}  // namespace LustrinEngine
