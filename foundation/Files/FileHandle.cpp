#include "foundation/Files/FileHandle.h"

namespace LustrinEngine {

int64_t FileHandle::Size() {
    const int64_t pos = Tell();
    if (pos < 0 || !InvSeek(0)) return -1;
    const int64_t size = Tell();
    Seek(pos);
    return size;
}

FileHandleGeneric::~FileHandleGeneric() {
    if (m_stream) std::fclose(m_stream);
}

int64_t FileHandleGeneric::Tell() { return m_stream ? static_cast<int64_t>(std::ftell(m_stream)) : -1; }

bool FileHandleGeneric::Seek(int64_t offset) {
    return m_stream && offset >= 0 && std::fseek(m_stream, static_cast<long>(offset), SEEK_SET) == 0;
}

bool FileHandleGeneric::InvSeek(int64_t offset) {
    return m_stream && offset >= 0 && std::fseek(m_stream, -static_cast<long>(offset), SEEK_END) == 0;
}

bool FileHandleGeneric::Read(void* buffer, int64_t length) {
    if (!m_stream || length < 0 || (length > 0 && !buffer)) return false;
    if (length == 0) return true;
    return std::fread(buffer, static_cast<size_t>(length), 1, m_stream) == 1;
}

bool FileHandleGeneric::Write(const void* buffer, int64_t length) {
    if (!m_stream || length < 0 || (length > 0 && !buffer)) return false;
    if (length == 0) return true;
    return std::fwrite(buffer, static_cast<size_t>(length), 1, m_stream) == 1;
}

}  // namespace LustrinEngine
