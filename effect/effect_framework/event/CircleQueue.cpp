#include "effect/effect_framework/event/CircleQueue.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace VQS {

CircleQueue::~CircleQueue() { std::free(m_buffer); }

bool CircleQueue::InitQueue(int size, bool /*flag*/) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (size < 4 || size > 0x1fffffff || m_buffer) return false;
    const int reserve = size > kMinReserve ? size : kMinReserve;
    // The ring length is rounded to whole 8-byte units so every record start stays aligned.
    const long long capacity = (static_cast<long long>(size) + reserve + 7) & ~7LL;
    void* buffer = std::aligned_alloc(16, static_cast<size_t>((capacity + 15) & ~15LL));
    if (!buffer) return false;
    std::memset(buffer, 0, static_cast<size_t>(capacity));
    m_buffer = static_cast<unsigned char*>(buffer);
    m_size = size;
    m_reserve = reserve;
    m_capacity = static_cast<int>(capacity);
    m_readPos = m_writePos = m_used = m_records = 0;
    m_wrapped = false;
    return true;
}

int CircleQueue::placeFor(int rec, bool* wrap) const {
    *wrap = false;
    if (m_wrapped) return rec <= m_readPos - m_writePos ? m_writePos : -1;
    if (rec <= m_capacity - m_writePos) return m_writePos;
    if (rec <= m_readPos) {
        *wrap = true;
        return 0;
    }
    return -1;
}

namespace {
void copyBytes(void* dst, const void* context) {
    auto* parts = static_cast<const std::pair<const void*, int>*>(context);
    auto* out = static_cast<unsigned char*>(dst);
    if (parts[0].second > 0) std::memcpy(out, parts[0].first, static_cast<size_t>(parts[0].second));
    if (parts[1].second > 0)
        std::memcpy(out + parts[0].second, parts[1].first, static_cast<size_t>(parts[1].second));
}
}  // namespace

int CircleQueue::PushOne(const void* a, int aLen, const void* b, int bLen) {
    if (aLen < 0 || bLen < 0 || (aLen > 0 && !a) || (bLen > 0 && !b)) return 0;
    if (static_cast<long long>(aLen) + bLen > 0x1fffffff) return 0;
    const std::pair<const void*, int> parts[2] = {{a, aLen}, {b, bLen}};
    return PushRecord(aLen + bLen, copyBytes, parts);
}

int CircleQueue::PushRecord(int len, RecordWriter writer, const void* context) {
    if (len < 0 || len > 0x1fffffff) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_buffer) return 0;
    const int rec = recordBytes(len);
    if (rec > m_size - m_used) return 0;
    bool wrap = false;
    const int pos = placeFor(rec, &wrap);
    if (pos < 0) return 0;  // cannot happen while the reserve is at least the size

    auto* header = reinterpret_cast<Header*>(m_buffer + pos);
    try {
        writer(m_buffer + pos + kHeaderSize, context);
    } catch (...) {
        return 0;  // nothing committed
    }
    header->length = static_cast<uint32_t>(len);
    header->flags = 0;
    if (wrap) {
        auto* skip = reinterpret_cast<Header*>(m_buffer + m_writePos);
        skip->length = 0;
        skip->flags = kSkipToStart;
        m_wrapped = true;
    }
    m_writePos = pos + rec;
    if (m_writePos == m_capacity) {
        m_writePos = 0;
        m_wrapped = true;
    }
    m_used += rec;
    ++m_records;
    return rec;
}

CircleQueue::Header* CircleQueue::frontLocked() {
    if (!m_buffer || m_records == 0) return nullptr;
    auto* header = reinterpret_cast<Header*>(m_buffer + m_readPos);
    if (header->flags & kSkipToStart) {
        m_readPos = 0;
        m_wrapped = false;
        header = reinterpret_cast<Header*>(m_buffer);
    }
    return header;
}

bool CircleQueue::GetOne(void*& p, int& len) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Header* header = frontLocked();
    if (!header) return false;
    p = reinterpret_cast<unsigned char*>(header) + kHeaderSize;
    len = static_cast<int>(header->length);
    return true;
}

bool CircleQueue::DiscardOne() {
    std::lock_guard<std::mutex> lock(m_mutex);
    Header* header = frontLocked();
    if (!header) return false;
    const int rec = recordBytes(static_cast<int>(header->length));
    m_readPos += rec;
    if (m_readPos == m_capacity) {
        m_readPos = 0;
        m_wrapped = false;
    }
    m_used -= rec;
    --m_records;
    return true;
}

bool CircleQueue::PopOne(void* dest, int& len) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Header* header = frontLocked();
    if (!header) return false;
    const int length = static_cast<int>(header->length);
    if (dest) {
        if (len < length) return false;
        std::memcpy(dest, reinterpret_cast<unsigned char*>(header) + kHeaderSize, static_cast<size_t>(length));
    }
    len = length;
    const int rec = recordBytes(length);
    m_readPos += rec;
    if (m_readPos == m_capacity) {
        m_readPos = 0;
        m_wrapped = false;
    }
    m_used -= rec;
    --m_records;
    return true;
}

int CircleQueue::GetObjectCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_used;
}

int CircleQueue::GetFreeCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_size - m_used;
}

int CircleQueue::GetRecordCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

int CircleQueue::readPosition() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readPos;
}

int CircleQueue::writePosition() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writePos;
}

}  // namespace VQS
