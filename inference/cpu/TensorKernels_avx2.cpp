// Vector forms of the tensor-layer kernels, built with AVX2 and FMA.  Each
// computes the same bits as its portable form; remainders that do not fill
// the lanes, and shapes without a vector loop, go to the portable form.
#include "inference/cpu/internal/TensorKernels.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cstring>

namespace brevalto::kernels {

void MoveInt8Avx2(const int8_t* src, int8_t* dst, int n, int t, int flags) {
    if (t == 0) {
        // Every int8 value lies within the 8-bit bounds: saturating is a copy.
        std::memcpy(dst, src, static_cast<size_t>(n));
        return;
    }
    (void)flags;  // right shifts of int8 values never leave the 8-bit range
    int i = 0;
    if (t > 0) {
        const __m128i count = _mm_cvtsi32_si128(t > 8 ? 8 : t);
        for (; i + 16 <= n; i += 16) {
            const __m256i x = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
            const __m256i v = _mm256_sll_epi16(x, count);  // |x| * 256 fits 16 bits
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_packs_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
        }
    } else if (-t >= 8) {
        for (; i < n; ++i) dst[i] = 0;  // (x + 2^(m-1)) >> m is 0 for every int8 x once m >= 8
    } else {
        const int m = -t;
        const __m128i count = _mm_cvtsi32_si128(m);
        const __m256i half = _mm256_set1_epi16(static_cast<int16_t>(1 << (m - 1)));
        for (; i + 16 <= n; i += 16) {
            const __m256i x = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
            const __m256i v = _mm256_sra_epi16(_mm256_add_epi16(x, half), count);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_packs_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
        }
    }
    if (i < n) MoveInt8Portable(src + i, dst + i, n - i, t, flags);
}

void MoveInt16Avx2(const int16_t* src, int16_t* dst, int n, int t, int flags) {
    if (t == 0 && !(flags & kClampZero)) {
        std::memcpy(dst, src, static_cast<size_t>(n) * 2);
        return;
    }
    const __m256i lo = _mm256_set1_epi32(-2047), hi = _mm256_set1_epi32(2047);
    const bool clamp = t > 0 || (t == 0) || (flags & kClampRight);
    __m128i count = _mm_setzero_si128();
    __m256i half = _mm256_setzero_si256();
    if (t > 0) {
        count = _mm_cvtsi32_si128(t > 16 ? 16 : t);  // |x| * 2^16 fits 32 bits and saturates already
    } else if (t < 0) {
        const int m = -t > 17 ? 17 : -t;  // beyond 16 bits every result is 0
        count = _mm_cvtsi32_si128(m);
        half = _mm256_set1_epi32(1 << (m - 1));
    }
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i a = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        __m256i b = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8)));
        if (t > 0) {
            a = _mm256_sll_epi32(a, count);
            b = _mm256_sll_epi32(b, count);
        } else if (t < 0) {
            a = _mm256_sra_epi32(_mm256_add_epi32(a, half), count);
            b = _mm256_sra_epi32(_mm256_add_epi32(b, half), count);
        }
        if (clamp) {
            a = _mm256_min_epi32(_mm256_max_epi32(a, lo), hi);
            b = _mm256_min_epi32(_mm256_max_epi32(b, lo), hi);
        }
        // packs works within 128-bit halves; the permute puts a before b.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), packed);
    }
    if (i < n) MoveInt16Portable(src + i, dst + i, n - i, t, flags);
}

void PoolMaxFloatAvx2(float* acc, const float* p, int n) {
    int k = 0;
    // max_ps returns its second operand when either is NaN: a NaN input keeps acc.
    for (; k + 8 <= n; k += 8)
        _mm256_storeu_ps(acc + k, _mm256_max_ps(_mm256_loadu_ps(p + k), _mm256_loadu_ps(acc + k)));
    if (k < n) PoolMaxFloatPortable(acc + k, p + k, n - k);
}

void PoolSumFloatAvx2(float* acc, const float* p, int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8)
        _mm256_storeu_ps(acc + k, _mm256_add_ps(_mm256_loadu_ps(acc + k), _mm256_loadu_ps(p + k)));
    if (k < n) PoolSumFloatPortable(acc + k, p + k, n - k);
}

