// Vector forms of the half-float array kernels, built with AVX2, FMA and F16C.
// Only intrinsics here: no inline library code may be compiled with these
// extensions and then shared with callers on older processors.
#include "inference/core/internal/HalfFloatKernels.h"

#if defined(__AVX2__) && defined(__F16C__)

#include <immintrin.h>

namespace brevalto::kernels {

void floatsDecompressAvx2(const uint16_t* src, float* dst, int count) {
    const __m256i magnitude = _mm256_set1_epi32(0x7FFF);
    const __m256i infinity = _mm256_set1_epi32(0x7C00);
    const __m256i quietHalf = _mm256_set1_epi32(0x7E00);
    const __m256i quietBit = _mm256_set1_epi32(0x00400000);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m256i bits = _mm256_castps_si256(_mm256_cvtph_ps(h));
        // The instruction quietens signalling NaNs (0x7C01..0x7DFF and the
        // negative ones); the exact conversion keeps their quiet bit clear.
        const __m256i m = _mm256_and_si256(_mm256_cvtepu16_epi32(h), magnitude);
        const __m256i signalling =
            _mm256_and_si256(_mm256_cmpgt_epi32(m, infinity), _mm256_cmpgt_epi32(quietHalf, m));
        bits = _mm256_andnot_si256(_mm256_and_si256(signalling, quietBit), bits);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), bits);
    }
    if (i < count) floatsDecompressPortable(src + i, dst + i, count - i);
}

void floatsCompressAvx2(const float* src, uint16_t* dst, int count) {
    const __m256i absMask = _mm256_set1_epi32(0x7FFFFFFF);
    const __m256i signMask = _mm256_set1_epi32(0x8000);
    const __m256i exp113 = _mm256_set1_epi32(113);
    const __m256i expMask = _mm256_set1_epi32(0xFF);
    const __m256 scale37 = _mm256_set1_ps(137438953472.0f);  // 2^37
    const __m256i maxFinite = _mm256_set1_epi32(0x477FE000);
    const __m256i inf = _mm256_set1_epi32(0x7F800000);
    const __m256i lowNan = _mm256_set1_epi32(0x7F802000);
    const __m256i above = _mm256_set1_epi32(0x23BFF);
    const __m256i subnormalTop = _mm256_set1_epi32(0x3FF);
    const __m256i rebias = _mm256_set1_epi32(0x1C000);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i s = _mm256_and_si256(_mm256_srli_epi32(bits, 16), signMask);
        __m256i v = _mm256_and_si256(bits, absMask);
        // |x| < 2^-14: the subnormal half, truncated (all values below are
        // non-negative int32, so signed comparisons serve).
        const __m256i e = _mm256_and_si256(_mm256_srli_epi32(v, 23), expMask);
        const __m256i small = _mm256_cmpgt_epi32(exp113, e);
        const __m256i sub = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_castsi256_ps(v), scale37));
        v = _mm256_blendv_epi8(v, sub, small);
        const __m256i overflow = _mm256_and_si256(_mm256_cmpgt_epi32(v, maxFinite), _mm256_cmpgt_epi32(inf, v));
        v = _mm256_blendv_epi8(v, inf, overflow);
        const __m256i lostNan = _mm256_and_si256(_mm256_cmpgt_epi32(v, inf), _mm256_cmpgt_epi32(lowNan, v));
        v = _mm256_blendv_epi8(v, lowNan, lostNan);
        v = _mm256_srli_epi32(v, 13);
        v = _mm256_sub_epi32(v, _mm256_and_si256(_mm256_cmpgt_epi32(v, above), rebias));
        v = _mm256_sub_epi32(v, _mm256_and_si256(_mm256_cmpgt_epi32(v, subnormalTop), rebias));
        v = _mm256_or_si256(v, s);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm256_castsi256_si128(packed));
    }
    if (i < count) floatsCompressPortable(src + i, dst + i, count - i);
}

}  // namespace brevalto::kernels

#endif
