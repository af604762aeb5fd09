#include "foundation/Files/FileReader.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

FileReader::FileReader(FileHandle* handle, const std::string& path, int64_t fileSize)
    : m_path(path), m_handle(handle), m_fileSize(fileSize) {}

FileReader::~FileReader() { Close(); }

void FileReader::Close() { m_handle.reset(); }

bool FileReader::Seek(int64_t position) {
    if (position >= m_bufferBase && position < m_bufferBase + m_bufferCount) {
        m_position = position;
        return true;
    }
    bool ok = m_handle && m_handle->Seek(position);
    if (!ok) LE_LOGE("FileReader::Seek Failed !");
    m_position = position;
    m_bufferBase = position;
    m_bufferCount = 0;
    return ok;
}

bool FileReader::precache() {
    if (m_bufferBase == m_position && m_bufferBase != 0 && m_bufferCount != 0) return true;
    m_bufferBase = m_position;
    m_bufferCount = std::max<int64_t>(
        0, std::min(kBufferSize - (m_position % kBufferSize), m_fileSize - m_position));
    if (m_bufferCount == 0) return true;
    if (!m_handle || !m_handle->Seek(m_position) || !m_handle->Read(m_buffer, m_bufferCount)) {
        LE_LOGE("FileReader::Serialize Read Failed! FileName: %s, ReadLength: %lu", m_path.c_str(),
                static_cast<unsigned long>(m_bufferCount));
        m_bufferCount = 0;
        return false;
    }
    return true;
}

bool FileReader::Serialize(void* buffer, int64_t length) {
    if (length < 0 || (length > 0 && !buffer)) return false;
    auto* dst = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        int64_t available = 0;
        if (m_position >= m_bufferBase && m_position < m_bufferBase + m_bufferCount) {
            available = m_bufferBase + m_bufferCount - m_position;
        }
        if (available == 0) {
            if (length > kBufferSize - 1) break;  // large reads bypass the window
            if (!precache()) {
                LE_LOGE("FileReader::InternalPrecache Failed! FileName: %s", m_path.c_str());
                return false;
            }
            if (m_bufferCount == 0) {
                LE_LOGE("FileReader::Serialize Failed! FileName: %s, CurrPos: %lu, ReadLength: %lu, FileSize: %lu",
                        m_path.c_str(), static_cast<unsigned long>(m_position),
                        static_cast<unsigned long>(length), static_cast<unsigned long>(m_fileSize));
                return false;
            }
            continue;
        }
        const int64_t n = std::min(available, length);
        std::memcpy(dst, m_buffer + (m_position - m_bufferBase), static_cast<size_t>(n));
        m_position += n;
        dst += n;
        length -= n;
    }
    if (length > 0) {
        if (m_handle && m_handle->Seek(m_position) && m_handle->Read(dst, length)) {
            m_position += length;
            return true;
        }
        LE_LOGE("FileReader::Serialize Read Failed! FileName: %s, ReadLength: %lu", m_path.c_str(),
                static_cast<unsigned long>(length));
        return false;
    }
    return true;
}

}  // namespace LustrinEngine
