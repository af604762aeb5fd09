#include "second_engine/AssetModule/Module/YMArchive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace YM {

// ---- reference counting ------------------------------------------------------

void YMRef::DeleteThis() { delete this; }

void YMRef::Release() {
    if (m_refCount-- == 1) DeleteThis();
}

// ---- logger ------------------------------------------------------------------

namespace {
LogSystem::Listener g_listener = nullptr;
void* g_listenerUser = nullptr;
}  // namespace

void LogSystem::SetListener(Listener listener, void* user) {
    g_listener = listener;
    g_listenerUser = user;
}

void LogSystem::OutputToConsole(unsigned level, const char* format, ...) {
    static const char* const colours[] = {"\x1b[1;34;40m", "\x1b[1;32;40m", "\x1b[1;33;40m",
                                          "\x1b[1;31;40m"};
    static const char* const labels[] = {"[debug]: ", "[info]: ", "[warn]: ", "[error]: "};
    char message[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (level <= 3)
        std::printf("%s%s%s\n\x1b[0m", colours[level], labels[level], message);
    else
        std::printf("%s\n\x1b[0m", message);
    if (g_listener) g_listener(level, message, g_listenerUser);
}

// ---- archive -----------------------------------------------------------------

uint64_t Archive::Remaining() {
    if (!IsLoading()) return std::numeric_limits<uint64_t>::max();
    uint64_t size = Size(), pos = Tell();
    return pos < size ? size - pos : 0;
}

// ---- file handles ------------------------------------------------------------

uint64_t FileHandle::Size() {
    uint64_t here = Tell();
    InvSeek(0);
    uint64_t size = Tell();
    Seek(here);
    return size;
}

FileHandleGeneric::~FileHandleGeneric() {
    if (m_file) std::fclose(m_file);
}

uint64_t FileHandleGeneric::Tell() {
    long pos = std::ftell(m_file);
    return pos < 0 ? 0 : uint64_t(pos);
}

bool FileHandleGeneric::Seek(uint64_t position) {
    return std::fseek(m_file, long(position), SEEK_SET) == 0;
}

bool FileHandleGeneric::InvSeek(uint64_t fromEnd) {
    return std::fseek(m_file, -long(fromEnd), SEEK_END) == 0;
}

bool FileHandleGeneric::Read(void* data, uint64_t length) {
    return std::fread(data, size_t(length), 1, m_file) == 1;
}

bool FileHandleGeneric::Write(const void* data, uint64_t length) {
    return std::fwrite(data, size_t(length), 1, m_file) == 1;
}

// ---- reader ------------------------------------------------------------------

FileReader::FileReader(const char* fileName, FileHandle* handle, uint64_t fileSize)
    : m_fileName(fileName), m_handle(handle), m_fileSize(fileSize) {
    m_handle->AddRef();
}

FileReader::~FileReader() { Close(); }

void FileReader::Close() {
    if (m_handle) {
        m_handle->Release();
        m_handle = nullptr;
    }
}

bool FileReader::InternalPrecache() {
    if (m_windowBase != 0 && m_windowCount != 0 && m_windowBase == m_position) return true;
    m_windowBase = m_position;
    uint64_t toBoundary = WINDOW - (m_position % WINDOW);
    uint64_t toEnd = m_fileSize > m_position ? m_fileSize - m_position : 0;
    m_windowCount = std::min(toBoundary, toEnd);
    if (m_windowCount > WINDOW) {
        LogSystem::OutputToConsole(
            LogSystem::Error,
            "FileReader::Serialize Failed! FileName: %s, CurrPos: %lu, BufferBase: %lu, BufferCount: %lu, FileSize: %lu",
            m_fileName.c_str(), (unsigned long)m_position, (unsigned long)m_windowBase,
            (unsigned long)m_windowCount, (unsigned long)m_fileSize);
        m_windowCount = 0;
        return false;
    }
    ++m_handleReads;
    if (!m_handle || !m_handle->Read(m_window, m_windowCount)) {
        LogSystem::OutputToConsole(LogSystem::Error,
                                   "FileReader::Serialize Read Failed! FileName: %s, ReadLength: %lu",
                                   m_fileName.c_str(), (unsigned long)m_windowCount);
        m_windowCount = 0;
        return false;
    }
    return true;
}

void FileReader::Serialize(void* data, uint64_t length) {
    auto* dst = static_cast<uint8_t*>(data);
    while (length > 0) {
        int64_t n = int64_t(std::min<uint64_t>(length, m_windowBase + m_windowCount - m_position));
        if (m_windowBase + m_windowCount <= m_position) n = 0;
        if (n <= 0) {
            if (length >= WINDOW) {
                ++m_handleReads;
                if (!m_handle || !m_handle->Read(dst, length))
                    LogSystem::OutputToConsole(
                        LogSystem::Error, "FileReader::Serialize Read Failed! FileName: %s, ReadLength: %lu",
                        m_fileName.c_str(), (unsigned long)length);
                m_position += length;
                // The handle has moved past the window: keep no stale window.
                m_windowBase = m_position;
                m_windowCount = 0;
                return;
            }
            if (!InternalPrecache()) {
                LogSystem::OutputToConsole(LogSystem::Error, "FileReader::InternalPrecache Failed! FileName: %s",
                                           m_fileName.c_str());
                return;
            }
            n = int64_t(std::min<uint64_t>(length, m_windowBase + m_windowCount - m_position));
            if (m_windowBase + m_windowCount <= m_position) n = 0;
            if (n <= 0) {
                LogSystem::OutputToConsole(
                    LogSystem::Error,
                    "FileReader::Serialize Failed! FileName: %s, CurrPos: %lu, ReadLength: %lu, FileSize: %lu",
                    m_fileName.c_str(), (unsigned long)m_position, (unsigned long)length,
                    (unsigned long)m_fileSize);
                return;
            }
        }
        std::memcpy(dst, m_window + (m_position - m_windowBase), size_t(n));
        m_position += uint64_t(n);
        dst += n;
        length -= uint64_t(n);
    }
}

void FileReader::Seek(uint64_t position) {
    if (position >= m_windowBase && position < m_windowBase + m_windowCount) {
        m_position = position;
        return;
    }
    if (!m_handle || !m_handle->Seek(position))
        LogSystem::OutputToConsole(LogSystem::Error, "FileReader::Seek Failed !");
    m_position = position;
    m_windowBase = position;
    m_windowCount = 0;
}

// ---- writer ------------------------------------------------------------------

FileWriter::FileWriter(const char* fileName, FileHandle* handle, uint64_t startPosition)
    : m_fileName(fileName), m_handle(handle), m_position(startPosition) {
    m_handle->AddRef();
}

FileWriter::~FileWriter() { Close(); }

void FileWriter::Close() {
    if (m_handle) {
        Flush();
        m_handle->Release();
        m_handle = nullptr;
    }
}

void FileWriter::Flush() {
    if (m_buffered == 0) return;
    if (!m_handle || !m_handle->Write(m_buffer, m_buffered)) {
        LogSystem::OutputToConsole(LogSystem::Error, "FileWriter::Flush Failed!");
        SetError();
    }
    m_buffered = 0;
}

void FileWriter::Serialize(void* data, uint64_t length) {
    if (length == 0) return;
    const auto* src = static_cast<const uint8_t*>(data);
    m_position += length;
    if (m_position > BUFFER - 1) {
        Flush();
        if (!m_handle || !m_handle->Write(src, length)) {
            LogSystem::OutputToConsole(LogSystem::Error, "FileWriter::Serialize Write Failed! Length: %lld",
                                       (long long)length);
            SetError();
        }
        return;
    }
    while (length > 0) {
        uint64_t room = BUFFER - m_buffered;
        uint64_t n = std::min(room, length);
        std::memcpy(m_buffer + m_buffered, src, size_t(n));
        m_buffered += n;
        src += n;
        length -= n;
        if (m_buffered == BUFFER) Flush();
    }
}

void FileWriter::Seek(uint64_t position) {
    Flush();
    if (!m_handle || !m_handle->Seek(position)) {
        LogSystem::OutputToConsole(LogSystem::Error, "FileWriter::Seek Failed! CurrPos: %lu",
                                   (unsigned long)m_position);
        SetError();
    }
    m_position = position;
}

uint64_t FileWriter::Size() {
    Flush();
    return m_handle ? m_handle->Size() : 0;
}

// ---- file system -------------------------------------------------------------

FileReader* FileSystem::CreateFileReader(const char* path) {
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        LogSystem::OutputToConsole(LogSystem::Warn, "File: %s non-existent", path ? path : "(null)");
        return nullptr;
    }
    auto* handle = new FileHandleGeneric(f);
    uint64_t size = handle->Size();
    auto* reader = new FileReader(path, handle, size);
    handle->Release();  // the reader holds its own reference
    return reader;
}

