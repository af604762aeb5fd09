// Log level, log and usage callbacks, and the monitor calls of the C interface.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "effect/api/EffectLogLevels.h"
#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_adjustment_api.h"
#include "effect/api/vqe_effect_cache_api.h"
#include "effect/base/EffectABConfig.h"
#include "effect/api/vqe_effect_log_api.h"
#include "effect/base/PerformanceMonitor.h"
#include "foundation/log/LELogSystem.h"
#include "foundation/log/VQELog.h"
#include "render_core/testing/LogCapture.h"

namespace {

// Keeps both log levels as they were.
class LogLevels : public ::testing::Test {
protected:
    void SetUp() override {
        m_effectLevel = VQEBasic::VQELog::GetSingleton()->getLevel();
        m_engineLevel = LustrinEngine::LELogSystem::instance()->GetLogLevel();
    }
    void TearDown() override {
        VQEBasic::VQELog::GetSingleton()->setLevel(m_effectLevel);
        LustrinEngine::LELogSystem::instance()->SetLogLevel(0, m_engineLevel);
    }

private:
    int m_effectLevel = 5;
    int m_engineLevel = 40;
};

struct LevelCase {
    int level;
    int engineLevel;
};

class LogLevelMapping : public LogLevels, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LogLevelMapping, SetsBothLogs) {
    const LevelCase c = GetParam();
    vqe_effect_set_log_level(c.level);
    EXPECT_EQ(VQEBasic::VQELog::GetSingleton()->getLevel(), c.level);
    EXPECT_EQ(LustrinEngine::LELogSystem::instance()->GetLogLevel(), c.engineLevel);
    EXPECT_EQ(VQE::engineLogLevelFor(c.level), c.engineLevel);
}

INSTANTIATE_TEST_SUITE_P(LogLevel, LogLevelMapping,
                         ::testing::Values(LevelCase{INT_MIN, 60}, LevelCase{-1, 60}, LevelCase{0, 60},
                                           LevelCase{1, 60}, LevelCase{2, 60}, LevelCase{3, 50},
                                           LevelCase{4, 40}, LevelCase{5, 30}, LevelCase{6, 20},
                                           LevelCase{7, 10}, LevelCase{8, 10}, LevelCase{9, 0},
                                           LevelCase{12, 0}, LevelCase{INT_MAX, 0}));

// Two app callbacks, each with its own record.
template <int N>
struct Recorder {
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::pair<int, std::string>>& lines() {
        static std::vector<std::pair<int, std::string>> l;
        return l;
    }
    static int func(int level, const char* line) {
        std::lock_guard<std::mutex> lock(mutex());
        lines().emplace_back(level, line ? line : "");
        return 0;
    }
    static void clear() {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
    }
    static bool saw(const std::string& part, int* level = nullptr) {
        std::lock_guard<std::mutex> lock(mutex());
        for (const auto& l : lines()) {
            if (l.second.find(part) != std::string::npos) {
                if (level) *level = l.first;
                return true;
            }
        }
        return false;
    }
    static size_t count() {
        std::lock_guard<std::mutex> lock(mutex());
        return lines().size();
    }
};
using A = Recorder<1>;
using B = Recorder<2>;

class LogCallbacks : public LogLevels {
protected:
    void SetUp() override {
        LogLevels::SetUp();
        A::clear();
        B::clear();
        vqe_effect_set_log_level(0);
    }
    void TearDown() override {
        vqe_effect_remove_log_to_local_func_with_key("test-a");
        vqe_effect_remove_log_to_local_func_with_key("test-b");
        vqe_effect_remove_log_to_local_func_with_key(" ");
        LogLevels::TearDown();
    }
};

TEST_F(LogCallbacks, AddCallsTheNewCallbackOnceAtOnceWithLevel2) {
    ASSERT_EQ(vqe_effect_add_log_to_local_func_with_key("test-a", &A::func), 0);
    int level = -1;
    ASSERT_TRUE(A::saw("calvorine calvorine logtolocal add", &level));
    EXPECT_EQ(level, 2);
    EXPECT_TRUE(A::saw("logtolocal Add with key : (test-a)"));
}

