#pragma once
// The engine's fast exponential E(y) and reciprocal estimate R(y), defined
// bit for bit: the vector blocks of the softmax, sigmoid and tanh layers use
// them, and their results depend on every bit.  The scalar forms serve the
// portable kernels; the 8-lane forms (compiled only where AVX2 and FMA are
// enabled, i.e. in *_avx2.cpp files) give the same bits lane by lane.
//
// E: clamp y to [-87.33654, 88.72283], n = trunc(y*log2(e) +- 0.5), reduce
// with a two-part ln 2 by fused multiply-adds, a degree-4 polynomial by
// Horner with fused multiply-adds, then add n to the exponent field.
// R: the 8-bit reciprocal estimate of the Arm architecture (FPRecipEstimate)
// without refinement: for a normal y with biased exponent e and top eight
// fraction bits m, a = 2(256 + m) + 1, b = floor(2^19 / a),
// r = floor((b + 1) / 2); the result keeps y's sign, has exponent field
// 253 - e and fraction (r - 256) * 2^15.  Denormal inputs, tiny, huge and
// special values follow the same definition.
//
// S: the float sigmoid, accurate to a few units in the last place (relative
// error below 1e-6 against double wherever the result is a normal float):
// with a = -|x| (never above 0, so exp(a) never overflows), e = exp(a) by a
// two-part ln 2 reduction around n = round(a / ln 2), a degree-5 polynomial
// of the remainder r (all steps fused multiply-adds) times 2^n applied as
// two normal powers (so results down to the smallest denormal keep their
// bits), then 1 / (1 + e) for x >= 0 and e / (1 + e) otherwise, one
// division.  a is clamped below at -104 (e there is below half the smallest
// denormal); NaN stays NaN.  The scalar and 8-lane forms give the same bits.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace brevalto::fastmath {

static inline uint32_t BitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

