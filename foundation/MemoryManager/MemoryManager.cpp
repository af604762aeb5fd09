#include "foundation/MemoryManager/MemoryManager.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/MemoryManager/DefaultAllocator.h"
#include "foundation/MemoryManager/LowLevelAllocator.h"
#include "foundation/log/LELogSystem.h"
#include "foundation/MemoryManager/MemoryPool.h"

namespace LustrinEngine {

namespace {

constexpr size_t kLowLevelPrefix = 16;

struct ReservedPoolInfo {
    std::string name;
    int blockSize;
    int bubbleSize;
    LTGMemLabelIdentifier label;
};

std::vector<ReservedPoolInfo>& reservedPools() {
    static std::vector<ReservedPoolInfo> list;
    return list;
}

std::atomic<int> g_failureCountdown{0};

// True when fault injection says this low-level allocation must fail.
bool injectedFailure() {
    int n = g_failureCountdown.load(std::memory_order_relaxed);
    while (n > 0) {
        if (g_failureCountdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return n == 1;
    }
    return false;
}

inline bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

inline int raisedAlignment(int align) { return ((align - 1) | 15) + 1; }

inline void storeSize(char* block, size_t size) {
    int v = int(size);
    std::memcpy(block, &v, sizeof v);
}

}  // namespace

const char* GetMemLabelName(LTGMemLabelIdentifier label) { return label == kMemDefaultId ? "Default" : nullptr; }

// ---- low-level heap ---------------------------------------------------------

void* MemoryManager::lowLevelAllocate(size_t size) {
    if (size > size_t(INT_MAX) - kLowLevelPrefix || injectedFailure()) return nullptr;
    char* block = static_cast<char*>(std::malloc(size + kLowLevelPrefix));
    if (!block) return nullptr;
    storeSize(block, size);
    return block + kLowLevelPrefix;
}

void* MemoryManager::lowLevelCAllocate(size_t count, size_t size) {
    if (size != 0 && count > (size_t(INT_MAX) - kLowLevelPrefix) / size) return nullptr;
    size_t total = count * size;
    if (injectedFailure()) return nullptr;
    char* block = static_cast<char*>(std::calloc(1, total + kLowLevelPrefix));
    if (!block) return nullptr;
    storeSize(block, total);
    return block + kLowLevelPrefix;
}

void* MemoryManager::lowLevelreallocate(void* p, size_t size) {
    if (!p) return lowLevelAllocate(size);
    if (size > size_t(INT_MAX) - kLowLevelPrefix || injectedFailure()) return nullptr;
    char* block = static_cast<char*>(std::realloc(static_cast<char*>(p) - kLowLevelPrefix, size + kLowLevelPrefix));
    if (!block) return nullptr;
    storeSize(block, size);
    return block + kLowLevelPrefix;
}

void MemoryManager::lowLevelFree(void* p) {
    if (p) std::free(static_cast<char*>(p) - kLowLevelPrefix);
}

void MemoryManager::setLowLevelFailureCountdown(int n) {
    g_failureCountdown.store(n < 0 ? 0 : n, std::memory_order_relaxed);
}

void* LowLevelAllocator::allocate(size_t size) { return MemoryManager::lowLevelAllocate(size); }
void* LowLevelAllocator::callocate(size_t count, size_t size) { return MemoryManager::lowLevelCAllocate(count, size); }
void* LowLevelAllocator::reallocate(void* p, size_t size) { return MemoryManager::lowLevelreallocate(p, size); }
void LowLevelAllocator::deallocate(void* p) { MemoryManager::lowLevelFree(p); }

// ---- manager ----------------------------------------------------------------

MemoryManager::MemoryManager() {
    m_allocators[0] = new DefaultAllocator("ALLOC_DEFAULT");
    m_allocatorCount = 1;
    m_labels[0].allocator = m_allocators[0];
}

MemoryManager::~MemoryManager() {
    // Pools give their bubbles back to the allocators, so they go first.
    deinit();
    for (int i = 0; i < m_allocatorCount; ++i) delete m_allocators[i];
}

int MemoryManager::labelRow(LTGMemLabelIdentifier label) {
    return (label >= 0 && label < kMemLabelCount) ? label : -1;
}

void MemoryManager::noteAllocated(size_t size) {
    LabelRow& row = m_labels[0];
    row.allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    row.allocCount.fetch_add(1, std::memory_order_relaxed);
    size_t largest = row.largestAlloc.load(std::memory_order_relaxed);
    while (size > largest && !row.largestAlloc.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
    }
}

void MemoryManager::noteFreed(size_t size) {
    LabelRow& row = m_labels[0];
    row.allocatedBytes.fetch_sub(size, std::memory_order_relaxed);
    row.allocCount.fetch_sub(1, std::memory_order_relaxed);
}

void* MemoryManager::allocate(size_t size, int align, LTGMemLabelIdentifier label, const char* file, int line) {
    (void)label;  // every label is served by the default allocator
    (void)file;
    (void)line;
    LE_ASSERT_RETURN(align != 0, nullptr);
    LE_ASSERT_RETURN(IsPowerOfTwo(align), nullptr);
    void* p = m_labels[0].allocator->allocate(size, raisedAlignment(align));
    if (p) noteAllocated(size);
    return p;
}

void* MemoryManager::reallocate(void* p, size_t size, int align, LTGMemLabelIdentifier label, const char* file,
                                int line) {
    LE_ASSERT_RETURN(align != 0, nullptr);
    LE_ASSERT_RETURN(IsPowerOfTwo(align), nullptr);
    if (!p) return allocate(size, align, label, file, line);

    BaseAllocator* holder = getAllocatorContainingPtr(p);
    if (!holder) {
        // Without an allocator the old size is unknown, so nothing can be copied safely.
        LE_LOGE("Reallocate Ptr With No Allocator!! %p", p);
        return nullptr;
    }
    size_t oldSize = holder->getPtrSize(p);
    if (labelRow(label) == 0 && holder == m_labels[0].allocator) {
        void* q = holder->reallocate(p, size, raisedAlignment(align));
        if (q) {
            noteFreed(oldSize);
            noteAllocated(size);
        }
        return q;
    }
    void* q = allocate(size, align, label, file, line);
    if (!q) return nullptr;
    std::memcpy(q, p, oldSize < size ? oldSize : size);
    deallocate(p);
    return q;
}

void MemoryManager::deallocate(void* p) {
    if (!p) return;
    BaseAllocator* holder = getAllocatorContainingPtr(p);
    if (holder) {
        noteFreed(holder->getPtrSize(p));
        holder->deallocate(p);
        return;
    }
    LE_LOGE("Deallocate Ptr With No Allocator!!");
    if (m_freeStrayPointers) std::free(p);
}

void MemoryManager::deallocate(void* p, LTGMemLabelIdentifier label) {
    if (!p) return;
    BaseAllocator* allocator = getAllocator(label);
    if (allocator && allocator->contains(p)) {
        noteFreed(allocator->getPtrSize(p));
        allocator->deallocate(p);
        return;
    }
    deallocate(p);
}

BaseAllocator* MemoryManager::getAllocator(LTGMemLabelIdentifier label) const {
    int row = labelRow(label);
    return row < 0 ? nullptr : m_labels[row].allocator;
}

BaseAllocator* MemoryManager::getAllocatorContainingPtr(const void* p) const {
    for (int i = 0; i < m_allocatorCount; ++i)
        if (m_allocators[i]->contains(p)) return m_allocators[i];
    return nullptr;
}

size_t MemoryManager::getTotalAllocatedMemory() const {
    size_t total = 0;
    for (int i = 0; i < m_allocatorCount; ++i) total += m_allocators[i]->getAllocatedMemorySize();
    return total;
}

size_t MemoryManager::getAllocatedMemory(LTGMemLabelIdentifier label) const {
    int row = labelRow(label);
    return row < 0 ? 0 : m_labels[row].allocatedBytes.load(std::memory_order_relaxed);
}

int MemoryManager::getAllocCount(LTGMemLabelIdentifier label) const {
    int row = labelRow(label);
    return row < 0 ? 0 : m_labels[row].allocCount.load(std::memory_order_relaxed);
}

size_t MemoryManager::getLargestAlloc(LTGMemLabelIdentifier label) const {
    int row = labelRow(label);
    return row < 0 ? 0 : m_labels[row].largestAlloc.load(std::memory_order_relaxed);
}

void MemoryManager::printShortMemoryStats(std::string& out) const {
    char number[64];
    out += "Memory overview: \n";
    out += "Total Memory: ";
    std::snprintf(number, sizeof number, "%f", float(getTotalAllocatedMemory()) / 1024.0f / 1024.0f);
    out += number;
    out += "M \n";
    out += "Label Overview : \n";
    for (int label = 0; label < kMemLabelCount; ++label) {
        out += "(Label)";
        out += GetMemLabelName(label);
        out += ": ";
        std::snprintf(number, sizeof number, "%f", float(getAllocatedMemory(label)) / 1024.0f / 1024.0f);
        out += number;
        out += "M\n";
    }
}

int MemoryManager::registerReservedPoolInfo(const char* name, int blockSize, int bubbleSize,
                                            LTGMemLabelIdentifier label) {
    // Registering the same reservation again (a second engine manager binding
    // its records) answers the existing key instead of growing every instance.
    std::string key = name ? name : "";
    std::vector<ReservedPoolInfo>& list = reservedPools();
    for (size_t i = 0; i < list.size(); ++i) {
        const ReservedPoolInfo& row = list[i];
        if (row.name == key && row.blockSize == blockSize && row.bubbleSize == bubbleSize && row.label == label)
            return int(i);
    }
    list.push_back(ReservedPoolInfo{key, blockSize, bubbleSize, label});
    return int(list.size()) - 1;
}

void MemoryManager::init() {
    for (const ReservedPoolInfo& info : reservedPools())
        createMemoryPool(info.name.c_str(), info.blockSize, info.bubbleSize, info.label);
}

int MemoryManager::createMemoryPool(const char* name, int blockSize, int bubbleSize, LTGMemLabelIdentifier label) {
    m_pools.emplace_back(new MemoryPool(name, blockSize, bubbleSize, label, this));
    return int(m_pools.size()) - 1;
}

MemoryPool* MemoryManager::getMemoryPool(int index) const {
    if (index < 0 || index >= int(m_pools.size())) return nullptr;
    return m_pools[size_t(index)].get();
}

void MemoryManager::deinit() {
    for (auto& pool : m_pools) pool->deallocateAll();
    m_pools.clear();
}

}  // namespace LustrinEngine
