#include <algorithm>
#include <cmath>
#include <cstring>

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/internal/FixedPointMoves.h"
#include "inference/cpu/internal/TensorKernels.h"

namespace brevalto::kernels {

namespace {

template <class T>
void MovePortable(const T* src, T* dst, int n, int t, int flags) {
    fixedmove::MoveRun<T>(src, dst, n, t, (flags & kClampRight) != 0, (flags & kClampZero) != 0);
}

inline int64_t FloorShift18(int64_t v) { return v >= 0 ? v >> 18 : -((-v + (int64_t{1} << 18) - 1) >> 18); }

}  // namespace

void MoveInt8Portable(const int8_t* src, int8_t* dst, int n, int t, int flags) { MovePortable(src, dst, n, t, flags); }

void MoveInt16Portable(const int16_t* src, int16_t* dst, int n, int t, int flags) {
    MovePortable(src, dst, n, t, flags);
}

void PoolMaxFloatPortable(float* acc, const float* p, int n) {
    for (int k = 0; k < n; ++k)
        if (p[k] > acc[k]) acc[k] = p[k];
}

void PoolSumFloatPortable(float* acc, const float* p, int n) {
    for (int k = 0; k < n; ++k) acc[k] += p[k];
}

void PoolMaxInt8Portable(int32_t* acc, const int8_t* p, int n) {
    for (int k = 0; k < n; ++k) acc[k] = std::max<int32_t>(acc[k], p[k]);
}

void PoolMaxInt16Portable(int32_t* acc, const int16_t* p, int n) {
    for (int k = 0; k < n; ++k) acc[k] = std::max<int32_t>(acc[k], p[k]);
}

void PoolSumInt8Portable(int32_t* acc, const int8_t* p, int n) {
    for (int k = 0; k < n; ++k) acc[k] += p[k];
}

void PoolSumInt16Portable(int32_t* acc, const int16_t* p, int n) {
    for (int k = 0; k < n; ++k) acc[k] += p[k];
}

void BlendRowsFloatPortable(const float* upper, const float* lower, float* out, int n, float r0, float r1) {
    for (int e = 0; e < n; ++e) out[e] = std::fma(lower[e], r1, upper[e] * r0);
}

void AcrossFloatPortable(const float* src, const int16_t* ci, const float* cw, float* dst, int ow, int c, int w) {
    for (int j = 0; j < ow; ++j) {
        const int l = ci[j], l1 = l + 1 < w ? l + 1 : l;
        const float c0 = cw[2 * j], c1 = cw[2 * j + 1];
        for (int k = 0; k < c; ++k) dst[j * c + k] = std::fma(src[l1 * c + k], c1, src[l * c + k] * c0);
    }
}

void ClampedRowFloatPortable(const float* r0, const float* r1, const int16_t* ci, const float* cw, float a0, float a1,
                             float* out, int ow, int c, int w) {
    for (int j = 0; j < ow; ++j, out += c) {
        const int l = ci[j], l1 = l + 1 < w ? l + 1 : l;
        const float w00 = a0 * cw[2 * j], w10 = a1 * cw[2 * j], w01 = a0 * cw[2 * j + 1], w11 = a1 * cw[2 * j + 1];
        const float *p00 = r0 + l * c, *p01 = r0 + l1 * c, *p10 = r1 + l * c, *p11 = r1 + l1 * c;
        for (int k = 0; k < c; ++k) {
            float acc = p00[k] * w00;
            acc = std::fma(p10[k], w10, acc);
            acc = std::fma(p01[k], w01, acc);
            out[k] = std::fma(p11[k], w11, acc);
        }
    }
}

void ClampedRowInt8Portable(const int8_t* r0, const int8_t* r1, const int16_t* ci, const int16_t* cw, int a0, int a1,
                            int8_t* out, int ow, int c, int w) {
    for (int j = 0; j < ow; ++j, out += c) {
        const int l = ci[j], l1 = l + 1 < w ? l + 1 : l;
        const int64_t c0 = cw[2 * j], c1 = cw[2 * j + 1];
        const int8_t *p00 = r0 + l * c, *p01 = r0 + l1 * c, *p10 = r1 + l * c, *p11 = r1 + l1 * c;
        for (int k = 0; k < c; ++k) {
            const int64_t v = c0 * (int64_t{a0} * p00[k] + int64_t{a1} * p10[k]) +
                              c1 * (int64_t{a0} * p01[k] + int64_t{a1} * p11[k]);
            out[k] = static_cast<int8_t>(FloorShift18(v));
        }
    }
}

void ClampedRowInt16Portable(const int16_t* r0, const int16_t* r1, const int16_t* ci, const int16_t* cw, int a0, int a1,
                             int16_t* out, int ow, int c, int w) {
    for (int j = 0; j < ow; ++j, out += c) {
        const int l = ci[j], l1 = l + 1 < w ? l + 1 : l;
        const int64_t c0 = cw[2 * j], c1 = cw[2 * j + 1];
        const int16_t *p00 = r0 + l * c, *p01 = r0 + l1 * c, *p10 = r1 + l * c, *p11 = r1 + l1 * c;
        for (int k = 0; k < c; ++k) {
            const int64_t v = c0 * (int64_t{a0} * p00[k] + int64_t{a1} * p10[k]) +
                              c1 * (int64_t{a0} * p01[k] + int64_t{a1} * p11[k]);
            out[k] = static_cast<int16_t>(FloorShift18(v));
        }
    }
}

namespace {

template <class O>
void FinishScaled(const int32_t* acc, O* out, int n, double scale) {
    const double lo = static_cast<double>(fixedmove::Bounds<O>::lo), hi = static_cast<double>(fixedmove::Bounds<O>::hi);
    for (int k = 0; k < n; ++k) out[k] = static_cast<O>(std::clamp(std::floor(acc[k] * scale + 0.5), lo, hi));
}

template <class O>
void FinishAve(const int32_t* acc, O* out, int n, float recip, float scale) {
    const double lo = static_cast<double>(fixedmove::Bounds<O>::lo), hi = static_cast<double>(fixedmove::Bounds<O>::hi);
    for (int k = 0; k < n; ++k) {
        const float v = static_cast<float>(acc[k]) * recip * scale;
        out[k] = static_cast<O>(std::clamp(std::floor(static_cast<double>(v) + 0.5), lo, hi));
    }
}

}  // namespace

void InteriorRowFloatPortable(const float* r0, const float* r1, const int16_t* ci, const float* cw, float a0, float a1,
                              float* out, int ow, int c) {
    for (int j = 0; j < ow; ++j, out += c) {
        const int l = ci[j], l1 = l + 1;
        const float w00 = a0 * cw[2 * j], w10 = a1 * cw[2 * j], w01 = a0 * cw[2 * j + 1], w11 = a1 * cw[2 * j + 1];
        const float *p00 = r0 + l * c, *p01 = r0 + l1 * c, *p10 = r1 + l * c, *p11 = r1 + l1 * c;
        for (int k = 0; k < c; ++k) {
            float acc = p00[k] * w00;
            acc = std::fma(p01[k], w01, acc);
            acc = std::fma(p10[k], w10, acc);
            out[k] = std::fma(p11[k], w11, acc);
        }
    }
}

template <class T>
static void Interleave4(const T* a, const T* b, T* out, int blocks) {
    for (int i = 0; i < blocks; ++i, out += 8) {
        std::memcpy(out, a + 4 * i, 4 * sizeof(T));
        std::memcpy(out + 4, b + 4 * i, 4 * sizeof(T));
    }
}

void InterleaveBlocks4Int8Portable(const int8_t* a, const int8_t* b, int8_t* out, int blocks) {
    Interleave4(a, b, out, blocks);
}
void InterleaveBlocks4Int16Portable(const int16_t* a, const int16_t* b, int16_t* out, int blocks) {
    Interleave4(a, b, out, blocks);
}
void InterleaveBlocks4FloatPortable(const float* a, const float* b, float* out, int blocks) {
    Interleave4(a, b, out, blocks);
}

void FinishScaledInt8Portable(const int32_t* acc, int8_t* out, int n, double scale) { FinishScaled(acc, out, n, scale); }
void FinishScaledInt16Portable(const int32_t* acc, int16_t* out, int n, double scale) { FinishScaled(acc, out, n, scale); }
void FinishAveInt8Portable(const int32_t* acc, int8_t* out, int n, float recip, float scale) {
    FinishAve(acc, out, n, recip, scale);
}
void FinishAveInt16Portable(const int32_t* acc, int16_t* out, int n, float recip, float scale) {
    FinishAve(acc, out, n, recip, scale);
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
CALV_TENSOR_KERNELS(CALV_PICK_KERNEL)
#undef CALV_PICK_KERNEL
#undef CALV_FAST

}  // namespace

#define CALV_DEFINE_ENTRY(name, params, args) \
    void name params { pickKernel(k##name##Fast, &name##Portable) args; }
CALV_TENSOR_KERNELS(CALV_DEFINE_ENTRY)
#undef CALV_DEFINE_ENTRY

#if !defined(CALV_X86_KERNELS)
#define CALV_NO_VECTOR(name, params, args) \
    void name##Avx2 params { name##Portable args; }
CALV_TENSOR_KERNELS(CALV_NO_VECTOR)
#undef CALV_NO_VECTOR
#endif

}  // namespace brevalto::kernels