static inline float FloatOf(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

constexpr float kExpLow = -87.33654022216797f;   // 0xC2AEAC4F
constexpr float kExpHigh = 88.72283172607422f;   // 0x42B17217
constexpr float kLog2e = 1.4426950216293335f;    // 0x3FB8AA3B
constexpr float kLn2Hi = 0.693145751953125f;     // 0x3F317200
constexpr float kLn2Lo = -1.428606765330187e-6f; // 0xB5BFBE8E
constexpr float kP0 = 0.041944388300180435f;     // 0x3D2BCDE1
constexpr float kP1 = 0.16800667345523834f;      // 0x3E2C09F1
constexpr float kP2 = 0.4999999403953552f;       // 0x3EFFFFFE
constexpr float kP3 = 0.9999569058418274f;       // 0x3F7FFD2D
constexpr float kP4 = 0.9999996423721313f;       // 0x3F7FFFFA

static inline float FastExp(float y) {
    y = std::fmin(std::fmax(y, kExpLow), kExpHigh);
    const float t = y * kLog2e;
    const float half = t > 0.0f ? t + 0.5f : t - 0.5f;
    const int32_t n = static_cast<int32_t>(half);
    const float nf = static_cast<float>(n);
    float r = std::fma(-nf, kLn2Hi, y);
    r = std::fma(nf, kLn2Lo, r);
    float p = kP0;
    p = std::fma(p, r, kP1);
    p = std::fma(p, r, kP2);
    p = std::fma(p, r, kP3);
    p = std::fma(p, r, kP4);
    return FloatOf(BitsOf(p) + (static_cast<uint32_t>(n) << 23));
}

// r - 256 of the estimate for the nine-bit 256 + m.
static inline uint32_t RecipEstimateFraction(uint32_t m) {
    const uint32_t a = 2 * (256 + m) + 1;
    const uint32_t b = (1u << 19) / a;
    return ((b + 1) >> 1) - 256;
}

static inline float RecipEstimate(float y) {
    const uint32_t bits = BitsOf(y);
    const uint32_t sign = bits & 0x80000000u;
    int32_t e = static_cast<int32_t>((bits >> 23) & 0xFF);
    uint32_t fraction = bits & 0x7FFFFFu;
    if (e == 0xFF) {
        if (fraction != 0) return FloatOf(bits | 0x400000u);  // NaN, made quiet
        return FloatOf(sign);                                  // 1/inf = 0
    }
    if (e == 0 && fraction == 0) return FloatOf(sign | 0x7F800000u);
    if (e == 0) {
        // Below 2^-128 the estimate overflows to infinity.
        if (fraction < (1u << 21)) return FloatOf(sign | 0x7F800000u);
        if ((fraction & (1u << 22)) == 0) {
            e = -1;
            fraction = (fraction << 2) & 0x7FFFFFu;
        } else {
            fraction = (fraction << 1) & 0x7FFFFFu;
        }
    }
    int32_t result_e = 253 - e;
    uint32_t out = RecipEstimateFraction(fraction >> 15) << 15;
    if (result_e == 0) {
        out = (1u << 22) | (out >> 1);
    } else if (result_e == -1) {
        out = (1u << 21) | (out >> 2);
        result_e = 0;
    }
    return FloatOf(sign | (static_cast<uint32_t>(result_e) << 23) | out);
}

// One refinement step: R * (2 - R * y) with 2 - R * y formed in one rounding.
static inline float RecipRefine(float r, float y) { return r * std::fma(-r, y, 2.0f); }

constexpr float kSigmoidLow = -104.0f;
constexpr float kExpC1 = 0.693359375f;        // ln 2 high part, 8 significant bits
constexpr float kExpC2 = -2.12194440e-4f;     // ln 2 - kExpC1
constexpr float kExpQ0 = 1.9875691500e-4f;
constexpr float kExpQ1 = 1.3981999507e-3f;
constexpr float kExpQ2 = 8.3334519073e-3f;
constexpr float kExpQ3 = 4.1665795894e-2f;
constexpr float kExpQ4 = 1.6666665459e-1f;
constexpr float kExpQ5 = 5.0000001201e-1f;

// 2^k for -126 <= k <= 127.
static inline float PowerOfTwo(int32_t k) { return FloatOf(static_cast<uint32_t>(k + 127) << 23); }

static inline float AccurateSigmoid(float x) {
    float a = -std::fabs(x);
    a = a < kSigmoidLow ? kSigmoidLow : a;
    const float nf = std::nearbyint(a * kLog2e);
    float r = std::fma(-nf, kExpC1, a);
    r = std::fma(-nf, kExpC2, r);
    float p = kExpQ0;
    p = std::fma(p, r, kExpQ1);
    p = std::fma(p, r, kExpQ2);
    p = std::fma(p, r, kExpQ3);
    p = std::fma(p, r, kExpQ4);
    p = std::fma(p, r, kExpQ5);
    const float e0 = std::fma(p, r * r, r) + 1.0f;
    // NaN: nf is NaN and its conversion meaningless; the product stays NaN.
    const int32_t n = x == x ? static_cast<int32_t>(nf) : 0;
    const int32_t n1 = n / 2;
    const float e = (e0 * PowerOfTwo(n1)) * PowerOfTwo(n - n1);
    return (x >= 0.0f ? 1.0f : e) / (1.0f + e);
}

}  // namespace brevalto::fastmath

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

namespace brevalto::fastmath {

static inline __m256 FastExp8(__m256 y) {
    y = _mm256_min_ps(_mm256_max_ps(y, _mm256_set1_ps(kExpLow)), _mm256_set1_ps(kExpHigh));
    const __m256 t = _mm256_mul_ps(y, _mm256_set1_ps(kLog2e));
    const __m256 positive = _mm256_cmp_ps(t, _mm256_setzero_ps(), _CMP_GT_OQ);
    const __m256 half = _mm256_blendv_ps(_mm256_set1_ps(-0.5f), _mm256_set1_ps(0.5f), positive);
    const __m256i n = _mm256_cvttps_epi32(_mm256_add_ps(t, half));
    const __m256 nf = _mm256_cvtepi32_ps(n);
    __m256 r = _mm256_fnmadd_ps(nf, _mm256_set1_ps(kLn2Hi), y);
    r = _mm256_fmadd_ps(nf, _mm256_set1_ps(kLn2Lo), r);
    __m256 p = _mm256_set1_ps(kP0);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(kP1));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(kP2));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(kP3));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(kP4));
    return _mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(p), _mm256_slli_epi32(n, 23)));
}

