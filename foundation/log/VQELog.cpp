#include "foundation/log/VQELog.h"

#include <cstdio>

namespace VQEBasic {

const int log_lv_table[9] = {4, 4, 4, 3, 2, 1, 0, 0, 2};

VQELog::litePool::litePool(int count, int size)
    : m_block(new char[static_cast<size_t>(count) * size]), m_available(count), m_next(0),
      m_slots(count) {
    for (int i = 0; i < count; ++i) m_slots[i] = m_block + static_cast<size_t>(i) * size;
}

VQELog::litePool::~litePool() { delete[] m_block; }

char* VQELog::litePool::acquire() {
    std::unique_lock<std::mutex> lock(m_lock);
    ++m_waiters;
    m_free.wait(lock, [this] { return m_available >= 1; });
    --m_waiters;
    char* buffer = m_slots[m_next++];
    --m_available;
    return buffer;
}

void VQELog::litePool::release(char* buffer) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_slots[--m_next] = buffer;
        ++m_available;
    }
    m_free.notify_one();
}

int VQELog::litePool::available() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_available;
}

int VQELog::litePool::waiters() const {
    std::lock_guard<std::mutex> lock(m_lock);
    // A thread counts as waiting only while it has no buffer to take.
    return m_available >= 1 ? 0 : m_waiters;
}

VQELog::VQELog() : m_pool(kBufferCount, kBufferSize) {}

VQELog* VQELog::GetSingleton() {
    // Never destroyed: threads may log while static destructors run.
    static VQELog* instance = new VQELog();
    return instance;
}

int VQELog::callbackLevel(int level) {
    if (level < 0) level = 0;
    if (level > 8) level = 8;
    return log_lv_table[level];
}

void VQELog::outPrint(int level, const char* format, ...) {
    if (m_threshold.load(std::memory_order_relaxed) > level) return;
    va_list args;
    va_start(args, format);
    voutPrint(level, format, args);
    va_end(args);
}

void VQELog::voutPrint(int level, const char* format, va_list args) {
    if (m_threshold.load(std::memory_order_relaxed) > level) return;
    char* buffer = prepareBuf();
    if (!buffer) return;
    // 1023, not 1024: at most 1022 characters of text reach the outputs.
    std::vsnprintf(buffer, kBufferSize - 1, format, args);
    if (m_callbacksOn && m_haveCallbacks.load(std::memory_order_acquire)) {
        bufExtPrint(level, buffer);
        if (m_consoleWithCallbacks) platformPrint(level, buffer);
    } else {
        platformPrint(level, buffer);
    }
    releaseBuf(buffer);
}

void VQELog::addLogFunc(const char* key, LogFunc func) {
    if (!key) return;
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_callbacks[key] = func;
    m_haveCallbacks.store(true, std::memory_order_release);
}

bool VQELog::remvLogFunc(const char* key) {
    if (!key) return false;
    std::lock_guard<std::mutex> lock(m_callbackLock);
    bool erased = m_callbacks.erase(key) > 0;
    m_haveCallbacks.store(!m_callbacks.empty(), std::memory_order_release);
    return erased;
}

bool VQELog::hasLogFuncs() const {
    return m_callbacksOn && m_haveCallbacks.load(std::memory_order_acquire);
}

char* VQELog::prepareBuf() {
    if (!hasLogFuncs() && !m_consoleOn) return nullptr;
    return m_pool.acquire();
}

void VQELog::releaseBuf(char* buffer) {
    if (buffer) m_pool.release(buffer);
}

void VQELog::bufExtPrint(int level, const char* text) {
    const int mapped = callbackLevel(level);
    std::lock_guard<std::mutex> lock(m_callbackLock);
    for (const auto& entry : m_callbacks) {
        if (entry.second) entry.second(mapped, text);
    }
}

void VQELog::platformPrint(int level, const char* text) {
    if (!m_consoleOn || level < m_threshold.load(std::memory_order_relaxed)) return;
    // One call per line so concurrent lines never interleave.
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
}

}  // namespace VQEBasic
