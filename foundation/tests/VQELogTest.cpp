#include "foundation/log/VQELog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using VQEBasic::VQELog;

namespace {

struct Call {
    std::string who;
    int level;
    std::string text;
};

std::mutex g_callsLock;
std::vector<Call> g_calls;

int recordA(int level, const char* text) {
    std::lock_guard<std::mutex> l(g_callsLock);
    g_calls.push_back({"A", level, text});
    return 0;
}
int recordB(int level, const char* text) {
    std::lock_guard<std::mutex> l(g_callsLock);
    g_calls.push_back({"B", level, text});
    return 0;
}

class VQELogTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = VQELog::GetSingleton();
        log->setLevel(5);
        g_calls.clear();
    }
    void TearDown() override {
        for (const char* key : {"a", "b", "z", "gate"}) log->remvLogFunc(key);
        log->setLevel(5);
    }
    VQELog* log = nullptr;
};

TEST_F(VQELogTest, ThresholdAndLevelMappingTable) {
    struct Case {
        int threshold;
        int level;
        bool delivered;
        int callbackLevel;
    };
    const Case cases[] = {
        {5, 4, false, -1}, {5, 5, true, 1}, {5, 6, true, 0}, {5, 7, true, 0}, {5, 8, true, 2},
        {3, 3, true, 3},   {3, 2, false, -1}, {0, 0, true, 4}, {0, 1, true, 4}, {0, 2, true, 4},
        {6, 5, false, -1}, {8, 8, true, 2},  {9, 8, false, -1},
        // Levels outside the table clamp to its ends instead of reading past it.
        {0, -3, false, -1}, {-5, -3, true, 4}, {0, 42, true, 2},
    };
    log->addLogFunc("a", recordA);
    for (const Case& c : cases) {
        SCOPED_TRACE("threshold " + std::to_string(c.threshold) + " level " + std::to_string(c.level));
        g_calls.clear();
        log->setLevel(c.threshold);
        ::testing::internal::CaptureStdout();
        log->outPrint(c.level, "line %d", c.level);
        std::string console = ::testing::internal::GetCapturedStdout();
        if (c.delivered) {
            ASSERT_EQ(g_calls.size(), 1u);
            EXPECT_EQ(g_calls[0].level, c.callbackLevel);
            EXPECT_EQ(g_calls[0].text, "line " + std::to_string(c.level));
            EXPECT_EQ(console, "line " + std::to_string(c.level) + "\n");
        } else {
            EXPECT_TRUE(g_calls.empty());
            EXPECT_EQ(console, "");
        }
    }
}

TEST_F(VQELogTest, ConsoleAloneWhenNoCallbackIsRegistered) {
    ::testing::internal::CaptureStdout();
    VQE_LOGE("value %d", 7);
    std::string console = ::testing::internal::GetCapturedStdout();
    // "<tag> [<file> <line>] <message>"
    EXPECT_EQ(console.rfind("Calvorine-960 [VQELogTest.cpp ", 0), 0u) << console;
    EXPECT_NE(console.find("] value 7\n"), std::string::npos) << console;
}

TEST_F(VQELogTest, LongLinesAreCutAt1022Characters) {
    log->addLogFunc("a", recordA);
    const std::string longText(2000, 'x');
    ::testing::internal::CaptureStdout();
    log->outPrint(6, "%s", longText.c_str());
    std::string console = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text.size(), 1022u);
    EXPECT_EQ(console.size(), 1023u);  // 1022 characters and the newline
}

TEST_F(VQELogTest, CallbacksRunInKeyOrderAndReAddReplaces) {
    log->addLogFunc("z", recordA);
    log->addLogFunc("b", recordB);  // sorts first although registered second
    ::testing::internal::CaptureStdout();
    log->outPrint(6, "one");
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].who, "B");
    EXPECT_EQ(g_calls[1].who, "A");

    g_calls.clear();
    log->addLogFunc("z", recordB);  // same key: replaces A
    log->outPrint(6, "two");
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].who, "B");
    EXPECT_EQ(g_calls[1].who, "B");
}

TEST_F(VQELogTest, RemovingKeys) {
    EXPECT_FALSE(log->remvLogFunc("absent"));
    log->addLogFunc("a", recordA);
    EXPECT_TRUE(log->remvLogFunc("a"));
    EXPECT_FALSE(log->remvLogFunc("a"));
    EXPECT_FALSE(log->hasLogFuncs());
    ::testing::internal::CaptureStdout();
    log->outPrint(6, "after removal");
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(VQELogTest, NullCallbackCountsAsRegisteredButIsSkipped) {
    log->addLogFunc("a", nullptr);
    EXPECT_TRUE(log->hasLogFuncs());
    ::testing::internal::CaptureStdout();
    log->outPrint(6, "skipped");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "skipped\n");
}

// Four lines in flight hold all buffers; a fifth logger waits for one and then completes.
std::mutex g_gateLock;
std::condition_variable g_gateCv;
bool g_gateOpen = false;
std::atomic<int> g_gateDelivered{0};

int gateCallback(int, const char*) {
    std::unique_lock<std::mutex> l(g_gateLock);
    g_gateCv.wait(l, [] { return g_gateOpen; });
    ++g_gateDelivered;
    return 0;
}

TEST_F(VQELogTest, FifthConcurrentLoggerWaitsForABuffer) {
    g_gateOpen = false;
    g_gateDelivered = 0;
    log->addLogFunc("gate", gateCallback);
    VQELog::litePool& pool = log->pool();
    ASSERT_EQ(pool.available(), VQELog::kBufferCount);

    ::testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([this, i] { log->outPrint(6, "line %d", i); });
    // The first line blocks in its callback; the other three hold buffers while
    // they wait for the callback lock.
    while (pool.available() != 0) std::this_thread::yield();

    threads.emplace_back([this] { log->outPrint(6, "line 4"); });
    while (pool.waiters() != 1) std::this_thread::yield();
    EXPECT_EQ(g_gateDelivered.load(), 0);

    {
        std::lock_guard<std::mutex> l(g_gateLock);
        g_gateOpen = true;
    }
    g_gateCv.notify_all();
    for (auto& t : threads) t.join();
    std::string console = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(g_gateDelivered.load(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(console.find("line " + std::to_string(i) + "\n"), std::string::npos) << i;
    }
    EXPECT_EQ(pool.available(), VQELog::kBufferCount);
}

TEST(VQELogPool, MostRecentlyReturnedBufferIsHandedOutNext) {
    VQELog::litePool pool(3, 16);
    char* a = pool.acquire();
    char* b = pool.acquire();
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.available(), 1);
    pool.release(a);
    EXPECT_EQ(pool.acquire(), a);
    pool.release(b);
    pool.release(a);
    EXPECT_EQ(pool.available(), 3);
}

}  // namespace
