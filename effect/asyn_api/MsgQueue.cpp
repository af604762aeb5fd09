#include "effect/asyn_api/MsgQueue.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace VQE {

MsgQueue::~MsgQueue() { std::free(m_buffer); }

bool MsgQueue::InitQueue(int capacity) {
    if (m_buffer || capacity < 4 || capacity > kMaxCapacity) return false;
    const int size = capacity + kReserve;
    m_buffer = static_cast<char*>(std::calloc(static_cast<size_t>(size), 1));
    if (!m_buffer) return false;
    m_size = size;
    m_read.store(0, std::memory_order_relaxed);
    m_write.store(0, std::memory_order_relaxed);
    return true;
}

int MsgQueue::usedBytes() const {
    if (!m_buffer) return 0;
    const int r = m_read.load(std::memory_order_acquire);
    const int w = m_write.load(std::memory_order_acquire);
    return (w - r + m_size) % m_size;
}

bool MsgQueue::empty() const {
    return m_read.load(std::memory_order_acquire) == m_write.load(std::memory_order_acquire);
}

void MsgQueue::writeBytes(int pos, const char* src, int n) {
    const int tail = m_size - pos;
    if (n <= tail) {
        std::memcpy(m_buffer + pos, src, static_cast<size_t>(n));
    } else {
        std::memcpy(m_buffer + pos, src, static_cast<size_t>(tail));
        std::memcpy(m_buffer, src + tail, static_cast<size_t>(n - tail));
    }
}

void MsgQueue::readBytes(int pos, char* dst, int n) const {
    const int tail = m_size - pos;
    if (n <= tail) {
        std::memcpy(dst, m_buffer + pos, static_cast<size_t>(n));
    } else {
        std::memcpy(dst, m_buffer + pos, static_cast<size_t>(tail));
        std::memcpy(dst + tail, m_buffer, static_cast<size_t>(n - tail));
    }
}

int MsgQueue::PushOne(const char* first, int firstLen, const char* second, int secondLen) {
    if (!m_buffer || firstLen < 0 || secondLen < 0 || (firstLen > 0 && !first)) return 0;
    if (!second) secondLen = 0;
    const long long payload = static_cast<long long>(firstLen) + secondLen;
    const long long needed = kReserve + 4 + payload;
    if (static_cast<long long>(m_size) - usedBytes() < needed) return 0;

    const int n = static_cast<int>(payload);
    int pos = m_write.load(std::memory_order_relaxed);
    const uint32_t word = static_cast<uint32_t>(n);
    writeBytes(pos, reinterpret_cast<const char*>(&word), 4);
    pos = advance(pos, 4);
    if (firstLen > 0) {
        writeBytes(pos, first, firstLen);
        pos = advance(pos, firstLen);
    }
    if (secondLen > 0) {
        writeBytes(pos, second, secondLen);
        pos = advance(pos, secondLen);
    }
    m_write.store(pos, std::memory_order_release);
    return 1;
}

bool MsgQueue::PopOne(char* dest, int& len) {
    if (!m_buffer) return false;
    const int r = m_read.load(std::memory_order_relaxed);
    const int w = m_write.load(std::memory_order_acquire);
    if (r == w) return false;

    uint32_t word = 0;
    readBytes(r, reinterpret_cast<char*>(&word), 4);
    const int used = (w - r + m_size) % m_size;
    if (word > static_cast<uint32_t>(used - 4)) return false;  // cannot happen for records written by PushOne
    const int n = static_cast<int>(word);
    if (n > len || (n > 0 && !dest)) {
        len = n;
        return false;
    }
    const int payload = advance(r, 4);
    if (n > 0) readBytes(payload, dest, n);
    len = n;
    m_read.store(advance(payload, n), std::memory_order_release);
    return true;
}

}  // namespace VQE