void PoolMaxInt8Avx2(int32_t* acc, const int8_t* p, int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i v = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k)));
        __m256i* a = reinterpret_cast<__m256i*>(acc + k);
        _mm256_storeu_si256(a, _mm256_max_epi32(_mm256_loadu_si256(a), v));
    }
    if (k < n) PoolMaxInt8Portable(acc + k, p + k, n - k);
}

void PoolMaxInt16Avx2(int32_t* acc, const int16_t* p, int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i v = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)));
        __m256i* a = reinterpret_cast<__m256i*>(acc + k);
        _mm256_storeu_si256(a, _mm256_max_epi32(_mm256_loadu_si256(a), v));
    }
    if (k < n) PoolMaxInt16Portable(acc + k, p + k, n - k);
}

void PoolSumInt8Avx2(int32_t* acc, const int8_t* p, int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i v = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k)));
        __m256i* a = reinterpret_cast<__m256i*>(acc + k);
        _mm256_storeu_si256(a, _mm256_add_epi32(_mm256_loadu_si256(a), v));
    }
    if (k < n) PoolSumInt8Portable(acc + k, p + k, n - k);
}

void PoolSumInt16Avx2(int32_t* acc, const int16_t* p, int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i v = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)));
        __m256i* a = reinterpret_cast<__m256i*>(acc + k);
        _mm256_storeu_si256(a, _mm256_add_epi32(_mm256_loadu_si256(a), v));
    }
    if (k < n) PoolSumInt16Portable(acc + k, p + k, n - k);
}

void BlendRowsFloatAvx2(const float* upper, const float* lower, float* out, int n, float r0, float r1) {
    const __m256 a = _mm256_set1_ps(r0), b = _mm256_set1_ps(r1);
    int e = 0;
    for (; e + 8 <= n; e += 8)
        _mm256_storeu_ps(out + e,
                         _mm256_fmadd_ps(_mm256_loadu_ps(lower + e), b, _mm256_mul_ps(_mm256_loadu_ps(upper + e), a)));
    if (e < n) BlendRowsFloatPortable(upper + e, lower + e, out + e, n - e, r0, r1);
}

namespace {

// Source columns l and l1 of eight output columns, and their weights.
struct Columns8 {
    __m256i l, l1;
    __m256 c0, c1;
};

inline Columns8 LoadColumns(const int16_t* ci, const float* cw, int j, int w) {
    Columns8 s;
    s.l = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ci + j)));
    s.l1 = _mm256_min_epi32(_mm256_add_epi32(s.l, _mm256_set1_epi32(1)), _mm256_set1_epi32(w - 1));
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
    s.c0 = _mm256_i32gather_ps(cw + 2 * j, even, 4);
    s.c1 = _mm256_i32gather_ps(cw + 2 * j + 1, even, 4);
    return s;
}

}  // namespace

void AcrossFloatAvx2(const float* src, const int16_t* ci, const float* cw, float* dst, int ow, int c, int w) {
    int j = 0;
    if (c == 1) {
        for (; j + 8 <= ow; j += 8) {
            const Columns8 s = LoadColumns(ci, cw, j, w);
            const __m256 p0 = _mm256_i32gather_ps(src, s.l, 4), p1 = _mm256_i32gather_ps(src, s.l1, 4);
            _mm256_storeu_ps(dst + j, _mm256_fmadd_ps(p1, s.c1, _mm256_mul_ps(p0, s.c0)));
        }
    } else if (c >= 8) {
        for (; j < ow; ++j) {
            const int l = ci[j], l1 = l + 1 < w ? l + 1 : l;
            const __m256 c0 = _mm256_set1_ps(cw[2 * j]), c1 = _mm256_set1_ps(cw[2 * j + 1]);
            const float *p0 = src + l * c, *p1 = src + l1 * c;
            float* o = dst + j * c;
            int k = 0;
            for (; k + 8 <= c; k += 8)
                _mm256_storeu_ps(o + k, _mm256_fmadd_ps(_mm256_loadu_ps(p1 + k), c1,
                                                        _mm256_mul_ps(_mm256_loadu_ps(p0 + k), c0)));
            for (; k < c; ++k) o[k] = __builtin_fmaf(p1[k], cw[2 * j + 1], p0[k] * cw[2 * j]);
        }
    }
    if (j < ow) AcrossFloatPortable(src, ci + j, cw + 2 * j, dst + j * c, ow - j, c, w);
}

