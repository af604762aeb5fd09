#include "vision/modules/face/src/MemAllocator.h"

#include <cstdlib>
#include <cstring>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace face2 {

bool MemAllocator::Resize(int n) {
    if (n < 0) {
        VorpaLog("MemAllocator: negative size %d\n", n);
        return false;
    }
    // An equal size keeps the block too: a steady crop size allocates once.
    if (m_data != nullptr && n <= m_size) return true;
    Release();
    m_data = static_cast<unsigned char*>(std::malloc(n > 0 ? static_cast<size_t>(n) : 1));
    if (m_data == nullptr) {
        VorpaLog("MemAllocator: cannot allocate %d bytes\n", n);
        return false;
    }
    m_size = n;
    return true;
}

void MemAllocator::Release() {
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

void freadbuf(void* dst, int size, int count, const unsigned char* src, int& offset) {
    const size_t bytes = static_cast<size_t>(size) * static_cast<size_t>(count);
    std::memcpy(dst, src + offset, bytes);
    offset += static_cast<int>(bytes);
}

}  // namespace face2
}  // namespace vorpa
