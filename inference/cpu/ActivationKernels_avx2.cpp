// Vector forms of the activation, elementwise and softmax kernels, built with
// AVX2 and FMA.  Each computes the same bits as its portable form; the
// remainder that does not fill eight lanes goes to the portable form.
#include "inference/cpu/internal/ActivationKernels.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include "inference/cpu/FastMath.h"

namespace brevalto::kernels {

using namespace fastmath;

void ExpBlocksAvx2(const float* x, float* out, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_ps(out + i, FastExp8(_mm256_loadu_ps(x + i)));
    if (i < n) ExpBlocksPortable(x + i, out + i, n - i);
}

void RecipBlocksAvx2(const float* y, float* out, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_ps(out + i, RecipEstimate8(_mm256_loadu_ps(y + i)));
    if (i < n) RecipBlocksPortable(y + i, out + i, n - i);
}

void SigmoidFloatAvx2(const float* x, float* out, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_ps(out + i, AccurateSigmoid8(_mm256_loadu_ps(x + i)));
    if (i < n) SigmoidFloatPortable(x + i, out + i, n - i);
}

void TanhBlocksAvx2(const float* x, float* out, int n) {
    const __m256 minus2 = _mm256_set1_ps(-2.0f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 minus1 = _mm256_set1_ps(-1.0f);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 e = FastExp8(_mm256_mul_ps(_mm256_loadu_ps(x + i), minus2));
        const __m256 s = RecipEstimate8(_mm256_add_ps(e, one));
        _mm256_storeu_ps(out + i, _mm256_add_ps(_mm256_add_ps(s, s), minus1));
    }
    if (i < n) TanhBlocksPortable(x + i, out + i, n - i);
}

void ReluFloatAvx2(const float* x, float* out, int n, float bound) {
    const __m256 zero = _mm256_setzero_ps();
    int i = 0;
    // Zero as the first operand: NaN and -0 pass through as std::max(x, 0.0f)
    // and std::min(v, bound) of the portable form let them.
    if (bound != 0.0f) {
        const __m256 b = _mm256_set1_ps(bound);
        for (; i + 32 <= n; i += 32) {
            for (int k = 0; k < 32; k += 8)
                _mm256_storeu_ps(out + i + k, _mm256_min_ps(b, _mm256_max_ps(zero, _mm256_loadu_ps(x + i + k))));
        }
        for (; i + 8 <= n; i += 8) _mm256_storeu_ps(out + i, _mm256_min_ps(b, _mm256_max_ps(zero, _mm256_loadu_ps(x + i))));
    } else {
        for (; i + 32 <= n; i += 32) {
            for (int k = 0; k < 32; k += 8)
                _mm256_storeu_ps(out + i + k, _mm256_max_ps(zero, _mm256_loadu_ps(x + i + k)));
        }
        for (; i + 8 <= n; i += 8) _mm256_storeu_ps(out + i, _mm256_max_ps(zero, _mm256_loadu_ps(x + i)));
    }
    if (i < n) ReluFloatPortable(x + i, out + i, n - i, bound);
}

void ReluInt8Avx2(const int8_t* x, int8_t* out, int n) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_max_epi8(v, zero));
    }
    if (i < n) ReluInt8Portable(x + i, out + i, n - i);
}

void ReluInt16Avx2(const int16_t* x, int16_t* out, int n) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_max_epi16(v, zero));
    }
    if (i < n) ReluInt16Portable(x + i, out + i, n - i);
}