void ClampedRowFloatAvx2(const float* r0, const float* r1, const int16_t* ci, const float* cw, float a0, float a1,
                         float* out, int ow, int c, int w) {
    int j = 0;
    const __m256 va0 = _mm256_set1_ps(a0), va1 = _mm256_set1_ps(a1);
    if (c == 1) {
        for (; j + 8 <= ow; j += 8) {
            const Columns8 s = LoadColumns(ci, cw, j, w);
            const __m256 w00 = _mm256_mul_ps(va0, s.c0), w10 = _mm256_mul_ps(va1, s.c0);
            const __m256 w01 = _mm256_mul_ps(va0, s.c1), w11 = _mm256_mul_ps(va1, s.c1);
            __m256 acc = _mm256_mul_ps(_mm256_i32gather_ps(r0, s.l, 4), w00);
            acc = _mm256_fmadd_ps(_mm256_i32gather_ps(r1, s.l, 4), w10, acc);
            acc = _mm256_fmadd_ps(_mm256_i32gather_ps(r0, s.l1, 4), w01, acc);
            _mm256_storeu_ps(out + j, _mm256_fmadd_ps(_mm256_i32gather_ps(r1, s.l1, 4), w11, acc));
        }
    } else if (c >= 8) {
        for (; j < ow; ++j) {
            const int l = ci[j], l1 = l + 1 < w ? l + 1 : l;
            const float f00 = a0 * cw[2 * j], f10 = a1 * cw[2 * j], f01 = a0 * cw[2 * j + 1], f11 = a1 * cw[2 * j + 1];
            const __m256 w00 = _mm256_set1_ps(f00), w10 = _mm256_set1_ps(f10), w01 = _mm256_set1_ps(f01),
                         w11 = _mm256_set1_ps(f11);
            const float *p00 = r0 + l * c, *p01 = r0 + l1 * c, *p10 = r1 + l * c, *p11 = r1 + l1 * c;
            float* o = out + j * c;
            int k = 0;
            for (; k + 8 <= c; k += 8) {
                __m256 acc = _mm256_mul_ps(_mm256_loadu_ps(p00 + k), w00);
                acc = _mm256_fmadd_ps(_mm256_loadu_ps(p10 + k), w10, acc);
                acc = _mm256_fmadd_ps(_mm256_loadu_ps(p01 + k), w01, acc);
                _mm256_storeu_ps(o + k, _mm256_fmadd_ps(_mm256_loadu_ps(p11 + k), w11, acc));
            }
            for (; k < c; ++k) {
                float acc = p00[k] * f00;
                acc = __builtin_fmaf(p10[k], f10, acc);
                acc = __builtin_fmaf(p01[k], f01, acc);
                o[k] = __builtin_fmaf(p11[k], f11, acc);
            }
        }
    }
    if (j < ow) ClampedRowFloatPortable(r0, r1, ci + j, cw + 2 * j, a0, a1, out + j * c, ow - j, c, w);
}

