#pragma once
// A reusable malloc'ed block: it grows when asked for more and is otherwise
// kept, so per-frame crops stop allocating once the largest size was seen.

#include <cstddef>

namespace vorpa {
namespace face2 {

class MemAllocator {
public:
    MemAllocator() = default;
    ~MemAllocator() { Release(); }
    MemAllocator(const MemAllocator&) = delete;
    MemAllocator& operator=(const MemAllocator&) = delete;

    // At least n bytes afterwards; false (and no block) when allocation
    // fails or n is negative.
    bool Resize(int n);
    void Release();

    unsigned char* data() const { return m_data; }
    int size() const { return m_size; }

private:
    unsigned char* m_data = nullptr;
    int m_size = 0;
};

// Copies size x count bytes from src + offset to dst and advances offset.
void freadbuf(void* dst, int size, int count, const unsigned char* src, int& offset);

}  // namespace face2
}  // namespace vorpa
