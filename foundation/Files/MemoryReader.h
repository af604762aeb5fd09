#pragma once

#include "foundation/Files/Archive.h"
#include "foundation/Files/MemoryStream.h"
#include "foundation/Thread/SharePtr.h"

namespace LustrinEngine {

// Reads a memory stream from its start.
class MemoryReader : public Archive {
public:
    explicit MemoryReader(MemoryStream* stream);
    ~MemoryReader() override { Close(); }

    int64_t Size() override { return m_totalSize; }
    int64_t Tell() override { return m_position; }
    bool Seek(int64_t position) override;
    void Close() override { m_stream.reset(); }
    bool Serialize(void* buffer, int64_t length) override;

private:
    int64_t m_position = 0;
    int64_t m_totalSize = 0;
    SharePtr<MemoryStream> m_stream;
};

// Writes into a memory stream at its current position.
class MemoryWriter : public Archive {
public:
    explicit MemoryWriter(MemoryStream* stream) : m_stream(stream) {}
    ~MemoryWriter() override { Close(); }

    int64_t Size() override;
    int64_t Tell() override;
    bool Seek(int64_t position) override;
    void Close() override { m_stream.reset(); }
    bool Serialize(void* buffer, int64_t length) override;

private:
    SharePtr<MemoryStream> m_stream;
};

}  // namespace LustrinEngine
