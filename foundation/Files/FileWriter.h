#pragma once
// Writes to a file handle; writes that end within the first 2048 bytes are
// collected in a buffer, later ones go straight through.

#include <string>

#include "foundation/Files/Archive.h"
#include "foundation/Files/FileHandle.h"
#include "foundation/Thread/SharePtr.h"

namespace LustrinEngine {

class FileWriter : public Archive {
public:
    static constexpr int64_t kBufferSize = 2048;

    FileWriter(FileHandle* handle, const std::string& path, int64_t position);
    ~FileWriter() override;

    int64_t Size() override;
    int64_t Tell() override { return m_position; }
    bool Seek(int64_t position) override;
    void Close() override;
    bool Serialize(void* buffer, int64_t length) override;
    void Flush() override;

private:
    std::string m_path;
    SharePtr<FileHandle> m_handle;
    int64_t m_position;
    int64_t m_bufferCount = 0;
    uint8_t m_buffer[kBufferSize];
};

}  // namespace LustrinEngine
