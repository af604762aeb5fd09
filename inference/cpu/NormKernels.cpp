#include "inference/cpu/internal/NormKernels.h"

#include <cmath>

#include "inference/core/CpuFeatures.h"

namespace brevalto::kernels {

void ChannelSumsPortable(const float* x, int64_t pixels, int32_t c, float* a, float* b) {
    for (int64_t p = 0; p < pixels; ++p) {
        const float* row = x + p * c;
        for (int32_t k = 0; k < c; ++k) {
            a[k] = a[k] + row[k];
            b[k] = std::fma(row[k], row[k], b[k]);
        }
    }
}

void ChannelAffinePortable(const float* x, float* y, int64_t pixels, int32_t c, const float* scale,
                           const float* shift, bool relu) {
    for (int64_t p = 0; p < pixels; ++p) {
        for (int32_t k = 0; k < c; ++k) {
            float v = std::fma(scale[k], x[p * c + k], shift[k]);
            if (relu && v < 0.0f) v = 0.0f;
            y[p * c + k] = v;
        }
    }
}

void ChannelCentrePortable(const float* x, float* y, int64_t pixels, int32_t c, const float* mean, const float* inv,
                           bool relu) {
    for (int64_t p = 0; p < pixels; ++p) {
        for (int32_t k = 0; k < c; ++k) {
            float v = (x[p * c + k] - mean[k]) * inv[k];
            if (relu && v < 0.0f) v = 0.0f;
            y[p * c + k] = v;
        }
    }
}

namespace {

#if defined(CALV_X86_KERNELS)
#define CALV_FAST(name) CpuHasAvx2Fma() ? &name##Avx2 : nullptr
#else
#define CALV_FAST(name) nullptr
#endif

#define CALV_PICK_KERNEL(name, params, args) \
    using name##Fn = void(*) params;         \
    const name##Fn k##name##Fast = CALV_FAST(name);
CALV_NORM_KERNELS(CALV_PICK_KERNEL)
#undef CALV_PICK_KERNEL
#undef CALV_FAST

}  // namespace

#define CALV_DEFINE_ENTRY(name, params, args) \
    void name params { pickKernel(k##name##Fast, &name##Portable) args; }
CALV_NORM_KERNELS(CALV_DEFINE_ENTRY)
#undef CALV_DEFINE_ENTRY

#if !defined(CALV_X86_KERNELS)
#define CALV_NO_VECTOR(name, params, args) \
    void name##Avx2 params { name##Portable args; }
CALV_NORM_KERNELS(CALV_NO_VECTOR)
#undef CALV_NO_VECTOR
#endif

}  // namespace brevalto::kernels