void HardActivationAvx2(const float* x, float* out, int n, bool swish) {
    const __m256 sixth = _mm256_set1_ps(0.1666666716337204f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 three = _mm256_set1_ps(3.0f);
    const __m256 minus3 = _mm256_set1_ps(-3.0f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(x + i);
        const __m256 low = _mm256_cmp_ps(v, minus3, _CMP_LE_OQ);
        const __m256 high = _mm256_cmp_ps(v, three, _CMP_GE_OQ);
        __m256 r = swish ? _mm256_mul_ps(_mm256_mul_ps(v, sixth), _mm256_add_ps(v, three))
                         : _mm256_fmadd_ps(v, sixth, half);
        r = _mm256_blendv_ps(r, swish ? v : one, high);
        _mm256_storeu_ps(out + i, _mm256_blendv_ps(r, zero, low));
    }
    if (i < n) HardActivationPortable(x + i, out + i, n - i, swish);
}

namespace {

// align_arm_round_0_5(v * s) clamped to [lo, hi] for eight lanes: floor of
// the product plus one half in double (exact), NaN giving 0.
__m256i RoundClamp8(__m256 v, __m256 s, __m256d lo, __m256d hi) {
    __m256 p = _mm256_mul_ps(v, s);
    p = _mm256_and_ps(p, _mm256_cmp_ps(p, p, _CMP_ORD_Q));
    const __m256d half = _mm256_set1_pd(0.5);
    __m256d a = _mm256_floor_pd(_mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(p)), half));
    __m256d b = _mm256_floor_pd(_mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(p, 1)), half));
    a = _mm256_min_pd(_mm256_max_pd(a, lo), hi);
    b = _mm256_min_pd(_mm256_max_pd(b, lo), hi);
    return _mm256_set_m128i(_mm256_cvtpd_epi32(b), _mm256_cvtpd_epi32(a));
}

}  // namespace

void RoundClampInt8Avx2(const float* v, float s, int8_t* out, int n, int lo, int hi) {
    const __m256 vs = _mm256_set1_ps(s);
    const __m256d dlo = _mm256_set1_pd(lo), dhi = _mm256_set1_pd(hi);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i q = RoundClamp8(_mm256_loadu_ps(v + i), vs, dlo, dhi);
        q = _mm256_packs_epi32(q, q);
        q = _mm256_packs_epi16(q, q);
        const __m128i bytes = _mm_unpacklo_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), bytes);
    }
    if (i < n) RoundClampInt8Portable(v + i, s, out + i, n - i, lo, hi);
}

void RoundClampInt16Avx2(const float* v, float s, int16_t* out, int n, int lo, int hi) {
    const __m256 vs = _mm256_set1_ps(s);
    const __m256d dlo = _mm256_set1_pd(lo), dhi = _mm256_set1_pd(hi);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i q = RoundClamp8(_mm256_loadu_ps(v + i), vs, dlo, dhi);
        q = _mm256_permute4x64_epi64(_mm256_packs_epi32(q, q), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(q));
    }
    if (i < n) RoundClampInt16Portable(v + i, s, out + i, n - i, lo, hi);
}

void MulFloatAvx2(const float* a, const float* b, float* out, int n, bool relu) {
    const __m256 zero = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 p = _mm256_mul_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i));
        _mm256_storeu_ps(out + i, relu ? _mm256_max_ps(zero, p) : p);
    }
    if (i < n) MulFloatPortable(a + i, b + i, out + i, n - i, relu);
}

void ScaleChannelsAvx2(const float* x, const float* s, float* out, int pixels, int c, bool relu) {
    // Up to 64 channels in whole registers: the scale vector stays in them.
    if (c % 8 != 0 || c > 64) {
        for (int p = 0; p < pixels; ++p) MulFloatAvx2(x + int64_t{p} * c, s, out + int64_t{p} * c, c, relu);
        return;
    }
    const int regs = c / 8;
    __m256 sv[8];
    for (int k = 0; k < regs; ++k) sv[k] = _mm256_loadu_ps(s + 8 * k);
    const __m256 zero = _mm256_setzero_ps();
    for (int p = 0; p < pixels; ++p) {
        const float* xp = x + int64_t{p} * c;
        float* op = out + int64_t{p} * c;
        for (int k = 0; k < regs; ++k) {
            const __m256 prod = _mm256_mul_ps(_mm256_loadu_ps(xp + 8 * k), sv[k]);
            _mm256_storeu_ps(op + 8 * k, relu ? _mm256_max_ps(zero, prod) : prod);
        }
    }
}

