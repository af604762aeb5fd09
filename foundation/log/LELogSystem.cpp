#include "foundation/log/LELogSystem.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>

#include "foundation/Thread/ThreadPool.h"

namespace LustrinEngine {

namespace {

std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}

uint32_t currentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

void logAssert(const char* condition, const char* file, int line) {
    LELogSystem::instance();  // the assertion line itself goes through the normal path
    g_leLogT(file, line, LE_LOG_ERROR, LE_GAME_TAG, "LEAssert_Return failed:%s, %s(%d)\n", condition,
             file, line);
}

}  // namespace

std::string _leformat(const char* format, va_list args) {
    char buffer[LELogSystem::kFormatBufferSize] = {0};
    if (!format) return std::string();
    std::vsnprintf(buffer, LELogSystem::kFormatBufferSize - 1, format, args);
    return std::string(buffer);
}

std::string _leformat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = _leformat(format, args);
    va_end(args);
    return s;
}

const char* _leLogLevelName(int level) { return LELogSystem::LevelName(level); }

const char* LELogSystem::LevelName(int level) {
    switch (level) {
        case LE_LOG_ERROR: return "ERROR";
        case LE_LOG_WARNING: return "WARNING";
        case LE_LOG_SYSTEM: return "SYSTEM";
        case LE_LOG_INFO: return "INFO";
        case LE_LOG_DEBUG: return "DEBUG";
        case LE_LOG_VERBOSE: return "VERBOSE";
        default: return "?";
    }
}

int LELogSystem::CallbackLevel(int level) {
    switch (level) {
        case LE_LOG_ERROR: return 6;
        case LE_LOG_WARNING: return 5;
        case LE_LOG_SYSTEM: return 4;
        case LE_LOG_INFO: return 4;
        case LE_LOG_DEBUG: return 3;
        case LE_LOG_VERBOSE: return 2;
        default: return 1;
    }
}

const char* LELogSystem::BaseName(const char* path) {
    if (!path) return "";
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    return last ? last + 1 : path;
}

void LELogSystem::DefaultPrint(const char* line, bool endsWithNewline) {
    if (endsWithNewline) {
        std::fputs(line, stdout);
    } else {
        std::fprintf(stdout, "%s\n", line);
    }
    std::fflush(stdout);
}

LELogSystem::LELogSystem() : m_printFunc(&LELogSystem::DefaultPrint) {}

LELogSystem* LELogSystem::instance() {
    // Never destroyed: worker threads may still log while static destructors run.
    static std::atomic<LELogSystem*> s_instance{nullptr};
    LELogSystem* p = s_instance.load(std::memory_order_acquire);
    if (!p) {
        std::lock_guard<std::mutex> lock(instanceMutex());
        p = s_instance.load(std::memory_order_relaxed);
        if (!p) {
            p = new LELogSystem();
            s_instance.store(p, std::memory_order_release);
        }
    }
    return p;
}

void LELogSystem::SetLogLevel(int module, int level) {
    if (module == 0) m_logLevel.store(level, std::memory_order_relaxed);
}

void LELogSystem::SetLogFilePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_logFilePath = path;
}

std::string LELogSystem::GetLogFilePath() const {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    return m_logFilePath;
}

void LELogSystem::SetPrintFunc(PrintFunc func) {
    if (!func) return;
    // Guarded as well, so replacing it while the worker prints is safe.
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_printFunc = std::move(func);
}

LELogSystem::PrintFunc LELogSystem::GetPrintFunc() const {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    return m_printFunc;
}

void LELogSystem::SetLogFileFuncCaller(LogFileFunc func) {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_fileFunc = std::move(func);
}

LELogSystem::LogFileFunc LELogSystem::GetLogFileFuncCaller() const {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    return m_fileFunc;
}

SharePtr<ThreadPool> LELogSystem::GetLogThreadPool() {
    SharePtr<ThreadPool> pool, created;
    {
        std::lock_guard<std::mutex> lock(m_poolLock);
        if (!m_pool) {
            m_pool = new ThreadPool(1);
            created = m_pool;
        }
        pool = m_pool;
    }
    // Started outside the lock: starting a worker logs, and that line comes
    // back here; it waits in the queue until the worker is up.
    if (created) created->run();
    return pool;
}

void LELogSystem::WaitForDelivery() {
    SharePtr<ThreadPool> pool;
    {
        std::lock_guard<std::mutex> lock(m_poolLock);
        pool = m_pool;
    }
    if (!pool) return;
    auto done = pool->commit(0, [] {});
    if (done.valid()) done.wait();
}

void LELogSystem::PrintV(const char* file, int line, int level, const char* tag, const char* format,
                         va_list args) {
    if (!format || format[0] == '\0') {
        logAssert("pszFormat != nullptr && strlen(pszFormat) != 0", __FILE__, __LINE__);
        return;
    }
    if (level > m_logLevel.load(std::memory_order_relaxed)) return;

    char timeText[64] = {0};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(timeText, sizeof(timeText), "## %Y-%m-%d %H:%M:%S", &local);

    const std::string message = _leformat(format, args);
    std::string info = _leformat("%s [threadid:%u,%s,%d] %s ## [%s]%s", timeText, currentThreadId(),
                                 BaseName(file), line, LevelName(level), tag ? tag : "",
                                 message.c_str());
    std::string tagCopy = tag ? tag : "";

    if (m_logSync.load(std::memory_order_relaxed)) {
        record(level, tagCopy, info);
        return;
    }
    SharePtr<ThreadPool> pool = GetLogThreadPool();
    // The future is dropped at once; a stopped pool loses the line.
    (void)pool->commit(level, [this, level, tagCopy, info] { record(level, tagCopy, info); });
}

void LELogSystem::record(int level, const std::string& /*tag*/, const std::string& info) {
    if (info.empty()) {
        logAssert("!info.empty()", __FILE__, __LINE__);
        return;
    }
    PrintFunc print;
    LogFileFunc fileFunc;
    {
        std::lock_guard<std::mutex> lock(m_callbackLock);
        print = m_printFunc;
        fileFunc = m_fileFunc;
    }
    // Both run outside the lock, so either may be replaced meanwhile.
    if (print) print(info.c_str(), info.back() == '\n');
    if (fileFunc) fileFunc(CallbackLevel(level), info.c_str());
}

void g_leLogT(const char* file, int line, int level, const char* tag, const char* format, ...) {
    if (line < 0) {
        logAssert("dLine >= 0", __FILE__, __LINE__);
        return;
    }
    if (!format) {
        logAssert("pszFormat != NULL", __FILE__, __LINE__);
        return;
    }
    va_list args;
    va_start(args, format);
    LELogSystem::instance()->PrintV(file, line, level, tag, format, args);
    va_end(args);
}

}  // namespace LustrinEngine
