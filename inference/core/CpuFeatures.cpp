#include "inference/core/CpuFeatures.h"

#include <atomic>

#if defined(CALV_X86_KERNELS) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

namespace brevalto {

namespace {
std::atomic<bool> g_force_portable{false};
}  // namespace

bool CpuHasAvx2Fma() {
#if defined(CALV_X86_KERNELS) && (defined(__GNUC__) || defined(__clang__))
    // May run from a static initialiser, before the runtime's own CPU probe.
    __builtin_cpu_init();
    // F16C from CPUID itself: not every compiler's builtin knows its name.
    unsigned a = 0, b = 0, c = 0, d = 0;
    const bool f16c = __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) != 0;
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && f16c;
#else
    return false;
#endif
}

void ForcePortableKernels(bool force) { g_force_portable.store(force, std::memory_order_relaxed); }

bool PortableKernelsForced() { return g_force_portable.load(std::memory_order_relaxed); }

}  // namespace brevalto