void PreluChannelsAvx2(const float* x, const float* a, float* out, int pixels, int c) {
    const __m256 zero = _mm256_setzero_ps();
    const int body = c / 8 * 8;
    for (int p = 0; p < pixels; ++p) {
        const float* xp = x + int64_t{p} * c;
        float* op = out + int64_t{p} * c;
        for (int k = 0; k < body; k += 8) {
            const __m256 v = _mm256_loadu_ps(xp + k);
            const __m256 positive = _mm256_cmp_ps(v, zero, _CMP_GT_OQ);
            _mm256_storeu_ps(op + k, _mm256_blendv_ps(_mm256_mul_ps(v, _mm256_loadu_ps(a + k)), v, positive));
        }
        for (int k = body; k < c; ++k) op[k] = xp[k] > 0.0f ? xp[k] : a[k] * xp[k];
    }
}

void Int8ToFloatAvx2(const int8_t* q, float s, float* out, int n) {
    const __m256 vs = _mm256_set1_ps(s);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + i)));
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(v), vs));
    }
    if (i < n) Int8ToFloatPortable(q + i, s, out + i, n - i);
}

void Int16ToFloatAvx2(const int16_t* q, float s, float* out, int n) {
    const __m256 vs = _mm256_set1_ps(s);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i)));
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(v), vs));
    }
    if (i < n) Int16ToFloatPortable(q + i, s, out + i, n - i);
}

void AddFloatAvx2(const float* a, const float* b, float* out, int n, bool relu) {
    const __m256 zero = _mm256_setzero_ps();
    int i = 0;
    if (relu) {
        for (; i + 8 <= n; i += 8)
            _mm256_storeu_ps(out + i, _mm256_max_ps(zero, _mm256_add_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i))));
    } else {
        for (; i + 8 <= n; i += 8)
            _mm256_storeu_ps(out + i, _mm256_add_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
    }
    if (i < n) AddFloatPortable(a + i, b + i, out + i, n - i, relu);
}

namespace {

// Left shift by s >= 0 saturated to int32, lane by lane (31 serves for every
// larger shift: -1 << 31 is already the saturated value).
__m256i ShiftLeftSaturated8(__m256i v, int s) {
    if (s <= 0) return v;
    if (s > 31) s = 31;
    const __m256i hi = _mm256_set1_epi32(INT32_MAX >> s);
    const __m256i lo = _mm256_set1_epi32(INT32_MIN >> s);
    const __m128i count = _mm_cvtsi32_si128(s);
    __m256i r = _mm256_sll_epi32(v, count);
    r = _mm256_blendv_epi8(r, _mm256_set1_epi32(INT32_MAX), _mm256_cmpgt_epi32(v, hi));
    return _mm256_blendv_epi8(r, _mm256_set1_epi32(INT32_MIN), _mm256_cmpgt_epi32(lo, v));
}

__m256i AddSaturated8(__m256i a, __m256i b) {
    const __m256i sum = _mm256_add_epi32(a, b);
    // The sign bit of (a ^ sum) & (b ^ sum) marks an overflow; spread it over the lane.
    const __m256i overflow = _mm256_srai_epi32(_mm256_and_si256(_mm256_xor_si256(a, sum), _mm256_xor_si256(b, sum)), 31);
    // On overflow a and b share a sign: negative gives INT32_MIN, else INT32_MAX.
    const __m256i limit = _mm256_xor_si256(_mm256_set1_epi32(INT32_MAX), _mm256_srai_epi32(a, 31));
    return _mm256_blendv_epi8(sum, limit, overflow);
}

// The aligned, requantised sum of eight widened lanes (see AlignedSum).
__m256i AlignedSum8(__m256i a, __m256i b, int fa, int fb, int fo) {
    const int fc = fa > fb ? fa : fb;
    const __m256i s = AddSaturated8(ShiftLeftSaturated8(a, fc - fa), ShiftLeftSaturated8(b, fc - fb));
    const int k = fo - fc;
    if (k > 0) return ShiftLeftSaturated8(s, k);
    if (k < 0) {
        const int m = -k;
        if (m >= 32) return _mm256_setzero_si256();
        // floor((s + 2^(m-1)) / 2^m) without overflow.
        const __m256i q = _mm256_sra_epi32(s, _mm_cvtsi32_si128(m));
        const __m256i half = _mm256_and_si256(_mm256_sra_epi32(s, _mm_cvtsi32_si128(m - 1)), _mm256_set1_epi32(1));
        return _mm256_add_epi32(q, half);
    }
    return s;
}

}  // namespace

