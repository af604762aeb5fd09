#pragma once
// The heap underneath the allocators: blocks with a 16-byte prefix that
// remembers the requested size.  Forwards to MemoryManager's low-level
// functions.

#include <cstddef>

namespace LustrinEngine {

class LowLevelAllocator {
public:
    static void* allocate(size_t size);
    static void* callocate(size_t count, size_t size);
    // Null on failure; the old block is then untouched.
    static void* reallocate(void* p, size_t size);
    static void deallocate(void* p);
};

}  // namespace LustrinEngine
