#include "foundation/MemoryManager/BaseAllocator.h"

namespace LustrinEngine {

namespace {
std::atomic<int> g_allocatorCounter{0};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_name(name), m_identifier(g_allocatorCounter.fetch_add(1, std::memory_order_relaxed)) {}

BaseAllocator::~BaseAllocator() = default;

void BaseAllocator::registerAllocationData(size_t size, size_t overhead) {
    size_t used = m_usedBytes.fetch_add(size, std::memory_order_relaxed) + size;
    m_overheadBytes.fetch_add(overhead, std::memory_order_relaxed);
    m_accountedBytes.fetch_add(size + overhead, std::memory_order_relaxed);
    m_blockCount.fetch_add(1, std::memory_order_relaxed);
    size_t peak = m_peakUsedBytes.load(std::memory_order_relaxed);
    while (used > peak && !m_peakUsedBytes.compare_exchange_weak(peak, used, std::memory_order_relaxed)) {
    }
}

void BaseAllocator::unregisterAllocationData(size_t size, size_t overhead) {
    m_usedBytes.fetch_sub(size, std::memory_order_relaxed);
    m_overheadBytes.fetch_sub(overhead, std::memory_order_relaxed);
    m_accountedBytes.fetch_sub(size + overhead, std::memory_order_relaxed);
    m_blockCount.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace LustrinEngine
