#pragma once
// A growable in-memory byte handle.  The size is the highest position written;
// reads never go past it.  Capacity doubles as the block grows.

#include <cstdint>

#include "foundation/Files/FileHandle.h"

namespace LustrinEngine {

class MemoryStream : public FileHandle {
public:
    MemoryStream() = default;
    MemoryStream(const void* bytes, int64_t length);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    int64_t Tell() override { return m_position; }
    bool Seek(int64_t offset) override;
    bool InvSeek(int64_t offset) override;
    // Fails, copying nothing, when fewer than length bytes remain.
    bool Read(void* buffer, int64_t length) override;
    bool Write(const void* buffer, int64_t length) override;

    int64_t size() const { return m_size; }
    int64_t capacity() const { return m_capacity; }
    const uint8_t* data() const { return m_block; }

private:
    int64_t m_position = 0;
    int64_t m_size = 0;
    int64_t m_capacity = 0;
    uint8_t* m_block = nullptr;
};

}  // namespace LustrinEngine
