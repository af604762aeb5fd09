#pragma once
// Byte handles: an open file (FileHandleGeneric) or a growable memory block
// (MemoryStream).  Every operation returns true on success.

#include <cstdint>
#include <cstdio>

#include "foundation/Thread/RefBase.h"

namespace LustrinEngine {

class FileHandle : public RefBase {
public:
    virtual int64_t Tell() = 0;
    virtual bool Seek(int64_t offset) = 0;
    // Position n bytes back from the end.
    virtual bool InvSeek(int64_t offset) = 0;
    virtual bool Read(void* buffer, int64_t length) = 0;
    virtual bool Write(const void* buffer, int64_t length) = 0;

    // Measured by seeking to the end and back; -1 when that fails.
    int64_t Size();
};

// Owns an open C stream and closes it on destruction.
class FileHandleGeneric : public FileHandle {
public:
    explicit FileHandleGeneric(std::FILE* stream) : m_stream(stream) {}
    ~FileHandleGeneric() override;

    int64_t Tell() override;
    bool Seek(int64_t offset) override;
    bool InvSeek(int64_t offset) override;
    bool Read(void* buffer, int64_t length) override;
    bool Write(const void* buffer, int64_t length) override;

private:
    std::FILE* m_stream;
};

}  // namespace LustrinEngine