void ClampedRowInt8Avx2(const int8_t* r0, const int8_t* r1, const int16_t* ci, const int16_t* cw, int a0, int a1,
                        int8_t* out, int ow, int c, int w) {
    // int8 taps times 9-bit weights twice stay below 2^26: 32-bit lanes hold
    // the sums exactly, and the arithmetic shift rounds towards -infinity.
    int j = 0;
    if (c >= 8) {
        const __m256i va0 = _mm256_set1_epi32(a0), va1 = _mm256_set1_epi32(a1);
        for (; j < ow; ++j) {
            const int l = ci[j], l1 = l + 1 < w ? l + 1 : l;
            const __m256i c0 = _mm256_set1_epi32(cw[2 * j]), c1 = _mm256_set1_epi32(cw[2 * j + 1]);
            const int8_t *p00 = r0 + l * c, *p01 = r0 + l1 * c, *p10 = r1 + l * c, *p11 = r1 + l1 * c;
            int8_t* o = out + j * c;
            int k = 0;
            const auto load = [](const int8_t* p) {
                return _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
            };
            for (; k + 8 <= c; k += 8) {
                const __m256i left = _mm256_add_epi32(_mm256_mullo_epi32(va0, load(p00 + k)),
                                                      _mm256_mullo_epi32(va1, load(p10 + k)));
                const __m256i right = _mm256_add_epi32(_mm256_mullo_epi32(va0, load(p01 + k)),
                                                       _mm256_mullo_epi32(va1, load(p11 + k)));
                const __m256i v = _mm256_srai_epi32(
                    _mm256_add_epi32(_mm256_mullo_epi32(c0, left), _mm256_mullo_epi32(c1, right)), 18);
                const __m128i w16 = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o + k), _mm_packs_epi16(w16, w16));
            }
            for (; k < c; ++k) {
                const int32_t v = cw[2 * j] * (a0 * p00[k] + a1 * p10[k]) + cw[2 * j + 1] * (a0 * p01[k] + a1 * p11[k]);
                o[k] = static_cast<int8_t>(v >> 18);
            }
        }
    }
    if (j < ow) ClampedRowInt8Portable(r0, r1, ci + j, cw + 2 * j, a0, a1, out + j * c, ow - j, c, w);
}

void ClampedRowInt16Avx2(const int16_t* r0, const int16_t* r1, const int16_t* ci, const int16_t* cw, int a0, int a1,
                         int16_t* out, int ow, int c, int w) {
    // a0*p00 + a1*p10 stays below 2^26 in size (weights of at most 512):
    // 32-bit lanes hold it; the products with the column weights are taken
    // in 64-bit lanes (even and odd lanes apart).  Bits 18..49 of a 64-bit
    // sum are the same after a logical or an arithmetic shift, so the low
    // 32 bits of the logical shift are the floor of sum / 2^18.
    int j = 0;
    if (c >= 8) {
        const __m256i va0 = _mm256_set1_epi32(a0), va1 = _mm256_set1_epi32(a1);
        const auto load = [](const int16_t* p) {
            return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        };
        for (; j < ow; ++j) {
            const int l = ci[j], l1 = l + 1 < w ? l + 1 : l;
            const __m256i c0 = _mm256_set1_epi64x(cw[2 * j]), c1 = _mm256_set1_epi64x(cw[2 * j + 1]);
            const int16_t *p00 = r0 + l * c, *p01 = r0 + l1 * c, *p10 = r1 + l * c, *p11 = r1 + l1 * c;
            int16_t* o = out + j * c;
            int k = 0;
            for (; k + 8 <= c; k += 8) {
                const __m256i left = _mm256_add_epi32(_mm256_mullo_epi32(va0, load(p00 + k)),
                                                      _mm256_mullo_epi32(va1, load(p10 + k)));
                const __m256i right = _mm256_add_epi32(_mm256_mullo_epi32(va0, load(p01 + k)),
                                                       _mm256_mullo_epi32(va1, load(p11 + k)));
                const __m256i even = _mm256_srli_epi64(
                    _mm256_add_epi64(_mm256_mul_epi32(left, c0), _mm256_mul_epi32(right, c1)), 18);
                const __m256i odd = _mm256_srli_epi64(
                    _mm256_add_epi64(_mm256_mul_epi32(_mm256_srli_epi64(left, 32), c0),
                                     _mm256_mul_epi32(_mm256_srli_epi64(right, 32), c1)),
                    18);
                const __m256i v = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k),
                                 _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
            }
            for (; k < c; ++k) {
                const int64_t v = int64_t{cw[2 * j]} * (int64_t{a0} * p00[k] + int64_t{a1} * p10[k]) +
                                  int64_t{cw[2 * j + 1]} * (int64_t{a0} * p01[k] + int64_t{a1} * p11[k]);
                o[k] = static_cast<int16_t>(v >> 18);
            }
        }
    }
    if (j < ow) ClampedRowInt16Portable(r0, r1, ci + j, cw + 2 * j, a0, a1, out + j * c, ow - j, c, w);
}

