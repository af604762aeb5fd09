#pragma once
// Hot kernels of the activation, elementwise and softmax layers.  Each entry
// picks its form once at load (see core/CpuFeatures.h); the Portable and
// Avx2 forms give the same bits.  "Blocks" kernels compute every element
// with the fast exponential and the raw reciprocal estimate; the layers call
// them only for the elements their block/tail split gives to blocks.
#include <cstdint>

namespace brevalto::kernels {

#define CALV_ACTIVATION_KERNELS(X)                                                              \
    X(ExpBlocks, (const float* x, float* out, int n), (x, out, n))                              \
    X(RecipBlocks, (const float* y, float* out, int n), (y, out, n))                            \
    X(SigmoidBlocks, (const float* x, float* out, int n), (x, out, n))                          \
    X(TanhBlocks, (const float* x, float* out, int n), (x, out, n))                             \
    X(ReluFloat, (const float* x, float* out, int n, float bound), (x, out, n, bound))          \
    X(AddFloat, (const float* a, const float* b, float* out, int n, bool relu), (a, b, out, n, relu)) \
    X(AddInt8, (const int8_t* a, const int8_t* b, int8_t* out, int n, int fa, int fb, int fo, bool relu), \
      (a, b, out, n, fa, fb, fo, relu))                                                          \
    X(AddInt16, (const int16_t* a, const int16_t* b, int16_t* out, int n, int fa, int fb, int fo, bool relu), \
      (a, b, out, n, fa, fb, fo, relu))                                                          \
    X(Softmax2Blocks, (const float* x, float* out, int pairs), (x, out, pairs))                 \
    X(Softmax3Blocks, (const float* x, float* out, int pixels), (x, out, pixels))               \
    X(Softmax4Blocks, (const float* x, float* out, int pixels), (x, out, pixels))

// ReluFloat: a bound of 0 means none.  AddInt8/AddInt16: the integer sum
// (aligned, requantised by rounding shifts, saturated; 2047 bound for
// int16), n a multiple of 8.  Softmax2Blocks: pairs (x0, x1) in, pairs p0 = R(E(x1 - x0) + 1),
// 1 - p0 out.  Softmax3/4Blocks: pixels of 3 or 4 channels
// (pixels a multiple of 8 or 4).
#define CALV_DECLARE_KERNEL(name, params, args) \
    void name params;                           \
    void name##Portable params;                 \
    void name##Avx2 params;
CALV_ACTIVATION_KERNELS(CALV_DECLARE_KERNEL)
#undef CALV_DECLARE_KERNEL

}  // namespace brevalto::kernels
