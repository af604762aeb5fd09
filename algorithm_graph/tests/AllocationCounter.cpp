// Every allocation of the test program is counted, so a test can show that a
// steady frame allocates nothing.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<size_t> g_largest{0};
}

namespace facetest {
uint64_t allocationCount() { return g_allocations.load(std::memory_order_relaxed); }
size_t largestAllocation() { return g_largest.load(std::memory_order_relaxed); }
void resetLargestAllocation() { g_largest.store(0, std::memory_order_relaxed); }
}  // namespace facetest

void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    size_t largest = g_largest.load(std::memory_order_relaxed);
    while (size > largest && !g_largest.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
// The nothrow forms (std::stable_sort's buffer) must come from the same heap
// as the deletes below, or a sanitizer's own nothrow new pairs with free.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