TEST_F(LogCallbacks, CallbacksReceiveLinesUntilRemoved) {
    ASSERT_EQ(vqe_effect_add_log_to_local_func_with_key("test-a", &A::func), 0);
    ASSERT_EQ(vqe_effect_add_log_to_local_func_with_key("test-b", &B::func), 0);
    VQE_LOGE("first line %d", 1);
    int level = -1;
    EXPECT_TRUE(A::saw("first line 1", &level));
    EXPECT_EQ(level, 0);  // error
    EXPECT_TRUE(B::saw("first line 1"));

    EXPECT_EQ(vqe_effect_remove_log_to_local_func_with_key("test-a"), 0);
    EXPECT_TRUE(B::saw("logtolocal Remove Success..  key is : (test-a)"));
    VQE_LOGE("second line");
    EXPECT_FALSE(A::saw("second line"));
    EXPECT_TRUE(B::saw("second line"));

    EXPECT_EQ(vqe_effect_remove_log_to_local_func_with_key("test-a"), 0);
    EXPECT_TRUE(B::saw("logtolocal Remove Fail..  key: (test-a) Not Found!!!"));
}

TEST_F(LogCallbacks, SetLocalFuncTwiceReplacesTheFirst) {
    ASSERT_EQ(vqe_effect_set_log_to_local_func(&A::func), 0);
    ASSERT_EQ(vqe_effect_set_log_to_local_func(&B::func), 0);
    A::clear();
    VQE_LOGE("after replacement");
    EXPECT_FALSE(A::saw("after replacement"));
    EXPECT_TRUE(B::saw("after replacement"));
}

TEST_F(LogCallbacks, EngineLinesReachTheCallbacks) {
    ASSERT_EQ(vqe_effect_add_log_to_local_func_with_key("test-a", &A::func), 0);
    LE_LOGE("engine says %d", 7);
    LustrinEngine::LELogSystem::instance()->WaitForDelivery();
    int level = -1;
    EXPECT_TRUE(A::saw("engine says 7", &level));
    EXPECT_EQ(level, 0);
    // The engine level follows the public level: 8 keeps only errors.
    vqe_effect_set_log_level(8);
    LE_LOGW("engine warning");
    LustrinEngine::LELogSystem::instance()->WaitForDelivery();
    EXPECT_FALSE(A::saw("engine warning"));
}

TEST_F(LogCallbacks, NullKeysAndCallbacksAreRefusedWithALogLine) {
    calv_test::LogCapture log;
    EXPECT_EQ(vqe_effect_add_log_to_local_func_with_key(nullptr, &A::func), -47);
    EXPECT_TRUE(log.contains("null key"));
    EXPECT_EQ(vqe_effect_add_log_to_local_func_with_key("test-a", nullptr), -47);
    EXPECT_TRUE(log.contains("null callback"));
    EXPECT_EQ(vqe_effect_set_log_to_local_func(nullptr), -47);
    EXPECT_EQ(vqe_effect_remove_log_to_local_func_with_key(nullptr), -47);
    EXPECT_EQ(vqe_effect_add_trevix_func(nullptr), -47);
    EXPECT_EQ(vqe_effect_remove_trevix_func(nullptr), -47);
    EXPECT_EQ(A::count(), 0u);
    // Nothing was registered under the key.
    VQE_LOGE("probe");
    EXPECT_FALSE(A::saw("probe"));
}

std::vector<std::string>& usageJson() {
    static std::vector<std::string> j;
    return j;
}
int usage(const char* event, const char* json, const char*) {
    if (std::string(event) == "effect_api") usageJson().push_back(json);
    return 0;
}

TEST(UsageCallbacks, AddedCallbackReceivesEventsUntilRemoved) {
    usageJson().clear();
    ASSERT_EQ(vqe_effect_add_trevix_func(&usage), 0);
    vqe_effect_set_skinunified_memory_level(nullptr, 3);
    ASSERT_EQ(usageJson().size(), 1u);
    const std::string json = usageJson()[0];
    EXPECT_NE(json.find("\"ApiName\":\"vqe_effect_set_skinunified_memory_level\""), std::string::npos) << json;
    EXPECT_NE(json.find("memoryLevel: 3"), std::string::npos) << json;
    EXPECT_NE(json.find("\"ApiResult\":0"), std::string::npos) << json;

    ASSERT_EQ(vqe_effect_remove_trevix_func(&usage), 0);
    vqe_effect_set_skinunified_memory_level(nullptr, 4);
    EXPECT_EQ(usageJson().size(), 1u);
}

std::vector<std::string>& fabricLines() {
    static std::vector<std::string> l;
    return l;
}
void fabric(const char* text) { fabricLines().push_back(text); }

