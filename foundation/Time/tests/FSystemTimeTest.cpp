#include "foundation/Time/FSystemTime.h"
#include "foundation/Time/FTimerBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/log/LELogSystem.h"

using namespace LustrinEngine;

namespace {

int64_t g_fakeMicros = 0;
bool g_wallOk = true;
int64_t g_wallSec = 0, g_wallUs = 0;
std::tm g_fakeTm{};

int64_t fakeMonotonic() { return g_fakeMicros; }
bool fakeWall(int64_t* s, int64_t* us) {
    *s = g_wallSec;
    *us = g_wallUs;
    return g_wallOk;
}
bool fakeLocal(std::tm* out) {
    *out = g_fakeTm;
    return true;
}

class FSystemTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSystemTime::Clock c;
        c.monotonicMicros = &fakeMonotonic;
        c.wallClock = &fakeWall;
        c.localTime = &fakeLocal;
        FSystemTime::setClock(c);
        g_wallOk = true;
    }
    void TearDown() override { FSystemTime::resetClock(); }
};

std::tm makeTm(int year, int mon0, int mday, int wday, int h, int m, int s) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = mon0;
    tm.tm_mday = mday;
    tm.tm_wday = wday;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    return tm;
}

}  // namespace

TEST_F(FSystemTimeTest, DateTimeNumbersMonthsFromOneAndSundayAsSeven) {
    struct Case { std::tm tm; FDateTime expected; };
    const Case cases[] = {
        // Sunday 5 January 2025 07:08:09
        {makeTm(2025, 0, 5, 0, 7, 8, 9), {9, 8, 7, 5, 1, 2025, 7}},
        // Monday 6 January 2025
        {makeTm(2025, 0, 6, 1, 0, 0, 0), {0, 0, 0, 6, 1, 2025, 1}},
        // Saturday 31 December 2022 23:59:59
        {makeTm(2022, 11, 31, 6, 23, 59, 59), {59, 59, 23, 31, 12, 2022, 6}},
    };
    for (const Case& c : cases) {
        FDateTime d = FSystemTime::fromTm(c.tm);
        EXPECT_EQ(d.second, c.expected.second);
        EXPECT_EQ(d.minute, c.expected.minute);
        EXPECT_EQ(d.hour, c.expected.hour);
        EXPECT_EQ(d.day, c.expected.day);
        EXPECT_EQ(d.month, c.expected.month);
        EXPECT_EQ(d.year, c.expected.year);
        EXPECT_EQ(d.weekday, c.expected.weekday);
    }
    g_fakeTm = makeTm(2025, 0, 5, 0, 7, 8, 9);
    FDateTime now = FSystemTime::getDateTime();
    EXPECT_EQ(now.weekday, 7);
    EXPECT_EQ(now.month, 1);
    EXPECT_EQ(now.year, 2025);
}

TEST_F(FSystemTimeTest, WallClockInMillisecondsAndMicroseconds) {
    g_wallSec = 1700000000;
    g_wallUs = 123456;
    EXPECT_EQ(FSystemTime::getSystemTimeMS(), 1700000000123LL);
    EXPECT_EQ(FSystemTime::getSystemTimeUS(), 1700000000123456LL);
}

TEST_F(FSystemTimeTest, UnreadableWallClockLogsAndGivesZero) {
    auto* log = LELogSystem::instance();
    log->WaitForDelivery();
    auto saved = log->GetPrintFunc();
    std::vector<std::string> lines;
    log->SetLogSync(true);
    log->SetPrintFunc([&lines](const char* line, bool) { lines.push_back(line); });
    g_wallOk = false;
    EXPECT_EQ(FSystemTime::getSystemTimeMS(), 0);
    EXPECT_EQ(FSystemTime::getSystemTimeUS(), 0);
    log->SetPrintFunc(saved);
    log->SetLogSync(false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("LEAssert_Return failed:!ret, "), std::string::npos) << lines[0];
}

TEST_F(FSystemTimeTest, StopwatchWithInjectedClock) {
    g_fakeMicros = 5000000;
    FTimerBase timer;
    EXPECT_EQ(timer.elapsedSeconds(), 0.0);
    EXPECT_EQ(timer.elapsedMicroseconds(), 0);
    struct Case { int64_t advanceUs; int64_t ms; int64_t us; };
    // 1999 us is 1.999 ms: truncated to 1.
    for (const Case& c : {Case{1999, 1, 1999}, Case{2500, 2, 2500}, Case{1000000, 1000, 1000000}}) {
        g_fakeMicros = 5000000 + c.advanceUs;
        EXPECT_EQ(timer.elapsedMilliseconds(), c.ms) << c.advanceUs;
        EXPECT_NEAR(static_cast<double>(timer.elapsedMicroseconds()), static_cast<double>(c.us), 1.0);
    }
    timer.reset();
    EXPECT_EQ(timer.elapsedMilliseconds(), 0);
    g_fakeMicros += 250000;
    EXPECT_DOUBLE_EQ(timer.elapsedSeconds(), 0.25);
}

TEST(FSystemTimeRealClockTest, MonotonicClockNeverGoesBack) {
    FSystemTime::resetClock();
    double a = FSystemTime::seconds();
    double b = FSystemTime::seconds();
    EXPECT_LE(a, b);
    FTimerBase t;
    EXPECT_GE(t.elapsedSeconds(), 0.0);
    EXPECT_GT(FSystemTime::getSystemTimeMS(), 1600000000000LL);
    FDateTime now = FSystemTime::getDateTime();
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.weekday, 1);
    EXPECT_LE(now.weekday, 7);
}
