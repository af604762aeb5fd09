#include "inference/core/CpuFeatures.h"

#include <atomic>

namespace brevalto {

namespace {
std::atomic<bool> g_force_portable{false};
}  // namespace

bool CpuHasAvx2Fma() {
#if defined(CALV_X86_KERNELS) && (defined(__GNUC__) || defined(__clang__))
    // May run from a static initialiser, before the runtime's own CPU probe.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
#else
    return false;
#endif
}

void ForcePortableKernels(bool force) { g_force_portable.store(force, std::memory_order_relaxed); }

bool PortableKernelsForced() { return g_force_portable.load(std::memory_order_relaxed); }

}  // namespace brevalto