void Int16ShiftAvx2(int16_t* data, int n, int s) {
    int i = 0;
    if (s > 0) {
        // From 16 bits on every non-zero value saturates; 16 keeps the lanes within 32 bits.
        const __m128i count = _mm_cvtsi32_si128(s > 16 ? 16 : s);
        for (; i + 16 <= n; i += 16) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
            const __m256i lo = _mm256_sll_epi32(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(v)), count);
            const __m256i hi = _mm256_sll_epi32(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(v, 1)), count);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + i),
                                _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8));
        }
    } else if (s < 0 && -s < 32) {
        const int m = -s;
        const __m128i count = _mm_cvtsi32_si128(m);
        const __m256i half = _mm256_set1_epi32(1 << (m - 1));
        for (; i + 16 <= n; i += 16) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
            const __m256i lo = _mm256_sra_epi32(
                _mm256_add_epi32(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(v)), half), count);
            const __m256i hi = _mm256_sra_epi32(
                _mm256_add_epi32(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(v, 1)), half), count);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + i),
                                _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8));
        }
    }
    if (i < n) Int16ShiftPortable(data + i, n - i, s);
}

void ReluHardFloatAvx2(const float* x, float* out, int n, float bound, bool swish) {
    const __m256 four = _mm256_set1_ps(4.0f);
    const __m256 eighth = _mm256_set1_ps(0.125f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 b = _mm256_set1_ps(bound);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(x + i);
        __m256 r = _mm256_max_ps(zero, _mm256_add_ps(v, four));
        if (bound != 0.0f) r = _mm256_min_ps(b, r);
        _mm256_storeu_ps(out + i, swish ? _mm256_mul_ps(_mm256_mul_ps(v, eighth), r) : _mm256_mul_ps(r, eighth));
    }
    if (i < n) ReluHardFloatPortable(x + i, out + i, n - i, bound, swish);
}

void AddInt8Avx2(const int8_t* a, const int8_t* b, int8_t* out, int n, int fa, int fb, int fo, bool relu) {
    const __m256i lo = _mm256_set1_epi32(relu ? 0 : -128);
    const __m256i hi = _mm256_set1_epi32(127);
    int i = 0;
    if (fa == fb && fb == fo) {
        // Nothing to align or requantise: the saturating byte sum is the
        // clamped exact sum.
        const __m256i floor8 = _mm256_set1_epi8(relu ? 0 : -128);
        for (; i + 32 <= n; i += 32) {
            const __m256i s = _mm256_adds_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_max_epi8(s, floor8));
        }
    }
    for (; i + 8 <= n; i += 8) {
        const __m256i va = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)));
        const __m256i vb = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i)));
        __m256i v = _mm256_min_epi32(_mm256_max_epi32(AlignedSum8(va, vb, fa, fb, fo), lo), hi);
        v = _mm256_packs_epi32(v, v);
        v = _mm256_packs_epi16(v, v);
        const __m128i bytes = _mm_unpacklo_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), bytes);
    }
    if (i < n) AddInt8Portable(a + i, b + i, out + i, n - i, fa, fb, fo, relu);
}

void AddInt16Avx2(const int16_t* a, const int16_t* b, int16_t* out, int n, int fa, int fb, int fo, bool relu) {
    const __m256i lo = _mm256_set1_epi32(relu ? 0 : -2047);
    const __m256i hi = _mm256_set1_epi32(2047);
    int i = 0;
    if (fa == fb && fb == fo) {
        // The saturating 16-bit sum clamps to the same 2047 bounds as the exact one.
        const __m256i lo16 = _mm256_set1_epi16(relu ? 0 : -2047);
        const __m256i hi16 = _mm256_set1_epi16(2047);
        for (; i + 16 <= n; i += 16) {
            const __m256i s = _mm256_adds_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_min_epi16(_mm256_max_epi16(s, lo16), hi16));
        }
    }
    for (; i + 8 <= n; i += 8) {
        const __m256i va = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
        const __m256i vb = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        __m256i v = _mm256_min_epi32(_mm256_max_epi32(AlignedSum8(va, vb, fa, fb, fo), lo), hi);
        v = _mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(v));
    }
    if (i < n) AddInt16Portable(a + i, b + i, out + i, n - i, fa, fb, fo, relu);
}

