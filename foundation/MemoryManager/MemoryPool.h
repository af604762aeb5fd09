#pragma once
// Fixed-size blocks for objects that are created and destroyed often.
//
// Blocks come from large chunks ("bubbles") and are handed out from a free
// list in constant time; a free block keeps the next free one in its first
// 8 bytes.  Bubbles come from the owning MemoryManager under the pool's label,
// or from the heap when the pool has no manager; they are only freed by
// deallocateAll or the destructor.  Every operation holds the pool's mutex.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/MemoryManager/MemLabel.h"

namespace LustrinEngine {

class MemoryManager;

class MemoryPool {
public:
    static constexpr int kMinBlockSize = 8;
    static constexpr unsigned char kFreeFill = 0xDD;

    // blockSize below 8 is raised to 8; a bubble holds at least one block.
    MemoryPool(const char* name, int blockSize, int bubbleSize,
               LTGMemLabelIdentifier label = kMemDefaultId, MemoryManager* manager = nullptr);
    ~MemoryPool();

    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block, or null when size exceeds the block size or no bubble could be added.
    void* allocate(size_t size);
    void* allocate() { return allocate(size_t(m_blockSize)); }
    // Null is ignored; a pointer that is not the start of one of this pool's
    // blocks is refused with a log line.
    void deallocate(void* p);
    // Adds bytes / (blocks per bubble * block size) + 1 bubbles.
    void preAllocateMemory(size_t bytes);
    bool contains(const void* p) const;
    // Frees every bubble; every block handed out becomes invalid.
    void deallocateAll();
    // Forgets every block without freeing a bubble.
    void reset();

    const char* getName() const { return m_name.c_str(); }
    int getBlockSize() const { return m_blockSize; }
    int getBubbleSize() const { return m_bubbleSize; }
    int getBlocksPerBubble() const { return m_blocksPerBubble; }
    int getAllocationCount() const;
    int getBubbleCount() const;
    void setAllowGrowing(bool allow);

private:
    bool allocNewBubble();  // lock held
    bool ownsBlock(const void* p) const;  // lock held
    const char* bubbleOf(const void* p) const;  // lock held; null when no bubble holds p

    MemoryManager* m_manager;
    std::vector<char*> m_bubbles;
    std::string m_name;
    int m_blockSize;
    int m_bubbleSize;
    int m_blocksPerBubble;
    bool m_allowGrowing = true;
    LTGMemLabelIdentifier m_label;
    int m_allocCount = 0;
    void* m_freeList = nullptr;
    mutable std::mutex m_lock;
};

}  // namespace LustrinEngine
