#include "foundation/Files/MemoryStream.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

MemoryStream::MemoryStream(const void* bytes, int64_t length) {
    if (!Write(bytes, length)) {
        LE_LOGE("MemoryStream:MemoryStream Failed! CtorSize:%lu", static_cast<unsigned long>(length));
    }
    m_position = 0;
}

MemoryStream::~MemoryStream() { std::free(m_block); }

bool MemoryStream::Seek(int64_t offset) {
    if (offset < 0 || offset > m_size) return false;
    m_position = offset;
    return true;
}

bool MemoryStream::InvSeek(int64_t offset) {
    if (offset < 0 || offset > m_size) return false;
    m_position = m_size - offset;
    return true;
}

bool MemoryStream::Read(void* buffer, int64_t length) {
    if (length < 0 || m_position + length > m_size) return false;
    if (length == 0) return true;
    if (!buffer) return false;
    std::memcpy(buffer, m_block + m_position, static_cast<size_t>(length));
    m_position += length;
    return true;
}

bool MemoryStream::Write(const void* buffer, int64_t length) {
    if (length < 0 || (length > 0 && !buffer)) return false;
    if (length == 0) return true;
    if (m_position > std::numeric_limits<int64_t>::max() - length) return false;
    const int64_t needed = m_position + length;
    if (needed > m_capacity) {
        int64_t capacity = m_capacity == 0 ? needed : m_capacity;
        while (capacity < needed) {
            if (capacity > std::numeric_limits<int64_t>::max() / 2) {
                capacity = needed;
                break;
            }
            capacity *= 2;
        }
        auto* grown = static_cast<uint8_t*>(std::realloc(m_block, static_cast<size_t>(capacity)));
        if (!grown) return false;
        m_block = grown;
        m_capacity = capacity;
    }
    std::memcpy(m_block + m_position, buffer, static_cast<size_t>(length));
    m_position += length;
    if (m_position > m_size) m_size = m_position;
    return true;
}

}  // namespace LustrinEngine
