#pragma once
// The allocator behind label 0.
//
// Each block carries, right before the caller's bytes, a 32-bit header
// (requested size * 2, bit 0 set when an alignment gap precedes it) and, when
// there is a gap, the gap length in the 4 bytes before the header.  Live
// addresses are recorded one bit per 16-byte granule in a four-level table per
// upper 32 address bits, so `contains` answers for any pointer, including
// ones it never handed out.  All operations are serialised by one mutex.

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "foundation/MemoryManager/BaseAllocator.h"

namespace LustrinEngine {

class DefaultAllocator : public BaseAllocator {
public:
    static constexpr int kMinAlignment = 16;
    static constexpr int kMaxAlignment = 16 * 1024;
    static constexpr size_t kBlockOverhead = 19;
    // Largest request: the header keeps size * 2 in 32 bits and the low-level
    // block size must stay an int.
    static constexpr size_t kMaxAllocationSize = 0x7FFFFFFFu - 2 * kMaxAlignment;

    explicit DefaultAllocator(const char* name = "ALLOC_DEFAULT");
    ~DefaultAllocator() override;

    // align: a power of two from 16 to 16384.
    void* allocate(size_t size, int align) override;
    // Moves the data into a new block and frees the old one; on any failure
    // returns null and leaves the old block live and unchanged.
    void* reallocate(void* p, size_t size, int align) override;
    // Null is ignored; a pointer this allocator does not hold is refused.
    void deallocate(void* p) override;
    bool contains(const void* p) const override;
    size_t getPtrSize(const void* p) const override;

    static size_t getOverheadSize(const void*) { return kBlockOverhead; }

private:
    struct Level4 {
        uint32_t words[16];
        uint32_t count;
    };
    struct Level3 {
        Level4* entries[32];
        uint64_t count;
    };
    struct Level2 {
        Level3* entries[128];
        uint64_t count;
    };
    struct Level1 {
        Level2* entries[128];
        uint64_t count;
    };

    bool registerBlock(void* p);      // lock held
    void unregisterBlock(void* p);    // lock held; the block must be registered
    bool isRegistered(const void* p) const;  // lock held
    static size_t headerSize(const void* p);

    mutable std::mutex m_lock;
    std::unordered_map<uint32_t, Level1*> m_pageAllocations;
};

}  // namespace LustrinEngine
