// The NV12/NV21 row kernel, 32 pixels per step.  The chroma terms are formed
// once per chroma pair (byte multiply-adds over the interleaved U, V bytes,
// biases folded in) and spread over both pixels of the pair; everything runs
// in 16-bit lanes, where for 8-bit input no sum leaves the 16-bit range, so
// the lanes give the bytes of the per-pixel arithmetic exactly.
#include <immintrin.h>

#include "vision/imgproc/internal/Nv12Kernels.h"

namespace cv {
namespace nv12 {

namespace {

// Coefficient bytes for one (first, second) pair of chroma bytes.
inline __m256i PairCoefficients(int first, int second) {
    return _mm256_set1_epi16(static_cast<short>((second << 8) | (first & 0xFF)));
}

}  // namespace

void RowAvx2(const RowArgs& a) {
    const __m256i k16320 = _mm256_set1_epi16(16320);
    // U at the pair's first byte for NV12, at its second for NV21.
    const __m256i kB = a.nv21 ? PairCoefficients(0, 111) : PairCoefficients(111, 0);
    const __m256i kG = a.nv21 ? PairCoefficients(45, 22) : PairCoefficients(22, 45);
    const __m256i kR = a.nv21 ? PairCoefficients(88, 0) : PairCoefficients(0, 88);
    const __m256i biasB = _mm256_set1_epi16(-14176), biasG = _mm256_set1_epi16(8608),
                  biasR = _mm256_set1_epi16(-11232);
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xFF));
    int x = 0;
    for (; x + 32 <= a.width; x += 32) {
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.y + x));
        const __m256i uv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.uv + x));
        // Per pair: 111 U - 14176, (22 U + 45 V) - 8608, 88 V - 11232.
        const __m256i cb = _mm256_add_epi16(_mm256_maddubs_epi16(uv, kB), biasB);
        const __m256i cg = _mm256_sub_epi16(_mm256_maddubs_epi16(uv, kG), biasG);
        const __m256i cr = _mm256_add_epi16(_mm256_maddubs_epi16(uv, kR), biasR);
        // Low halves: pixels 0-7 | 16-23; high halves: 8-15 | 24-31.  Y * 257
        // is the byte unpacked with itself; y1 = (Y * 257 * 16320) >> 16.
        const __m256i y1lo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(y, y), k16320);
        const __m256i y1hi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(y, y), k16320);
        const __m256i blo = _mm256_srai_epi16(_mm256_add_epi16(y1lo, _mm256_unpacklo_epi16(cb, cb)), 6);
        const __m256i bhi = _mm256_srai_epi16(_mm256_add_epi16(y1hi, _mm256_unpackhi_epi16(cb, cb)), 6);
        const __m256i glo = _mm256_srai_epi16(_mm256_sub_epi16(y1lo, _mm256_unpacklo_epi16(cg, cg)), 6);
        const __m256i ghi = _mm256_srai_epi16(_mm256_sub_epi16(y1hi, _mm256_unpackhi_epi16(cg, cg)), 6);
        const __m256i rlo = _mm256_srai_epi16(_mm256_add_epi16(y1lo, _mm256_unpacklo_epi16(cr, cr)), 6);
        const __m256i rhi = _mm256_srai_epi16(_mm256_add_epi16(y1hi, _mm256_unpackhi_epi16(cr, cr)), 6);
        // Saturated to bytes: 32 values in pixel order (0-15 | 16-31).
        const __m256i B = _mm256_packus_epi16(blo, bhi);
        const __m256i G = _mm256_packus_epi16(glo, ghi);
        const __m256i R = _mm256_packus_epi16(rlo, rhi);
        const __m256i c0 = a.rgba ? R : B, c2 = a.rgba ? B : R;
        const __m256i c01lo = _mm256_unpacklo_epi8(c0, G), c01hi = _mm256_unpackhi_epi8(c0, G);
        const __m256i c23lo = _mm256_unpacklo_epi8(c2, alpha), c23hi = _mm256_unpackhi_epi8(c2, alpha);
        const __m256i p0 = _mm256_unpacklo_epi16(c01lo, c23lo);  // 0-3 | 16-19
        const __m256i p1 = _mm256_unpackhi_epi16(c01lo, c23lo);  // 4-7 | 20-23
        const __m256i p2 = _mm256_unpacklo_epi16(c01hi, c23hi);  // 8-11 | 24-27
        const __m256i p3 = _mm256_unpackhi_epi16(c01hi, c23hi);  // 12-15 | 28-31
        __m256i* out = reinterpret_cast<__m256i*>(a.dst + 4 * x);
        _mm256_storeu_si256(out + 0, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    RowTail(a, x);
}

}  // namespace nv12
}  // namespace cv
