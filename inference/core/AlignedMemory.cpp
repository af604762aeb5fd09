#include "inference/core/AlignedMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brevalto {

namespace {
constexpr uint64_t kGuard = 0x00000000CCCCCCCCull;
constexpr uint64_t kOverhead = 48;
}  // namespace

void* alignMalloc(uint64_t n) {
    if (n > UINT64_MAX - kOverhead) return nullptr;
    void* raw = std::malloc(static_cast<size_t>(n + kOverhead));
    if (!raw) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t p = (start + 47) & ~static_cast<uintptr_t>(31);
    const uint64_t guard = kGuard;
    const uint64_t base = static_cast<uint64_t>(start);
    std::memcpy(reinterpret_cast<void*>(p - 16), &guard, sizeof guard);
    std::memcpy(reinterpret_cast<void*>(p - 8), &base, sizeof base);
    return reinterpret_cast<void*>(p);
}

void alignFree(void* p) {
    if (!p) return;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uint64_t guard = 0;
    uint64_t base = 0;
    std::memcpy(&guard, reinterpret_cast<const void*>(a - 16), sizeof guard);
    std::memcpy(&base, reinterpret_cast<const void*>(a - 8), sizeof base);
    if (guard != kGuard) {
        std::printf("MEMORY CORRUPT!\n");
        std::fflush(stdout);
    }
    std::free(reinterpret_cast<void*>(static_cast<uintptr_t>(base)));
}

}  // namespace brevalto
