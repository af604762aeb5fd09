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
    X(SigmoidFloat, (const float* x, float* out, int n), (x, out, n))                           \
    X(TanhBlocks, (const float* x, float* out, int n), (x, out, n))                             \
    X(ReluFloat, (const float* x, float* out, int n, float bound), (x, out, n, bound))          \
    X(ReluInt8, (const int8_t* x, int8_t* out, int n), (x, out, n))                             \
    X(ReluInt16, (const int16_t* x, int16_t* out, int n), (x, out, n))                          \
    X(HardActivation, (const float* x, float* out, int n, bool swish), (x, out, n, swish))      \
    X(RoundClampInt8, (const float* v, float s, int8_t* out, int n, int lo, int hi), (v, s, out, n, lo, hi)) \
    X(RoundClampInt16, (const float* v, float s, int16_t* out, int n, int lo, int hi), (v, s, out, n, lo, hi)) \
    X(MulFloat, (const float* a, const float* b, float* out, int n, bool relu), (a, b, out, n, relu)) \
    X(Int8ToFloat, (const int8_t* q, float s, float* out, int n), (q, s, out, n))              \
    X(Int16ToFloat, (const int16_t* q, float s, float* out, int n), (q, s, out, n))            \
    X(Int16Shift, (int16_t* data, int n, int s), (data, n, s))                                 \
    X(ReluHardFloat, (const float* x, float* out, int n, float bound, bool swish), (x, out, n, bound, swish)) \
    X(ScaleChannels, (const float* x, const float* s, float* out, int pixels, int c, bool relu), \
      (x, s, out, pixels, c, relu))                                                              \
    X(PreluChannels, (const float* x, const float* a, float* out, int pixels, int c), (x, a, out, pixels, c)) \
    X(AddFloat, (const float* a, const float* b, float* out, int n, bool relu), (a, b, out, n, relu)) \
    X(AddInt8, (const int8_t* a, const int8_t* b, int8_t* out, int n, int fa, int fb, int fo, bool relu), \
      (a, b, out, n, fa, fb, fo, relu))                                                          \
    X(AddInt16, (const int16_t* a, const int16_t* b, int16_t* out, int n, int fa, int fb, int fo, bool relu), \
      (a, b, out, n, fa, fb, fo, relu))                                                          \
    X(Softmax2Blocks, (const float* x, float* out, int pairs), (x, out, pairs))                 \
    X(Softmax3Blocks, (const float* x, float* out, int pixels), (x, out, pixels))               \
    X(Softmax4Blocks, (const float* x, float* out, int pixels), (x, out, pixels))

// What the kernels compute (the layers decide which elements go to them):
//  - SigmoidFloat: the accurate sigmoid S of FastMath.h, every element.
//  - ReluFloat: max(x, 0), then min(.., bound) unless bound is 0.
//  - ReluHardFloat: r = max(x + 4, 0), min(r, bound) unless bound is 0, then
//    r * 0.125 or (x * 0.125) * r; x and out may be the same array.
//  - HardActivation: hard sigmoid (x <= -3: 0, x >= 3: 1, else
//    fma(x, 1/6, 0.5)) or hard swish (0, x, or (x * 1/6) * (x + 3)).
//  - RoundClamp: align_arm_round_0_5(v * s) clamped to [lo, hi].
//  - Int16Shift: in place, left by s > 0 saturating to the int16 range,
//    right by -s rounding halves up (|s| up to 64).
//  - ScaleChannels: out = x * s[channel] over pixels of c channels (relu:
//    max(product, 0)).
//  - PreluChannels: out = x where x > 0, else a[channel] * x, over pixels of
//    c channels.
//  - AddInt8/AddInt16: the integer sum (aligned, requantised by rounding
//    shifts, saturating in 32-bit lanes; 2047 bound for int16).
//  - Softmax2Blocks: pairs (x0, x1) in, pairs p0 = R(E(x1 - x0) + 1), 1 - p0
//    out.  Softmax3/4Blocks: pixels of 3 or 4 channels, the estimate refined
//    twice or raw.
#define CALV_DECLARE_KERNEL(name, params, args) \
    void name params;                           \
    void name##Portable params;                 \
    void name##Avx2 params;
CALV_ACTIVATION_KERNELS(CALV_DECLARE_KERNEL)
#undef CALV_DECLARE_KERNEL

// q * s as float, by element type.
inline void ToFloat(const int8_t* q, float s, float* out, int n) { Int8ToFloat(q, s, out, n); }
inline void ToFloat(const int16_t* q, float s, float* out, int n) { Int16ToFloat(q, s, out, n); }

}  // namespace brevalto::kernels
