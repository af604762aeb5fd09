#pragma once
// The common case of the fixed-point requantisation (internal/FixedRequant.h)
// on eight 32-bit sums: a right shift by n >= 1 rounding halves up, then the
// clamp.  Included only by files built with AVX2.
#include <immintrin.h>

namespace brevalto::fixed {

// (x >> n) plus bit n-1 of x: the rounded quotient without the overflow
// x + 2^(n-1) could cause (counts past 31 shift in sign bits, which still
// gives the exact result).  count holds n, count_half n - 1.
static inline __m256i RoundShiftClamp(__m256i x, __m128i count, __m128i count_half, __m256i lo, __m256i hi) {
    const __m256i r = _mm256_add_epi32(_mm256_sra_epi32(x, count),
                                       _mm256_and_si256(_mm256_sra_epi32(x, count_half), _mm256_set1_epi32(1)));
    return _mm256_min_epi32(_mm256_max_epi32(r, lo), hi);
}

}  // namespace brevalto::fixed
