// AVX2 forms of the direct int8 dot products: bytes widened to 16 bits and
// multiplied pairwise into 32-bit lanes (_mm256_madd_epi16), so even two
// products of -128 by -128 add without wrapping.
#include "inference/cpu/conv/internal/DirectInt8Forms.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

namespace brevalto::kernels {

namespace {

inline int32_t HSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

inline __m256i Widen16(const signed char* p) {
    return _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace

void DotRows32Avx2(const signed char* patch, const signed char* w, int rows, int32_t* sums) {
    const __m256i a0 = Widen16(patch), a1 = Widen16(patch + 16);
    for (int r = 0; r < rows; ++r) {
        const signed char* row = w + r * 32;
        const __m256i s = _mm256_add_epi32(_mm256_madd_epi16(a0, Widen16(row)), _mm256_madd_epi16(a1, Widen16(row + 16)));
        sums[r] = HSum(s);
    }
}

void DotPairRows32Avx2(const signed char* a, const signed char* b, const signed char* w, int32_t* sums) {
    const __m256i a0 = Widen16(a), a1 = Widen16(a + 16), b0 = Widen16(b), b1 = Widen16(b + 16);
    for (int r = 0; r < 8; ++r) {
        const signed char* row = w + r * 32;
        const __m256i w0 = Widen16(row), w1 = Widen16(row + 16);
        sums[r] = HSum(_mm256_add_epi32(_mm256_madd_epi16(a0, w0), _mm256_madd_epi16(a1, w1)));
        sums[8 + r] = HSum(_mm256_add_epi32(_mm256_madd_epi16(b0, w0), _mm256_madd_epi16(b1, w1)));
    }
}

void DotChunksAvx2(const signed char* const* pixels, unsigned mask, const signed char* w, int32_t* sums) {
    // Lanes 0-3 hold output o's pair sums, lanes 4-7 output o + 1's.
    __m256i acc[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                      _mm256_setzero_si256()};
    for (int t = 0; t < 9; ++t) {
        if (!(mask & (1u << t))) continue;
        const __m128i px = _mm_cvtepi8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels[t])));
        const __m256i x = _mm256_set_m128i(px, px);
        for (int p = 0; p < 4; ++p) {
            const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + ChunkIndex(2 * p, t) * 8));
            const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + ChunkIndex(2 * p + 1, t) * 8));
            const __m256i c = _mm256_cvtepi8_epi16(_mm_unpacklo_epi64(lo, hi));
            acc[p] = _mm256_add_epi32(acc[p], _mm256_madd_epi16(x, c));
        }
    }
    for (int p = 0; p < 4; ++p) {
        const __m128i l = _mm256_castsi256_si128(acc[p]), h = _mm256_extracti128_si256(acc[p], 1);
        __m128i a = _mm_add_epi32(l, _mm_shuffle_epi32(l, 0x4E));
        a = _mm_add_epi32(a, _mm_shuffle_epi32(a, 0xB1));
        __m128i b = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0x4E));
        b = _mm_add_epi32(b, _mm_shuffle_epi32(b, 0xB1));
        sums[2 * p] = _mm_cvtsi128_si32(a);
        sums[2 * p + 1] = _mm_cvtsi128_si32(b);
    }
}

}  // namespace brevalto::kernels

#endif
