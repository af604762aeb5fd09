#include "foundation/log/LELogSystem.h"
#include "foundation/log/EngineLogBridge.h"
#include "foundation/log/VQELog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace LustrinEngine;

namespace {

struct Printed {
    std::string line;
    bool endsWithNewline;
    std::thread::id thread;
};
struct Filed {
    int level;
    std::string line;
};

class LELogSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = LELogSystem::instance();
        log->WaitForDelivery();
        savedPrint = log->GetPrintFunc();
        log->SetLogLevel(0, 40);
        log->SetLogSync(true);
        log->SetPrintFunc([this](const char* line, bool nl) {
            std::lock_guard<std::mutex> l(lock);
            printed.push_back({line, nl, std::this_thread::get_id()});
        });
        log->SetLogFileFuncCaller([this](int level, const char* line) {
            std::lock_guard<std::mutex> l(lock);
            filed.push_back({level, line});
        });
    }
    void TearDown() override {
        log->WaitForDelivery();
        log->SetLogSync(false);
        log->SetLogLevel(0, 40);
        log->SetPrintFunc(savedPrint);
        log->SetLogFileFuncCaller(nullptr);
    }
    std::vector<Printed> takePrinted() {
        std::lock_guard<std::mutex> l(lock);
        auto v = printed;
        printed.clear();
        return v;
    }
    std::vector<Filed> takeFiled() {
        std::lock_guard<std::mutex> l(lock);
        auto v = filed;
        filed.clear();
        return v;
    }

    LELogSystem* log = nullptr;
    LELogSystem::PrintFunc savedPrint;
    std::mutex lock;
    std::vector<Printed> printed;
    std::vector<Filed> filed;
};

}  // namespace

TEST_F(LELogSystemTest, LevelFilterNamesAndCallbackLevels) {
    struct Case { int logLevel; int level; bool delivered; const char* name; int callbackLevel; };
    const Case cases[] = {
        {40, 50, false, "", 0},        {40, 30, true, "SYSTEM", 4},  {40, 10, true, "ERROR", 6},
        {40, 20, true, "WARNING", 5},  {40, 40, true, "INFO", 4},    {40, 45, false, "", 0},
        {60, 45, true, "?", 1},        {60, 50, true, "DEBUG", 3},   {60, 60, true, "VERBOSE", 2},
        {60, 61, false, "", 0},        {10, 20, false, "", 0},       {60, 5, true, "?", 1},
    };
    for (const Case& c : cases) {
        log->SetLogLevel(0, c.logLevel);
        g_leLogT("src/x.cpp", 7, c.level, "T", "msg %d", c.level);
        auto p = takePrinted();
        auto f = takeFiled();
        SCOPED_TRACE(c.level);
        if (!c.delivered) {
            EXPECT_TRUE(p.empty());
            EXPECT_TRUE(f.empty());
            continue;
        }
        ASSERT_EQ(p.size(), 1u);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_NE(p[0].line.find(std::string("] ") + c.name + " ## [T]msg "), std::string::npos) << p[0].line;
        EXPECT_EQ(f[0].level, c.callbackLevel);
        EXPECT_EQ(f[0].line, p[0].line);
    }
}

TEST_F(LELogSystemTest, LineLayout) {
    g_leLogT("engine/scene/Scene.cpp", 123, 30, "MyTag", "hello %s", "world");
    auto p = takePrinted();
    ASSERT_EQ(p.size(), 1u);
    const std::regex layout(
        R"(^## \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[threadid:\d+,Scene\.cpp,123\] SYSTEM ## \[MyTag\]hello world$)");
    EXPECT_TRUE(std::regex_match(p[0].line, layout)) << p[0].line;
    EXPECT_FALSE(p[0].endsWithNewline);
    g_leLogT("a.cpp", 1, 30, "T", "ends\n");
    p = takePrinted();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_TRUE(p[0].endsWithNewline);
}

TEST_F(LELogSystemTest, BaseNameTakesTextAfterLastSeparatorOfEitherKind) {
    struct Case { const char* path; const char* base; };
    const Case cases[] = {
        {"a/b/c.cpp", "c.cpp"},    {"plain.cpp", "plain.cpp"}, {"a\\b\\c.cpp", "c.cpp"},
        {"a\\b/c.cpp", "c.cpp"},   {"a/b\\c.cpp", "c.cpp"},    {"dir/", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(LELogSystem::BaseName(c.path), c.base) << c.path;
    g_leLogT("C:\\work/src\\Mesh.cpp", 9, 10, "T", "x");
    auto p = takePrinted();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].line.find("[threadid:"), std::string::npos);
    EXPECT_NE(p[0].line.find(",Mesh.cpp,9]"), std::string::npos) << p[0].line;
}

TEST_F(LELogSystemTest, SetLogLevelOnlyForModuleZero) {
    log->SetLogLevel(1, 60);
    EXPECT_EQ(log->GetLogLevel(), 40);
    log->SetLogLevel(0, 20);
    EXPECT_EQ(log->GetLogLevel(), 20);
}

