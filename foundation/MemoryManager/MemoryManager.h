#pragma once
// Memory of one scene-engine instance: labelled allocators that track every
// live block, and numbered fixed-block pools.
//
// The manager has no lock of its own: allocators and pools serialise their own
// operations, and the pool list changes only in init, createMemoryPool and
// deinit, which the owner calls from one thread.  Label 0 ("Default") is
// served by the default allocator; other labels have no statistics row and are
// served by the default allocator too, counted under label 0.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MemoryManager/MemLabel.h"

namespace LustrinEngine {

class BaseAllocator;
class MemoryPool;

class MemoryManager {
public:
    static constexpr int kMaxAllocators = 16;

    MemoryManager();
    ~MemoryManager();

    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // align: a non-zero power of two; raised to a multiple of 16 (at least 16).
    // Null on a bad alignment, a too large size or heap exhaustion.
    void* allocate(size_t size, int align, LTGMemLabelIdentifier label, const char* file, int line);
    // A null pointer means allocate.  Null on failure, and the old block then
    // stays live and unchanged.  A pointer no allocator holds is refused.
    void* reallocate(void* p, size_t size, int align, LTGMemLabelIdentifier label, const char* file,
                     int line);
    // Null is ignored.  A pointer no allocator holds is logged and, while
    // free-stray-pointers is on, handed to the heap's free.
    void deallocate(void* p);
    void deallocate(void* p, LTGMemLabelIdentifier label);

    BaseAllocator* getAllocator(LTGMemLabelIdentifier label) const;
    BaseAllocator* getAllocatorContainingPtr(const void* p) const;
    int getAllocatorCount() const { return m_allocatorCount; }

    // Sum over the allocators of their used bytes.
    size_t getTotalAllocatedMemory() const;
    // Per-label statistics; 0 for labels without a row.
    size_t getAllocatedMemory(LTGMemLabelIdentifier label) const;
    int getAllocCount(LTGMemLabelIdentifier label) const;
    size_t getLargestAlloc(LTGMemLabelIdentifier label) const;
    void printShortMemoryStats(std::string& out) const;

    void setFreeStrayPointers(bool on) { m_freeStrayPointers = on; }
    bool getFreeStrayPointers() const { return m_freeStrayPointers; }

    // Process-wide list of pools every manager creates in init; fill it before
    // the first manager is initialised.  Returns the row's index (= pool number).
    static int registerReservedPoolInfo(const char* name, int blockSize, int bubbleSize,
                                        LTGMemLabelIdentifier label);
    void init();
    int createMemoryPool(const char* name, int blockSize, int bubbleSize, LTGMemLabelIdentifier label);
    MemoryPool* getMemoryPool(int index) const;
    int getMemoryPoolCount() const { return int(m_pools.size()); }
    void deinit();

    // Heap blocks with a 16-byte prefix holding the requested size.
    static void* lowLevelAllocate(size_t size);
    static void* lowLevelCAllocate(size_t count, size_t size);  // zero-filled
    static void* lowLevelreallocate(void* p, size_t size);      // null on failure, old block kept
    static void lowLevelFree(void* p);

    // Fault injection for tests: the n-th low-level allocation from now fails
    // (one failure, then normal service); 0 switches it off.
    static void setLowLevelFailureCountdown(int n);

private:
    struct LabelRow {
        BaseAllocator* allocator = nullptr;
        std::atomic<size_t> allocatedBytes{0};
        std::atomic<int> allocCount{0};
        std::atomic<size_t> largestAlloc{0};
    };

    static int labelRow(LTGMemLabelIdentifier label);
    void noteAllocated(size_t size);
    void noteFreed(size_t size);

    std::vector<std::unique_ptr<MemoryPool>> m_pools;
    BaseAllocator* m_allocators[kMaxAllocators] = {};
    int m_allocatorCount = 0;
    bool m_freeStrayPointers = true;
    LabelRow m_labels[kMemLabelCount];
};

}  // namespace LustrinEngine
