#include "foundation/MemoryManager/MemoryPool.h"

#include <algorithm>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/log/LELogSystem.h"
#include "foundation/MemoryManager/MemoryManager.h"

namespace LustrinEngine {

namespace {
inline void* readLink(const void* block) {
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}
inline void writeLink(void* block, void* next) { std::memcpy(block, &next, sizeof next); }
}  // namespace

MemoryPool::MemoryPool(const char* name, int blockSize, int bubbleSize, LTGMemLabelIdentifier label,
                       MemoryManager* manager)
    : m_manager(manager), m_name(name ? name : ""), m_label(label) {
    m_blockSize = blockSize < kMinBlockSize ? kMinBlockSize : blockSize;
    if (bubbleSize < m_blockSize) {
        // A bubble without a whole block could never serve anything.
        LE_LOGE("MemoryPool %s: bubble size %d below block size %d, using one block per bubble", m_name.c_str(),
                bubbleSize, m_blockSize);
        bubbleSize = m_blockSize;
    }
    m_bubbleSize = bubbleSize;
    m_blocksPerBubble = m_bubbleSize / m_blockSize;
}

MemoryPool::~MemoryPool() { deallocateAll(); }

void* MemoryPool::allocate(size_t size) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (size > size_t(m_blockSize)) return nullptr;
    if (!m_freeList && !allocNewBubble()) return nullptr;
    void* block = m_freeList;
    m_freeList = readLink(block);
    ++m_allocCount;
    return block;
}

void MemoryPool::deallocate(void* p) {
    if (!p) return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!ownsBlock(p)) {
        LE_LOGE("MemoryPool %s: refused to free %p, not one of its blocks", m_name.c_str(), p);
        return;
    }
    std::memset(p, kFreeFill, size_t(m_blockSize));
    writeLink(p, m_freeList);
    m_freeList = p;
    --m_allocCount;
}

void MemoryPool::preAllocateMemory(size_t bytes) {
    std::lock_guard<std::mutex> lock(m_lock);
    bool allow = m_allowGrowing;
    m_allowGrowing = true;
    size_t count = bytes / (size_t(m_blocksPerBubble) * size_t(m_blockSize)) + 1;
    for (size_t i = 0; i < count; ++i)
        if (!allocNewBubble()) break;
    m_allowGrowing = allow;
}

bool MemoryPool::contains(const void* p) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return bubbleOf(p) != nullptr;
}

// Bubbles are kept sorted by address, so a block's bubble is found by binary
// search: a pool grown to hundreds of bubbles frees in O(log n), not O(n).
const char* MemoryPool::bubbleOf(const void* p) const {
    const char* a = static_cast<const char*>(p);
    auto it = std::upper_bound(m_bubbles.begin(), m_bubbles.end(), a,
                               [](const char* x, const char* b) { return std::less<const char*>()(x, b); });
    if (it == m_bubbles.begin()) return nullptr;
    const char* start = *(it - 1);
    const size_t span = size_t(m_blockSize) * size_t(m_blocksPerBubble);
    return std::less<const char*>()(a, start + span) ? start : nullptr;
}

bool MemoryPool::ownsBlock(const void* p) const {
    const char* bubble = bubbleOf(p);
    return bubble && size_t(static_cast<const char*>(p) - bubble) % size_t(m_blockSize) == 0;
}

void MemoryPool::deallocateAll() {
    std::lock_guard<std::mutex> lock(m_lock);
    for (char* bubble : m_bubbles) {
        if (m_manager)
            m_manager->deallocate(bubble, m_label);
        else
            std::free(bubble);
    }
    m_bubbles.clear();
    m_allocCount = 0;
    m_freeList = nullptr;
}

void MemoryPool::reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_allocCount = 0;
    m_freeList = nullptr;
}

int MemoryPool::getAllocationCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_allocCount;
}

int MemoryPool::getBubbleCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return int(m_bubbles.size());
}

void MemoryPool::setAllowGrowing(bool allow) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_allowGrowing = allow;
}

bool MemoryPool::allocNewBubble() {
    if (!m_allowGrowing) return false;
    char* bubble = m_manager
                       ? static_cast<char*>(m_manager->allocate(size_t(m_bubbleSize), 16, m_label, __FILE__, __LINE__))
                       : static_cast<char*>(std::malloc(size_t(m_bubbleSize)));
    if (!bubble) {
        LE_LOGE("Create New Bubble Failed!");
        return false;
    }
    m_bubbles.insert(std::upper_bound(m_bubbles.begin(), m_bubbles.end(), bubble, std::less<char*>()), bubble);
    // Blocks chained in address order; the last one leads to the old free list.
    void* next = m_freeList;
    for (int i = m_blocksPerBubble - 1; i >= 0; --i) {
        char* block = bubble + size_t(i) * size_t(m_blockSize);
        writeLink(block, next);
        next = block;
    }
    m_freeList = bubble;
    return true;
}

}  // namespace LustrinEngine
