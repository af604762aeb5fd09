#include "foundation/Files/FileWriter.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

FileWriter::FileWriter(FileHandle* handle, const std::string& path, int64_t position)
    : m_path(path), m_handle(handle), m_position(position) {}

FileWriter::~FileWriter() { Close(); }

void FileWriter::Close() {
    if (!m_handle) return;
    Flush();
    m_handle.reset();
}

void FileWriter::Flush() {
    if (m_bufferCount > 0 && (!m_handle || !m_handle->Write(m_buffer, m_bufferCount))) {
        LE_LOGE("FileWriter::Flush Failed!");
    }
    m_bufferCount = 0;
}

int64_t FileWriter::Size() {
    Flush();
    return m_handle ? m_handle->Size() : -1;
}

bool FileWriter::Seek(int64_t position) {
    Flush();
    bool ok = m_handle && m_handle->Seek(position);
    if (!ok) LE_LOGE("FileWriter::Seek Failed! CurrPos: %lu", static_cast<unsigned long>(m_position));
    m_position = position;
    return ok;
}

bool FileWriter::Serialize(void* buffer, int64_t length) {
    if (length < 0 || (length > 0 && !buffer)) return false;
    if (length == 0) return true;
    const auto* src = static_cast<const uint8_t*>(buffer);
    m_position += length;
    if (m_position > kBufferSize - 1) {
        Flush();
        if (!m_handle || !m_handle->Write(src, length)) {
            LE_LOGE("FileWriter::Serialize Write Failed! Length: %lld", static_cast<long long>(length));
            return false;
        }
        return true;
    }
    while (length > 0) {
        const int64_t n = std::min(length, kBufferSize - m_bufferCount);
        std::memcpy(m_buffer + m_bufferCount, src, static_cast<size_t>(n));
        m_bufferCount += n;
        src += n;
        length -= n;
        if (m_bufferCount == kBufferSize) Flush();
    }
    return true;
}

}  // namespace LustrinEngine