TEST_F(LELogSystemTest, SynchronousModeDeliversOnCallingThreadBeforeReturning) {
    g_leLogT("f.cpp", 1, 10, "T", "now");
    auto p = takePrinted();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].thread, std::this_thread::get_id());
}

TEST_F(LELogSystemTest, AsynchronousModeKeepsOrderOnTheLogThread) {
    log->SetLogSync(false);
    const int n = 300;
    for (int i = 0; i < n; ++i) g_leLogT("f.cpp", i, 10, "T", "line %d", i);
    log->WaitForDelivery();
    // Starting the log worker logs a line of its own; keep only the test's lines.
    auto ours = [](const std::string& line) { return line.find("## [T]") != std::string::npos; };
    std::vector<Printed> p;
    for (auto& item : takePrinted())
        if (ours(item.line)) p.push_back(item);
    std::vector<Filed> f;
    for (auto& item : takeFiled())
        if (ours(item.line)) f.push_back(item);
    ASSERT_EQ(p.size(), static_cast<size_t>(n));
    ASSERT_EQ(f.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string suffix = "]line " + std::to_string(i);
        EXPECT_EQ(p[i].line.substr(p[i].line.size() - suffix.size()), suffix);
        EXPECT_NE(p[i].thread, std::this_thread::get_id());
        EXPECT_EQ(f[i].level, 6);
    }
}

TEST_F(LELogSystemTest, AssertionLinesReplaceBadCalls) {
    log->SetLogLevel(0, 60);
    g_leLogT("f.cpp", -1, 60, "T", "never shown");
    g_leLogT("f.cpp", 3, 60, "T", nullptr);
    g_leLogT("f.cpp", 4, 60, "T", "%s", "");  // empty message is fine: the format is not empty
    auto p = takePrinted();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NE(p[0].line.find("ERROR ## [LE_GAME_TAG]LEAssert_Return failed:dLine >= 0, "), std::string::npos)
        << p[0].line;
    EXPECT_EQ(p[0].line.find("never shown"), std::string::npos);
    EXPECT_TRUE(p[0].endsWithNewline);
    EXPECT_NE(p[1].line.find("LEAssert_Return failed:pszFormat != NULL"), std::string::npos);
    EXPECT_NE(p[2].line.find("## [T]"), std::string::npos);
}

namespace {
int checked(int v) {
    LE_ASSERT_RETURN(v > 0, -1);
    return v;
}
}  // namespace

TEST_F(LELogSystemTest, AssertReturnLogsConditionAndReturnsFailureValue) {
    EXPECT_EQ(checked(5), 5);
    EXPECT_TRUE(takePrinted().empty());
    EXPECT_EQ(checked(0), -1);
    auto p = takePrinted();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].line.find("LEAssert_Return failed:v > 0, "), std::string::npos) << p[0].line;
    EXPECT_NE(p[0].line.find("LELogSystemTest.cpp("), std::string::npos);
}

TEST_F(LELogSystemTest, LongMessagesAreCut) {
    std::string big(6000, 'x');
    g_leLogT("f.cpp", 1, 10, "T", "%s", big.c_str());
    auto p = takePrinted();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].line.size(), 4094u);
    EXPECT_EQ(_leformat("%s", big.c_str()).size(), 4094u);
}

TEST_F(LELogSystemTest, EmptyPrintFuncKeepsCurrentAndEmptyFileFuncClears) {
    log->SetPrintFunc(nullptr);
    log->SetLogFileFuncCaller(nullptr);
    EXPECT_FALSE(log->GetLogFileFuncCaller());
    g_leLogT("f.cpp", 1, 10, "T", "still printed");
    EXPECT_EQ(takePrinted().size(), 1u);
    EXPECT_TRUE(takeFiled().empty());
}

namespace {
std::vector<std::pair<int, std::string>> g_bridged;
int bridgedCallback(int level, const char* text) {
    g_bridged.emplace_back(level, text);
    return 0;
}
}  // namespace

TEST_F(LELogSystemTest, BridgeDeliversEngineLinesToEffectCallbacksWithMappedLevels) {
    g_bridged.clear();
    auto* vqe = VQEBasic::VQELog::GetSingleton();
    vqe->addLogFunc("engine-bridge-test", &bridgedCallback);
    installEngineLogBridge();
    log->SetLogLevel(0, 60);
    g_leLogT("f.cpp", 1, 10, "T", "engine error");
    g_leLogT("f.cpp", 2, 50, "T", "engine debug");
    g_leLogT("f.cpp", 3, 45, "T", "engine odd level");
    removeEngineLogBridge();
    g_leLogT("f.cpp", 4, 10, "T", "after removal");
    vqe->remvLogFunc("engine-bridge-test");
    // Engine 10 -> effect 6 -> callback 0; 50 -> 3 -> 3; unknown -> 1 -> 4.
    ASSERT_EQ(g_bridged.size(), 3u);
    EXPECT_EQ(g_bridged[0].first, 0);
    EXPECT_NE(g_bridged[0].second.find("ERROR ## [T]engine error"), std::string::npos);
    EXPECT_EQ(g_bridged[1].first, 3);
    EXPECT_EQ(g_bridged[2].first, 4);
}
