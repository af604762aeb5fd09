// The NV12/NV21 row kernel, 16 pixels per step in 16-bit lanes.  For 8-bit
// input no sum leaves the 16-bit range, so the lanes give the bytes of the
// per-pixel arithmetic exactly.
#include <immintrin.h>

#include "vision/imgproc/internal/Nv12Kernels.h"

namespace cv {
namespace nv12 {

void RowAvx2(const RowArgs& a) {
    const __m256i k16320 = _mm256_set1_epi16(16320);
    const __m256i k111 = _mm256_set1_epi16(111), k22 = _mm256_set1_epi16(22), k45 = _mm256_set1_epi16(45),
                  k88 = _mm256_set1_epi16(88);
    const __m256i biasB = _mm256_set1_epi16(-14176), biasG = _mm256_set1_epi16(8608),
                  biasR = _mm256_set1_epi16(-11232);
    const __m256i low16 = _mm256_set1_epi32(0x0000FFFF), high16 = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
    const __m256i alpha = _mm256_set1_epi16(255);
    int x = 0;
    for (; x + 16 <= a.width; x += 16) {
        // y1 = (Y * 257 * 16320) >> 16, the high half of a 16-bit product.
        const __m256i y16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a.y + x)));
        const __m256i y1 = _mm256_mulhi_epu16(_mm256_or_si256(y16, _mm256_slli_epi16(y16, 8)), k16320);
        // Eight chroma pairs; each sample is spread over both pixels of its pair.
        const __m256i c = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a.uv + x)));
        const __m256i first = _mm256_or_si256(_mm256_and_si256(c, low16), _mm256_slli_epi32(c, 16));
        const __m256i second = _mm256_or_si256(_mm256_srli_epi32(c, 16), _mm256_and_si256(c, high16));
        const __m256i u = a.nv21 ? second : first;
        const __m256i v = a.nv21 ? first : second;
        const __m256i b = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(y1, _mm256_mullo_epi16(u, k111)), biasB), 6);
        const __m256i g = _mm256_srai_epi16(
            _mm256_add_epi16(_mm256_sub_epi16(_mm256_sub_epi16(y1, _mm256_mullo_epi16(u, k22)), _mm256_mullo_epi16(v, k45)),
                             biasG),
            6);
        const __m256i r = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(y1, _mm256_mullo_epi16(v, k88)), biasR), 6);
        // Per 128-bit lane: [c0 x8 | c1 x8] bytes, then interleaved to pixels.
        const __m256i c01 = _mm256_packus_epi16(a.rgba ? r : b, g);
        const __m256i c23 = _mm256_packus_epi16(a.rgba ? b : r, alpha);
        const __m256i p01 = _mm256_unpacklo_epi8(c01, _mm256_srli_si256(c01, 8));
        const __m256i p23 = _mm256_unpacklo_epi8(c23, _mm256_srli_si256(c23, 8));
        const __m256i lo = _mm256_unpacklo_epi16(p01, p23);  // pixels 0-3 | 8-11
        const __m256i hi = _mm256_unpackhi_epi16(p01, p23);  // pixels 4-7 | 12-15
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.dst + 4 * x), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.dst + 4 * x + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    RowTail(a, x);
}

}  // namespace nv12
}  // namespace cv
