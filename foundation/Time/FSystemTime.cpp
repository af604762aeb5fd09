#include "foundation/Time/FSystemTime.h"

#include <sys/time.h>

#include <atomic>
#include <chrono>

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

namespace {

int64_t systemMonotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool systemWallClock(int64_t* seconds, int64_t* micros) {
    struct timeval tv {};
    if (gettimeofday(&tv, nullptr) != 0) return false;
    *seconds = tv.tv_sec;
    *micros = tv.tv_usec;
    return true;
}

bool systemLocalTime(std::tm* out) {
    std::time_t now = std::time(nullptr);
    return localtime_r(&now, out) != nullptr;
}

std::atomic<int64_t (*)()> g_monotonic{&systemMonotonicMicros};
std::atomic<bool (*)(int64_t*, int64_t*)> g_wall{&systemWallClock};
std::atomic<bool (*)(std::tm*)> g_local{&systemLocalTime};

bool readWallClock(int64_t* seconds, int64_t* micros) {
    const int ret = g_wall.load(std::memory_order_acquire)(seconds, micros) ? 0 : -1;
    LE_ASSERT_RETURN(!ret, false);
    return true;
}

}  // namespace

void FSystemTime::setClock(const Clock& clock) {
    g_monotonic.store(clock.monotonicMicros ? clock.monotonicMicros : &systemMonotonicMicros);
    g_wall.store(clock.wallClock ? clock.wallClock : &systemWallClock);
    g_local.store(clock.localTime ? clock.localTime : &systemLocalTime);
}

void FSystemTime::resetClock() { setClock(Clock{}); }

double FSystemTime::seconds() {
    return static_cast<double>(g_monotonic.load(std::memory_order_acquire)()) / 1000000.0;
}

int64_t FSystemTime::getSystemTimeMS() {
    int64_t s = 0, us = 0;
    if (!readWallClock(&s, &us)) return 0;
    return s * 1000 + us / 1000;
}

int64_t FSystemTime::getSystemTimeUS() {
    int64_t s = 0, us = 0;
    if (!readWallClock(&s, &us)) return 0;
    return s * 1000000 + us;
}

FDateTime FSystemTime::fromTm(const std::tm& tm) {
    FDateTime dt;
    dt.second = tm.tm_sec;
    dt.minute = tm.tm_min;
    dt.hour = tm.tm_hour;
    dt.day = tm.tm_mday;
    dt.month = tm.tm_mon + 1;
    dt.year = tm.tm_year + 1900;
    dt.weekday = tm.tm_wday == 0 ? 7 : tm.tm_wday;
    return dt;
}

FDateTime FSystemTime::getDateTime() {
    std::tm tm{};
    if (!g_local.load(std::memory_order_acquire)(&tm)) {
        LE_LOGE("FSystemTime: local time unavailable");
        return FDateTime{};
    }
    return fromTm(tm);
}

}  // namespace LustrinEngine