void Softmax2BlocksAvx2(const float* x, float* out, int pairs) {
    const __m256 one = _mm256_set1_ps(1.0f);
    int i = 0;
    for (; i + 8 <= pairs; i += 8) {
        const __m256 a = _mm256_loadu_ps(x + 2 * i);
        const __m256 b = _mm256_loadu_ps(x + 2 * i + 8);
        // Pairs in the order 0 1 4 5 | 2 3 6 7; unpacking restores it.
        const __m256 x0 = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 x1 = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        const __m256 p0 = RecipEstimate8(_mm256_add_ps(FastExp8(_mm256_sub_ps(x1, x0)), one));
        const __m256 p1 = _mm256_sub_ps(one, p0);
        _mm256_storeu_ps(out + 2 * i, _mm256_unpacklo_ps(p0, p1));
        _mm256_storeu_ps(out + 2 * i + 8, _mm256_unpackhi_ps(p0, p1));
    }
    if (i < pairs) Softmax2BlocksPortable(x + 2 * i, out + 2 * i, pairs - i);
}

void Softmax3BlocksAvx2(const float* x, float* out, int pixels) {
    const __m256i idx = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
    int p = 0;
    for (; p + 8 <= pixels; p += 8) {
        const float* base = x + 3 * p;
        const __m256 x0 = _mm256_i32gather_ps(base, idx, 4);
        const __m256 x1 = _mm256_i32gather_ps(base + 1, idx, 4);
        const __m256 x2 = _mm256_i32gather_ps(base + 2, idx, 4);
        const __m256 m = _mm256_max_ps(_mm256_max_ps(x0, x1), x2);
        const __m256 e0 = FastExp8(_mm256_sub_ps(x0, m));
        const __m256 e1 = FastExp8(_mm256_sub_ps(x1, m));
        const __m256 e2 = FastExp8(_mm256_sub_ps(x2, m));
        const __m256 sum = _mm256_add_ps(_mm256_add_ps(e0, e1), e2);
        const __m256 y = RecipRefine8(RecipRefine8(RecipEstimate8(sum), sum), sum);
        alignas(32) float o[3][8];
        _mm256_store_ps(o[0], _mm256_mul_ps(e0, y));
        _mm256_store_ps(o[1], _mm256_mul_ps(e1, y));
        _mm256_store_ps(o[2], _mm256_mul_ps(e2, y));
        float* dst = out + 3 * p;
        for (int k = 0; k < 8; ++k) {
            dst[3 * k] = o[0][k];
            dst[3 * k + 1] = o[1][k];
            dst[3 * k + 2] = o[2][k];
        }
    }
    if (p < pixels) Softmax3BlocksPortable(x + 3 * p, out + 3 * p, pixels - p);
}

void Softmax4BlocksAvx2(const float* x, float* out, int pixels) {
    int p = 0;
    for (; p + 2 <= pixels; p += 2) {
        const __m256 v = _mm256_loadu_ps(x + 4 * p);
        const __m256 m01 = _mm256_max_ps(v, _mm256_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m256 m = _mm256_max_ps(m01, _mm256_shuffle_ps(m01, m01, _MM_SHUFFLE(1, 0, 3, 2)));
        const __m256 e = FastExp8(_mm256_sub_ps(v, m));
        const __m256 s01 = _mm256_add_ps(e, _mm256_shuffle_ps(e, e, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m256 sum = _mm256_add_ps(s01, _mm256_shuffle_ps(s01, s01, _MM_SHUFFLE(1, 0, 3, 2)));
        _mm256_storeu_ps(out + 4 * p, _mm256_mul_ps(e, RecipEstimate8(sum)));
    }
    if (p < pixels) Softmax4BlocksPortable(x + 4 * p, out + 4 * p, pixels - p);
}

}  // namespace brevalto::kernels

#endif
