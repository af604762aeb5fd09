#pragma once
// Per-channel float kernels of the normalisation layers: pixels of c
// channel values, channel fastest.  Each picks its form once at load (see
// core/CpuFeatures.h); the portable and AVX2 forms give the same bits.
//  - ChannelSums: a[k] = a[k] + v, b[k] = fma(v, v, b[k]) pixel by pixel.
//  - ChannelAffine: y = fma(scale[k], x, shift[k]), then (relu) y < 0 -> +0
//    with -0 and NaN kept.
//  - ChannelCentre: y = (x - mean[k]) * inv[k], the same ReLU.
// x and y may be the same array.
#include <cstdint>

namespace brevalto::kernels {

#define CALV_NORM_KERNELS(X)                                                                                   \
    X(ChannelSums, (const float* x, int64_t pixels, int32_t c, float* a, float* b), (x, pixels, c, a, b))      \
    X(ChannelAffine, (const float* x, float* y, int64_t pixels, int32_t c, const float* scale, const float* shift, \
                      bool relu), (x, y, pixels, c, scale, shift, relu))                                          \
    X(ChannelCentre, (const float* x, float* y, int64_t pixels, int32_t c, const float* mean, const float* inv, \
                      bool relu), (x, y, pixels, c, mean, inv, relu))

#define CALV_DECLARE_KERNEL(name, params, args) \
    void name params;                           \
    void name##Portable params;                 \
    void name##Avx2 params;
CALV_NORM_KERNELS(CALV_DECLARE_KERNEL)
#undef CALV_DECLARE_KERNEL

}  // namespace brevalto::kernels