FileWriter* FileSystem::CreateFileWriter(const char* path, int flags) {
    const bool binary = (flags & BINARY) != 0, append = (flags & APPEND) != 0;
    const char* mode = binary ? (append ? "ab+" : "wb") : (append ? "at+" : "wt+");
    std::FILE* f = path ? std::fopen(path, mode) : nullptr;
    if (!f) return nullptr;
    auto* handle = new FileHandleGeneric(f);
    uint64_t start = 0;
    if (append) {
        handle->InvSeek(0);
        start = handle->Tell();
    }
    auto* writer = new FileWriter(path, handle, start);
    handle->Release();
    return writer;
}

std::string FileSystem::FormatDir(const char* path) {
    std::string out = path ? path : "";
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// ---- context -----------------------------------------------------------------

void AContext::WriteFileHeader(Archive& ar, const char* tag) {
    ar.Serialize(const_cast<char*>(tag), std::strlen(tag));
}

bool AContext::CheckFileHeader(Archive& ar, const char* tag) {
    const size_t n = std::strlen(tag);
    std::string got(n, '\0');
    if (ar.Remaining() < n) return false;
    ar.Serialize(&got[0], n);
    return std::memcmp(got.data(), tag, n) == 0;
}

bool AContext::Enter(Archive& ar, const char* what) {
    if (depth >= MAX_DEPTH) {
        if (!ar.IsError())
            LogSystem::OutputToConsole(LogSystem::Error, "%s nested deeper than %u levels!", what,
                                       unsigned(MAX_DEPTH));
        ar.SetError();
        return false;
    }
    ++depth;
    return true;
}

// ---- field helpers -----------------------------------------------------------

namespace io {
void PutBytes(Archive& ar, const void* data, uint64_t length) {
    if (length) ar.Serialize(const_cast<void*>(data), length);
}

void GetBytes(Archive& ar, void* data, uint64_t length) {
    if (length) ar.Serialize(data, length);
}

uint32_t GetCount(Archive& ar, uint64_t minBytesEach, const char* what) {
    if (ar.IsError()) return 0;
    uint32_t n = Get<uint32_t>(ar);
    if (n != 0 && uint64_t(n) * minBytesEach > ar.Remaining()) {
        LogSystem::OutputToConsole(LogSystem::Error, "%s count %u needs more bytes than the file holds (%llu)!",
                                   what, n, (unsigned long long)ar.Remaining());
        ar.SetError();
        return 0;
    }
    return n;
}

void PutString(Archive& ar, const std::string& text) {
    Put<uint32_t>(ar, uint32_t(text.size()));
    PutBytes(ar, text.data(), text.size());
}

std::string GetString(Archive& ar) {
    uint32_t n = GetCount(ar, 1, "String length");
    std::string text(n, '\0');
    GetBytes(ar, &text[0], n);
    return text;
}
}  // namespace io

// ---- assets ------------------------------------------------------------------

bool AAsset::Save(const char* fullPath) {
    if (!fullPath) {
        LogSystem::OutputToConsole(LogSystem::Error, "%s Save sFullPath is nullptr", ClassName());
        return false;
    }
    if (!IsValid()) return false;
    std::string file = std::string(fullPath) + Extension();
    FileWriter* writer = FileSystem::CreateFileWriter(file.c_str(), FileSystem::BINARY);
    if (!writer) {
        LogSystem::OutputToConsole(LogSystem::Error, "CreateFileWriter Failed! File:[%s]", file.c_str());
        return false;
    }
    bool ok = Save(*writer);
    writer->Close();
    // A write that failed (full disk) is no success, whatever the records said.
    ok = ok && !writer->IsError();
    writer->Release();
    return ok;
}

bool AAsset::Load(const char* fullPath) {
    if (!fullPath) {
        LogSystem::OutputToConsole(LogSystem::Error, "%s Load sFullPath is nullptr", ClassName());
        return false;
    }
    std::string file = std::string(fullPath) + Extension();
    FileReader* reader = FileSystem::CreateFileReader(file.c_str());
    if (!reader) {
        LogSystem::OutputToConsole(LogSystem::Error, "The File:[%s] non-existent!", file.c_str());
        return false;
    }
    path = fullPath;
    bool ok = Load(*reader);
    reader->Release();
    return ok;
}

bool AAsset::FinishLoad(Archive& ar) {
    if (!ar.IsError()) return true;
    LogSystem::OutputToConsole(LogSystem::Error, "%s Load Failed: Corrupt Data!", ClassName());
    return false;
}

}  // namespace YM