namespace {

// Four doubles rounded (floor of x + 0.5) and saturated into int32 lanes.
inline __m128i RoundClamp4(__m256d x, __m256d lo, __m256d hi) {
    const __m256d r = _mm256_floor_pd(_mm256_add_pd(x, _mm256_set1_pd(0.5)));
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(r, lo), hi));
}

// Eight int32 results narrowed to int8 or int16 (already within range).
inline void Store8(int8_t* out, __m128i a, __m128i b) {
    const __m128i w = _mm_packs_epi32(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi16(w, w));
}
inline void Store8(int16_t* out, __m128i a, __m128i b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(a, b));
}

template <class O>
int FinishScaledVec(const int32_t* acc, O* out, int n, double scale, double lo_v, double hi_v) {
    const __m256d s = _mm256_set1_pd(scale), lo = _mm256_set1_pd(lo_v), hi = _mm256_set1_pd(hi_v);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + k + 4));
        Store8(out + k, RoundClamp4(_mm256_mul_pd(_mm256_cvtepi32_pd(a), s), lo, hi),
               RoundClamp4(_mm256_mul_pd(_mm256_cvtepi32_pd(b), s), lo, hi));
    }
    return k;
}

template <class O>
int FinishAveVec(const int32_t* acc, O* out, int n, float recip, float scale, double lo_v, double hi_v) {
    const __m256 r = _mm256_set1_ps(recip), s = _mm256_set1_ps(scale);
    const __m256d lo = _mm256_set1_pd(lo_v), hi = _mm256_set1_pd(hi_v);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256 v = _mm256_mul_ps(
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + k))), r), s);
        Store8(out + k, RoundClamp4(_mm256_cvtps_pd(_mm256_castps256_ps128(v)), lo, hi),
               RoundClamp4(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)), lo, hi));
    }
    return k;
}

}  // namespace

void FinishScaledInt8Avx2(const int32_t* acc, int8_t* out, int n, double scale) {
    const int k = FinishScaledVec(acc, out, n, scale, -128, 127);
    if (k < n) FinishScaledInt8Portable(acc + k, out + k, n - k, scale);
}

void FinishScaledInt16Avx2(const int32_t* acc, int16_t* out, int n, double scale) {
    const int k = FinishScaledVec(acc, out, n, scale, -2047, 2047);
    if (k < n) FinishScaledInt16Portable(acc + k, out + k, n - k, scale);
}

void FinishAveInt8Avx2(const int32_t* acc, int8_t* out, int n, float recip, float scale) {
    const int k = FinishAveVec(acc, out, n, recip, scale, -128, 127);
    if (k < n) FinishAveInt8Portable(acc + k, out + k, n - k, recip, scale);
}

void FinishAveInt16Avx2(const int32_t* acc, int16_t* out, int n, float recip, float scale) {
    const int k = FinishAveVec(acc, out, n, recip, scale, -2047, 2047);
    if (k < n) FinishAveInt16Portable(acc + k, out + k, n - k, recip, scale);
}