// The estimate's 256 fractions, for the gather of the lane form.
struct RecipTable {
    int32_t r[256];
    RecipTable() {
        for (uint32_t m = 0; m < 256; ++m) r[m] = static_cast<int32_t>(RecipEstimateFraction(m) << 15);
    }
};

static inline const RecipTable& recipTable() {
    static const RecipTable table;
    return table;
}

static inline __m256 RecipEstimate8(__m256 y) {
    const __m256i bits = _mm256_castps_si256(y);
    const __m256i e = _mm256_and_si256(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(0xFF));
    // Lanes with a biased exponent outside 1..252 (zero, denormal, huge,
    // infinite, NaN) take the scalar definition.
    const __m256i odd = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(1), e),
                                        _mm256_cmpgt_epi32(e, _mm256_set1_epi32(252)));
    const __m256i m = _mm256_and_si256(_mm256_srli_epi32(bits, 15), _mm256_set1_epi32(0xFF));
    const __m256i fraction = _mm256_i32gather_epi32(recipTable().r, m, 4);
    const __m256i exponent = _mm256_slli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(253), e), 23);
    const __m256i sign = _mm256_and_si256(bits, _mm256_set1_epi32(static_cast<int32_t>(0x80000000u)));
    __m256 out = _mm256_castsi256_ps(_mm256_or_si256(sign, _mm256_or_si256(exponent, fraction)));
    if (!_mm256_testz_si256(odd, odd)) {
        alignas(32) float lanes[8];
        alignas(32) float in[8];
        alignas(32) int32_t mask[8];
        _mm256_store_ps(lanes, out);
        _mm256_store_ps(in, y);
        _mm256_store_si256(reinterpret_cast<__m256i*>(mask), odd);
        for (int i = 0; i < 8; ++i)
            if (mask[i]) lanes[i] = RecipEstimate(in[i]);
        out = _mm256_load_ps(lanes);
    }
    return out;
}

static inline __m256 RecipRefine8(__m256 r, __m256 y) {
    return _mm256_mul_ps(r, _mm256_fnmadd_ps(r, y, _mm256_set1_ps(2.0f)));
}

static inline __m256i PowerOfTwo8(__m256i k) {
    return _mm256_slli_epi32(_mm256_add_epi32(k, _mm256_set1_epi32(127)), 23);
}

static inline __m256 AccurateSigmoid8(__m256 x) {
    // -|x| by setting the sign; max(low, a) answers a for NaN, as the
    // scalar a < low ? low : a.
    const __m256 a = _mm256_max_ps(_mm256_set1_ps(kSigmoidLow), _mm256_or_ps(x, _mm256_set1_ps(-0.0f)));
    const __m256 nf = _mm256_round_ps(_mm256_mul_ps(a, _mm256_set1_ps(kLog2e)),
                                      _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fnmadd_ps(nf, _mm256_set1_ps(kExpC1), a);
    r = _mm256_fnmadd_ps(nf, _mm256_set1_ps(kExpC2), r);
    __m256 p = _mm256_set1_ps(kExpQ0);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(kExpQ1));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(kExpQ2));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(kExpQ3));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(kExpQ4));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(kExpQ5));
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 e0 = _mm256_add_ps(_mm256_fmadd_ps(p, _mm256_mul_ps(r, r), r), one);
    const __m256 ordered = _mm256_cmp_ps(x, x, _CMP_ORD_Q);
    const __m256i n = _mm256_and_si256(_mm256_cvtps_epi32(nf), _mm256_castps_si256(ordered));
    // n / 2 truncated toward zero: (n + (n < 0)) >> 1.
    const __m256i n1 = _mm256_srai_epi32(_mm256_sub_epi32(n, _mm256_srai_epi32(n, 31)), 1);
    const __m256 e = _mm256_mul_ps(_mm256_mul_ps(e0, _mm256_castsi256_ps(PowerOfTwo8(n1))),
                                   _mm256_castsi256_ps(PowerOfTwo8(_mm256_sub_epi32(n, n1))));
    const __m256 nonnegative = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_GE_OQ);
    return _mm256_div_ps(_mm256_blendv_ps(e, one, nonnegative), _mm256_add_ps(one, e));
}

}  // namespace brevalto::fastmath
#endif