TEST(FabricAndMonitorCallbacks, FabricIsCalledOnceAtOnce_MonitorSlotIsSetAndCleared) {
    fabricLines().clear();
    EXPECT_EQ(vqe_effect_set_log_to_fabric_func(&fabric), 0);
    ASSERT_EQ(fabricLines().size(), 1u);
    EXPECT_EQ(fabricLines()[0], "calvorine calvorine logtofabric init");
    EXPECT_EQ(vqe_effect_set_log_to_fabric_func(nullptr), 0);
    EXPECT_EQ(fabricLines().size(), 1u);

    vqe_log_monitor_func monitor = [](const char*, const char*) {};
    EXPECT_EQ(vqe_effect_set_log_monitor_func(monitor), 0);
    EXPECT_EQ(VQE::g_logMonitorFileFunc.load(), monitor);
    EXPECT_EQ(vqe_effect_set_log_monitor_func(nullptr), 0);
    EXPECT_EQ(VQE::g_logMonitorFileFunc.load(), nullptr);
}

TEST(MonitorCalls, NullUnknownAndWithdrawnHandlesGiveNullContentAndChangeNothing) {
    EXPECT_EQ(vqe_effect_get_monitor_content(nullptr), nullptr);
    vqe_effect_monitor_start(nullptr);
    vqe_effect_monitor_stop(nullptr);
    EXPECT_EQ(vqe_effect_get_monitor_content(api_test::neverUsedHandle()), nullptr);
    vqe_effect_monitor_start(api_test::neverUsedHandle());

    api_test::TableEntry entry;
    void* handle = entry.handle();
    entry.withdraw();
    EXPECT_EQ(vqe_effect_get_monitor_content(handle), nullptr);
    vqe_effect_monitor_stop(handle);
}

TEST(MonitorCalls, StartStopAndContentReachTheInstance) {
    api_test::TableEntry entry;
    const char* text = vqe_effect_get_monitor_content(entry.handle());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");  // nothing recorded yet

    vqe_effect_monitor_start(entry.handle());
    EXPECT_EQ(entry.manager().monitor().state(), VQE::PerformanceMonitor::kStarted);
    vqe_effect_monitor_stop(entry.handle());
    EXPECT_EQ(entry.manager().monitor().state(), VQE::PerformanceMonitor::kStopRequested);

    // A feature handle (upper 32 bits set) reaches the same instance.
    void* featureHandle = reinterpret_cast<void*>((uint64_t{5} << 32) | entry.slot());
    EXPECT_NE(vqe_effect_get_monitor_content(featureHandle), nullptr);
}

// ------------------------------------------------ the console switch

// What a child process wrote to its standard output, and how it ended.
struct ChildRun {
    std::string out;
    int exit = -1;
};

// Runs `body` in a child whose standard output goes into a pipe.  The child
// ends with the body's answer without running the parent's exit handlers.
template <class Body>
ChildRun runInChild(Body body) {
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0) return run;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[1]);
        const int code = body();
        std::fflush(stdout);
        ::_exit(code);
    }
    ::close(fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof(buffer))) > 0;) run.out.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit = WEXITSTATUS(status);
    return run;
}

std::atomic<int> g_childLinesSeen{0};
int countChildLine(int, const char* line) {
    if (line && std::strstr(line, "new EffectManager >> start.")) ++g_childLinesSeen;
    if (line && std::strstr(line, "child error line")) ++g_childLinesSeen;
    return 0;
}

// An instance made through the C interface applies the switch before its
// first line; the app's callback keeps receiving every line either way.
TEST(ConsoleLoggingSwitch, OffKeepsStandardOutputEmptyWhileCallbacksGetTheLines) {
    enum class Key { Absent, Off, On };
    struct Case {
        Key key;
        bool console;
    };
    for (const Case c : {Case{Key::Absent, true}, Case{Key::Off, false}, Case{Key::On, true}}) {
        const ChildRun run = runInChild([&] {
            VQE::EffectABConfig::resetForTesting();
            VQEBasic::VQELog::GetSingleton()->setConsoleOutput(true);
            if (c.key != Key::Absent) {
                // The configuring line itself is not part of the question.
                vqe_effect_set_log_level(9);
                const bool on = c.key == Key::On;
                vqe_effect_config_ab_value("enable_console_logging", &on, 0);
            }
            vqe_effect_set_log_level(5);
            vqe_effect_add_log_to_local_func_with_key("child", &countChildLine);
            vqe_effect_handle_t handle = nullptr;
            if (vqe_effect_create(&handle) != 0) return 2;
            VQE_LOG(6, "child error line");
            vqe_effect_destroy(handle);
            return g_childLinesSeen.load() == 2 ? 0 : 1;
        });
        SCOPED_TRACE(static_cast<int>(c.key));
        EXPECT_EQ(run.exit, 0) << "the callback missed lines";
        if (c.console) {
            EXPECT_NE(run.out.find("new EffectManager >> start."), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("child error line"), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.out, "");
        }
    }
}

}  // namespace
