#pragma once
// Hot kernels of the tensor layers (joining, cutting, pooling, resampling).
// Each entry picks its form once at load (see core/CpuFeatures.h); the
// Portable and Avx2 forms give the same bits.
#include <cstdint>

namespace brevalto::kernels {

#define CALV_TENSOR_KERNELS(X)                                                                         \
    X(MoveInt8, (const int8_t* src, int8_t* dst, int n, int t, int flags), (src, dst, n, t, flags))    \
    X(MoveInt16, (const int16_t* src, int16_t* dst, int n, int t, int flags), (src, dst, n, t, flags)) \
    X(PoolMaxFloat, (float* acc, const float* p, int n), (acc, p, n))                                  \
    X(PoolSumFloat, (float* acc, const float* p, int n), (acc, p, n))                                  \
    X(PoolMaxInt8, (int32_t* acc, const int8_t* p, int n), (acc, p, n))                                \
    X(PoolMaxInt16, (int32_t* acc, const int16_t* p, int n), (acc, p, n))                              \
    X(PoolSumInt8, (int32_t* acc, const int8_t* p, int n), (acc, p, n))                                \
    X(PoolSumInt16, (int32_t* acc, const int16_t* p, int n), (acc, p, n))                              \
    X(BlendRowsFloat, (const float* upper, const float* lower, float* out, int n, float r0, float r1), \
      (upper, lower, out, n, r0, r1))                                                                  \
    X(AcrossFloat, (const float* src, const int16_t* ci, const float* cw, float* dst, int ow, int c, int w), \
      (src, ci, cw, dst, ow, c, w))                                                                    \
    X(ClampedRowFloat, (const float* r0, const float* r1, const int16_t* ci, const float* cw, float a0, float a1, \
                        float* out, int ow, int c, int w),                                             \
      (r0, r1, ci, cw, a0, a1, out, ow, c, w))                                                         \
    X(ClampedRowInt8, (const int8_t* r0, const int8_t* r1, const int16_t* ci, const int16_t* cw, int a0, int a1, \
                       int8_t* out, int ow, int c, int w),                                             \
      (r0, r1, ci, cw, a0, a1, out, ow, c, w))                                                         \
    X(ClampedRowInt16, (const int16_t* r0, const int16_t* r1, const int16_t* ci, const int16_t* cw, int a0, int a1, \
                        int16_t* out, int ow, int c, int w),                                           \
      (r0, r1, ci, cw, a0, a1, out, ow, c, w))                                                         \
    X(InteriorRowFloat, (const float* r0, const float* r1, const int16_t* ci, const float* cw, float a0, float a1, \
                         float* out, int ow, int c),                                                  \
      (r0, r1, ci, cw, a0, a1, out, ow, c))                                                           \
    X(InterleaveBlocks4Int8, (const int8_t* a, const int8_t* b, int8_t* out, int blocks), (a, b, out, blocks)) \
    X(InterleaveBlocks4Int16, (const int16_t* a, const int16_t* b, int16_t* out, int blocks), (a, b, out, blocks)) \
    X(InterleaveBlocks4Float, (const float* a, const float* b, float* out, int blocks), (a, b, out, blocks)) \
    X(FinishScaledInt8, (const int32_t* acc, int8_t* out, int n, double scale), (acc, out, n, scale))  \
    X(FinishScaledInt16, (const int32_t* acc, int16_t* out, int n, double scale), (acc, out, n, scale)) \
    X(FinishAveInt8, (const int32_t* acc, int8_t* out, int n, float recip, float scale), (acc, out, n, recip, scale)) \
    X(FinishAveInt16, (const int32_t* acc, int16_t* out, int n, float recip, float scale), (acc, out, n, recip, scale))

// What the kernels compute:
//  - MoveInt8/MoveInt16: dst = src moved by t bits: t > 0 shifts left and
//    saturates to -128..127 / -2047..2047; t < 0 adds 2^(-t-1) and shifts
//    right, saturating only with flags & kClampRight; t = 0 copies, or
//    saturates with flags & kClampZero.
//  - PoolMax*: acc[k] = max(acc[k], p[k]) (a NaN p[k] is passed over);
//    PoolSum*: acc[k] += p[k].
//  - BlendRowsFloat: out = fma(lower, r1, upper * r0).
//  - AcrossFloat: for output column j with source column l = ci[j] and l1 =
//    l + 1 (l at the last column), dst[j*c + k] = fma(src[l1*c + k],
//    cw[2j+1], src[l*c + k] * cw[2j]).
//  - ClampedRowFloat: the four taps of rows r0, r1 and columns l, l1, in the
//    order p00*(a0*cw0), p10*(a1*cw0), p01*(a0*cw1), p11*(a1*cw1), the
//    first a product and the rest fused multiply-adds.
//  - ClampedRowInt8, ClampedRowInt16: (cw0*(a0*p00 + a1*p10) + cw1*(a0*p01 +
//    a1*p11)) >> 18, summed in 64 bits (weights are at most 512 in size).
//  - InteriorRowFloat: as ClampedRowFloat with l1 = l + 1 always (every
//    tap inside) and the order p00*(a0*cw0), p01*(a0*cw1), p10*(a1*cw0),
//    p11*(a1*cw1).
//  - InterleaveBlocks4*: out = a[0..3] b[0..3] a[4..7] b[4..7] ... for
//    `blocks` blocks of four elements from each side.
//  - FinishScaled*: out = saturate(floor(acc * scale + 0.5)) with scale a
//    power of two, in double (exact): a rounding shift of the integer.
//  - FinishAve*: out = saturate(round((float(acc) * recip) * scale)), the
//    products in single precision, halves rounded up.
//    Saturation: -128..127 and -2047..2047.
constexpr int kClampRight = 1;
constexpr int kClampZero = 2;

#define CALV_DECLARE_KERNEL(name, params, args) \
    void name params;                           \
    void name##Portable params;                 \
    void name##Avx2 params;
CALV_TENSOR_KERNELS(CALV_DECLARE_KERNEL)
#undef CALV_DECLARE_KERNEL

}  // namespace brevalto::kernels
