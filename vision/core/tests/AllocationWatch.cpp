#include "vision/core/tests/AllocationWatch.h"

#include <errno.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};
std::atomic<long> g_count{0};
std::atomic<int> g_trace_fd{-1};
thread_local bool t_tracing = false;

void Count() {
    if (!g_watching.load(std::memory_order_relaxed)) return;
    g_count.fetch_add(1, std::memory_order_relaxed);
    const int fd = g_trace_fd.load(std::memory_order_relaxed);
    if (fd < 0 || t_tracing) return;
    t_tracing = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    static const char kRule[] = "---- allocation\n";
    (void)!write(fd, kRule, sizeof kRule - 1);
    backtrace_symbols_fd(frames, n, fd);
    t_tracing = false;
}

bool PowerOfTwo(size_t v) { return v != 0 && (v & (v - 1)) == 0; }

void* tracked(size_t n) {
    if (g_watching.load(std::memory_order_relaxed)) {
        size_t seen = g_largest.load(std::memory_order_relaxed);
        while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
        }
    }
    return std::malloc(n ? n : 1);
}

}  // namespace

void* operator new(size_t n) {
    if (void* p = tracked(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    if (void* p = tracked(n)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return tracked(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return tracked(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

// The malloc family counts and forwards to the C library's own allocator,
// so every allocation of the program passes here, whoever makes it.
extern "C" {

void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
    Count();
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size) {
    Count();
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (!PowerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    Count();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"

namespace vorpa {
namespace testing {

AllocationWatch::AllocationWatch() : AllocationWatch(-1) {}

AllocationWatch::AllocationWatch(int traceFd) {
    if (traceFd >= 0) {
        // Loads the unwinder before tracing starts.
        void* frame[1];
        backtrace(frame, 1);
        g_trace_fd = traceFd;
    }
    g_largest = 0;
    m_start = g_count.load();
    g_watching = true;
}

AllocationWatch::~AllocationWatch() {
    g_watching = false;
    g_trace_fd = -1;
}

size_t AllocationWatch::largest() const { return g_largest.load(); }

long AllocationWatch::count() const { return g_count.load() - m_start; }

}  // namespace testing
}  // namespace vorpa