void InteriorRowFloatAvx2(const float* r0, const float* r1, const int16_t* ci, const float* cw, float a0, float a1,
                          float* out, int ow, int c) {
    int j = 0;
    const __m256 va0 = _mm256_set1_ps(a0), va1 = _mm256_set1_ps(a1);
    if (c == 1) {
        const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
        for (; j + 8 <= ow; j += 8) {
            const __m256i l = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ci + j)));
            const __m256i l1 = _mm256_add_epi32(l, _mm256_set1_epi32(1));
            const __m256 c0 = _mm256_i32gather_ps(cw + 2 * j, even, 4), c1 = _mm256_i32gather_ps(cw + 2 * j + 1, even, 4);
            __m256 acc = _mm256_mul_ps(_mm256_i32gather_ps(r0, l, 4), _mm256_mul_ps(va0, c0));
            acc = _mm256_fmadd_ps(_mm256_i32gather_ps(r0, l1, 4), _mm256_mul_ps(va0, c1), acc);
            acc = _mm256_fmadd_ps(_mm256_i32gather_ps(r1, l, 4), _mm256_mul_ps(va1, c0), acc);
            _mm256_storeu_ps(out + j, _mm256_fmadd_ps(_mm256_i32gather_ps(r1, l1, 4), _mm256_mul_ps(va1, c1), acc));
        }
    } else if (c >= 8) {
        for (; j < ow; ++j) {
            const int l = ci[j];
            const float f00 = a0 * cw[2 * j], f10 = a1 * cw[2 * j], f01 = a0 * cw[2 * j + 1], f11 = a1 * cw[2 * j + 1];
            const __m256 w00 = _mm256_set1_ps(f00), w10 = _mm256_set1_ps(f10), w01 = _mm256_set1_ps(f01),
                         w11 = _mm256_set1_ps(f11);
            const float *p00 = r0 + l * c, *p01 = p00 + c, *p10 = r1 + l * c, *p11 = p10 + c;
            float* o = out + j * c;
            int k = 0;
            for (; k + 8 <= c; k += 8) {
                __m256 acc = _mm256_mul_ps(_mm256_loadu_ps(p00 + k), w00);
                acc = _mm256_fmadd_ps(_mm256_loadu_ps(p01 + k), w01, acc);
                acc = _mm256_fmadd_ps(_mm256_loadu_ps(p10 + k), w10, acc);
                _mm256_storeu_ps(o + k, _mm256_fmadd_ps(_mm256_loadu_ps(p11 + k), w11, acc));
            }
            for (; k < c; ++k) {
                float acc = p00[k] * f00;
                acc = __builtin_fmaf(p01[k], f01, acc);
                acc = __builtin_fmaf(p10[k], f10, acc);
                o[k] = __builtin_fmaf(p11[k], f11, acc);
            }
        }
    }
    if (j < ow) InteriorRowFloatPortable(r0, r1, ci + j, cw + 2 * j, a0, a1, out + j * c, ow - j, c);
}

void InterleaveBlocks4Int8Avx2(const int8_t* a, const int8_t* b, int8_t* out, int blocks) {
    // Four blocks of four bytes from each side per step: 32-bit units interleaved.
    int i = 0;
    for (; i + 4 <= blocks; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4 * i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * i), _mm_unpacklo_epi32(x, y));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * i + 16), _mm_unpackhi_epi32(x, y));
    }
    if (i < blocks) InterleaveBlocks4Int8Portable(a + 4 * i, b + 4 * i, out + 8 * i, blocks - i);
}

void InterleaveBlocks4Int16Avx2(const int16_t* a, const int16_t* b, int16_t* out, int blocks) {
    // Blocks of four int16 are 64-bit units.
    int i = 0;
    for (; i + 2 <= blocks; i += 2) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4 * i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * i), _mm_unpacklo_epi64(x, y));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * i + 8), _mm_unpackhi_epi64(x, y));
    }
    if (i < blocks) InterleaveBlocks4Int16Portable(a + 4 * i, b + 4 * i, out + 8 * i, blocks - i);
}

void InterleaveBlocks4FloatAvx2(const float* a, const float* b, float* out, int blocks) {
    // Blocks of four floats are 128-bit halves.
    int i = 0;
    for (; i + 2 <= blocks; i += 2) {
        const __m256 x = _mm256_loadu_ps(a + 4 * i);
        const __m256 y = _mm256_loadu_ps(b + 4 * i);
        _mm256_storeu_ps(out + 8 * i, _mm256_permute2f128_ps(x, y, 0x20));
        _mm256_storeu_ps(out + 8 * i + 8, _mm256_permute2f128_ps(x, y, 0x31));
    }
    if (i < blocks) InterleaveBlocks4FloatPortable(a + 4 * i, b + 4 * i, out + 8 * i, blocks - i);
}

}  // namespace brevalto::kernels

#endif
