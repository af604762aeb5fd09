#pragma once
// The effect framework's process-wide logger.
//
// A line is formatted once into one of four pooled 1024-byte buffers (a fifth
// concurrent caller waits for a buffer) and handed to every registered callback,
// in key order, under one callback lock, and to the console.  Callbacks run on
// the logging thread and must not log or (un)register callbacks themselves.
// Lines below the threshold are dropped before any formatting.

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace VQEBasic {

// A log callback: (callback level, line).  Its result is ignored.
using LogFunc = int (*)(int level, const char* text);

// Callback level of each logger level 0..8 (0 most severe, 4 verbose).
extern const int log_lv_table[9];

constexpr const char* kLogTag = "Calvorine-960";

class VQELog {
public:
    static constexpr int kBufferCount = 4;
    static constexpr int kBufferSize = 1024;

    // Fixed buffers handed out one at a time; the last one returned is the next one given.
    class litePool {
    public:
        litePool(int count, int size);
        ~litePool();
        litePool(const litePool&) = delete;
        litePool& operator=(const litePool&) = delete;

        char* acquire();  // blocks while every buffer is out
        void release(char* buffer);

        int available() const;
        int waiters() const;  // threads blocked in acquire()

    private:
        char* m_block;
        int m_available;
        int m_next;
        int m_waiters = 0;
        mutable std::mutex m_lock;
        std::condition_variable m_free;
        std::vector<char*> m_slots;
    };

    static VQELog* GetSingleton();

    void outPrint(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void voutPrint(int level, const char* format, va_list args);

    void setLevel(int level) { m_threshold.store(level, std::memory_order_relaxed); }
    // Whether lines are also written to standard output (on from the start;
    // an app that shows the lines through its callbacks may turn it off).
    void setConsoleOutput(bool on) { m_consoleOn.store(on, std::memory_order_relaxed); }
    bool consoleOutput() const { return m_consoleOn.load(std::memory_order_relaxed); }
    int getLevel() const { return m_threshold.load(std::memory_order_relaxed); }

    void addLogFunc(const char* key, LogFunc func);
    bool remvLogFunc(const char* key);
    bool hasLogFuncs() const;

    // A buffer when some output is active (callbacks or console), otherwise null.
    char* prepareBuf();
    void releaseBuf(char* buffer);
    // Calls every non-null callback with the mapped level; no threshold.
    void bufExtPrint(int level, const char* text);
    // Console output, subject to the threshold.
    void platformPrint(int level, const char* text);

    // Callback level for a logger level; levels outside 0..8 clamp to the table's ends.
    static int callbackLevel(int level);

    litePool& pool() { return m_pool; }

private:
    VQELog();

    bool m_callbacksOn = true;
    std::atomic<bool> m_consoleOn{true};
    bool m_consoleWithCallbacks = true;
    std::atomic<int> m_threshold{5};
    std::map<std::string, LogFunc> m_callbacks;
    mutable std::mutex m_callbackLock;
    std::atomic<bool> m_haveCallbacks{false};
    litePool m_pool;
};

}  // namespace VQEBasic

#if defined(__FILE_NAME__)
#define CALV_FILE_NAME __FILE_NAME__
#else
#define CALV_FILE_NAME (__builtin_strrchr(__FILE__, '/') ? __builtin_strrchr(__FILE__, '/') + 1 : __FILE__)
#endif

// Logs "<tag> [<file> <line>] <message>" at the given level.
#define VQE_LOG(level, fmt, ...)                                                               \
    ::VQEBasic::VQELog::GetSingleton()->outPrint((level), "%s [%s %d] " fmt, ::VQEBasic::kLogTag, \
                                                 CALV_FILE_NAME, __LINE__, ##__VA_ARGS__)
#define VQE_LOGD(fmt, ...) VQE_LOG(3, fmt, ##__VA_ARGS__)
#define VQE_LOGI(fmt, ...) VQE_LOG(4, fmt, ##__VA_ARGS__)
#define VQE_LOGW(fmt, ...) VQE_LOG(5, fmt, ##__VA_ARGS__)
#define VQE_LOGE(fmt, ...) VQE_LOG(6, fmt, ##__VA_ARGS__)
#define VQE_LOGF(fmt, ...) VQE_LOG(7, fmt, ##__VA_ARGS__)
#define VQE_LOGA(fmt, ...) VQE_LOG(8, fmt, ##__VA_ARGS__)
