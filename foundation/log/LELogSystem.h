#pragma once
// The scene-engine family's log.
//
// g_leLogT stamps a line with local time, thread, source position, level name
// and module tag and delivers it to the print function (console) and the
// optional file-log callback.  By default delivery happens on one dedicated
// worker thread, so lines from one thread arrive in the order they were logged;
// in synchronous mode the logging thread delivers.  Levels: 10 ERROR,
// 20 WARNING, 30 SYSTEM, 40 INFO, 50 DEBUG, 60 VERBOSE; lines above the log
// level (default 40) are dropped before any formatting.

#include <atomic>
#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>

#include "foundation/Thread/SharePtr.h"

namespace LustrinEngine {

class ThreadPool;

constexpr const char* LE_GAME_TAG = "LE_GAME_TAG";
constexpr const char* LE_ALGORITHM_TAG = "LE_ALGORITHM_TAG";

enum LELogLevel {
    LE_LOG_ERROR = 10,
    LE_LOG_WARNING = 20,
    LE_LOG_SYSTEM = 30,
    LE_LOG_INFO = 40,
    LE_LOG_DEBUG = 50,
    LE_LOG_VERBOSE = 60,
};

class LELogSystem {
public:
    using PrintFunc = std::function<void(const char* line, bool endsWithNewline)>;
    using LogFileFunc = std::function<void(int level, const char* line)>;

    static constexpr int kFormatBufferSize = 4096;

    static LELogSystem* instance();

    void PrintV(const char* file, int line, int level, const char* tag, const char* format,
                va_list args);

    // Only module 0 exists; other module numbers change nothing.
    void SetLogLevel(int module, int level);
    int GetLogLevel() const { return m_logLevel.load(std::memory_order_relaxed); }
    void SetLogSync(bool sync) { m_logSync.store(sync, std::memory_order_relaxed); }
    bool GetLogSync() const { return m_logSync.load(std::memory_order_relaxed); }
    void SetLogFilePath(const std::string& path);
    std::string GetLogFilePath() const;

    // An empty function leaves the current print function in place.
    void SetPrintFunc(PrintFunc func);
    PrintFunc GetPrintFunc() const;
    // An empty function clears the callback.
    void SetLogFileFuncCaller(LogFileFunc func);
    LogFileFunc GetLogFileFuncCaller() const;

    SharePtr<ThreadPool> GetLogThreadPool();

    // Blocks until every line committed so far has been delivered (no-op when
    // nothing was ever logged asynchronously).
    void WaitForDelivery();

    static void DefaultPrint(const char* line, bool endsWithNewline);
    // Level name and the effect-framework level a file-log callback receives.
    static const char* LevelName(int level);
    static int CallbackLevel(int level);
    // The part of a path after its last '/' or '\\'.
    static const char* BaseName(const char* path);

private:
    LELogSystem();
    void record(int level, const std::string& tag, const std::string& info);

    std::atomic<int> m_logLevel{LE_LOG_INFO};
    std::atomic<bool> m_logSync{false};
    std::string m_logFilePath;
    SharePtr<ThreadPool> m_pool;
    PrintFunc m_printFunc;
    LogFileFunc m_fileFunc;
    mutable std::mutex m_callbackLock;
    mutable std::mutex m_poolLock;
};

std::string _leformat(const char* format, va_list args);
std::string _leformat(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* _leLogLevelName(int level);

void g_leLogT(const char* file, int line, int level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

}  // namespace LustrinEngine

#define LE_LOGT(level, tag, fmt, ...) \
    ::LustrinEngine::g_leLogT(__FILE__, __LINE__, (level), (tag), fmt, ##__VA_ARGS__)
#define LE_LOGE(fmt, ...) LE_LOGT(::LustrinEngine::LE_LOG_ERROR, ::LustrinEngine::LE_GAME_TAG, fmt, ##__VA_ARGS__)
#define LE_LOGW(fmt, ...) LE_LOGT(::LustrinEngine::LE_LOG_WARNING, ::LustrinEngine::LE_GAME_TAG, fmt, ##__VA_ARGS__)
#define LE_LOGS(fmt, ...) LE_LOGT(::LustrinEngine::LE_LOG_SYSTEM, ::LustrinEngine::LE_GAME_TAG, fmt, ##__VA_ARGS__)
#define LE_LOGI(fmt, ...) LE_LOGT(::LustrinEngine::LE_LOG_INFO, ::LustrinEngine::LE_GAME_TAG, fmt, ##__VA_ARGS__)
#define LE_LOGD(fmt, ...) LE_LOGT(::LustrinEngine::LE_LOG_DEBUG, ::LustrinEngine::LE_GAME_TAG, fmt, ##__VA_ARGS__)

// Logs the failed condition at level 10 and returns the given value from the caller.
#define LE_ASSERT_RETURN(cond, ...)                                                              \
    do {                                                                                         \
        if (!(cond)) {                                                                           \
            ::LustrinEngine::g_leLogT(__FILE__, __LINE__, ::LustrinEngine::LE_LOG_ERROR,         \
                                      ::LustrinEngine::LE_GAME_TAG,                              \
                                      "LEAssert_Return failed:%s, %s(%d)\n", #cond, __FILE__,    \
                                      __LINE__);                                                 \
            return __VA_ARGS__;                                                                  \
        }                                                                                        \
    } while (0)

// Logs the failed condition at level 10 and carries on.
#define LE_ASSERT(cond)                                                                          \
    do {                                                                                         \
        if (!(cond)) {                                                                           \
            ::LustrinEngine::g_leLogT(__FILE__, __LINE__, ::LustrinEngine::LE_LOG_ERROR,         \
                                      ::LustrinEngine::LE_GAME_TAG, "LEAssert failed:%s, %s(%d)\n", \
                                      #cond, __FILE__, __LINE__);                                \
        }                                                                                        \
    } while (0)
