#pragma once
// Reads a file handle through a 2048-byte window aligned to 2048-byte file
// offsets; reads longer than 2047 bytes go straight to the handle.

#include <string>

#include "foundation/Files/Archive.h"
#include "foundation/Files/FileHandle.h"
#include "foundation/Thread/SharePtr.h"

namespace LustrinEngine {

class FileReader : public Archive {
public:
    static constexpr int64_t kBufferSize = 2048;

    FileReader(FileHandle* handle, const std::string& path, int64_t fileSize);
    ~FileReader() override;

    int64_t Size() override { return m_fileSize; }
    int64_t Tell() override { return m_position; }
    bool Seek(int64_t position) override;
    void Close() override;
    bool Serialize(void* buffer, int64_t length) override;

    // The buffered window [bufferBase, bufferBase + bufferCount).
    int64_t bufferBase() const { return m_bufferBase; }
    int64_t bufferCount() const { return m_bufferCount; }

private:
    bool precache();

    std::string m_path;
    SharePtr<FileHandle> m_handle;
    int64_t m_fileSize;
    int64_t m_position = 0;
    int64_t m_bufferBase = 0;
    int64_t m_bufferCount = 0;
    uint8_t m_buffer[kBufferSize];
};

}  // namespace LustrinEngine
