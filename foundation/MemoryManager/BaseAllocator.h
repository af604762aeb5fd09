#pragma once
// Abstract allocator of the memory manager.
//
// An allocator tracks every live block it handed out: the sum of requested
// sizes (used bytes), the per-block overhead plus the bytes of its tracking
// tables (overhead bytes), the peak of used bytes and the block count.
// Implementations serialise their own operations; the counters may be read
// from any thread.

#include <atomic>
#include <cstddef>

namespace LustrinEngine {

class BaseAllocator {
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();

    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    // Null on failure (bad alignment, size too large, heap exhausted).
    virtual void* allocate(size_t size, int align) = 0;
    // Null on failure; the original block then stays live and unchanged.
    virtual void* reallocate(void* p, size_t size, int align) = 0;
    virtual void deallocate(void* p) = 0;
    virtual bool contains(const void* p) const = 0;

    // Sum of the requested sizes of live blocks.
    virtual size_t getAllocatedMemorySize() const { return m_usedBytes.load(std::memory_order_relaxed); }
    // Used bytes plus overhead bytes.
    virtual size_t getAllocatorSizeTotalUsed() const {
        return m_usedBytes.load(std::memory_order_relaxed) + m_overheadBytes.load(std::memory_order_relaxed);
    }
    // Sum of (requested size + per-block overhead) of live blocks.
    virtual size_t getReservedSizeTotal() const { return m_accountedBytes.load(std::memory_order_relaxed); }
    virtual size_t getPeakAllocatedMemorySize() const { return m_peakUsedBytes.load(std::memory_order_relaxed); }
    // Requested size of a live block; 0 for a pointer this allocator does not hold.
    virtual size_t getPtrSize(const void* p) const = 0;
    virtual int getNumberOfAllocations() const { return m_blockCount.load(std::memory_order_relaxed); }

    size_t getOverheadBytes() const { return m_overheadBytes.load(std::memory_order_relaxed); }
    const char* getName() const { return m_name; }
    int getIdentifier() const { return m_identifier; }

protected:
    void registerAllocationData(size_t size, size_t overhead);
    void unregisterAllocationData(size_t size, size_t overhead);
    void addOverhead(size_t bytes) { m_overheadBytes.fetch_add(bytes, std::memory_order_relaxed); }
    void removeOverhead(size_t bytes) { m_overheadBytes.fetch_sub(bytes, std::memory_order_relaxed); }

    std::atomic<size_t> m_usedBytes{0};
    std::atomic<size_t> m_accountedBytes{0};
    std::atomic<size_t> m_overheadBytes{0};
    std::atomic<size_t> m_peakUsedBytes{0};
    std::atomic<int> m_blockCount{0};

private:
    const char* m_name;
    int m_identifier;
};

}  // namespace LustrinEngine
