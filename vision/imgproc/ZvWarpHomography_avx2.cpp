// AVX2 form of the map kernel, eight columns at a time.  It must agree with
// the portable form bit for bit (a test compares them), so it uses the same
// float operations in the same order and no fused multiply-add.
#include <immintrin.h>

#include "vision/imgproc/internal/ZvHomographyKernels.h"

namespace cv {
namespace zvpersp {

void MapRowAvx2(const MapRowArgs& a) {
    const __m256 W0 = _mm256_set1_ps(a.W0), X0 = _mm256_set1_ps(a.X0), Y0 = _mm256_set1_ps(a.Y0);
    const __m256 M0 = _mm256_set1_ps(a.M0), M3 = _mm256_set1_ps(a.M3), M6 = _mm256_set1_ps(a.M6);
    const __m256 k32 = _mm256_set1_ps(32.0f), zero = _mm256_setzero_ps();
    const __m256 lo = _mm256_set1_ps(kIntLo), hi = _mm256_set1_ps(kIntHi);
    const __m256i s16lo = _mm256_set1_epi32(-32768), s16hi = _mm256_set1_epi32(32767);
    const __m256i low16 = _mm256_set1_epi32(0xffff), m31 = _mm256_set1_epi32(31);
    const __m256 step = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    int c = 0;
    for (; c + 8 <= a.count; c += 8) {
        const __m256 fc = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(c)), step);
        __m256 W = _mm256_add_ps(W0, _mm256_mul_ps(M6, fc));
        const __m256 nz = _mm256_cmp_ps(W, zero, _CMP_NEQ_UQ);
        W = _mm256_and_ps(_mm256_div_ps(k32, W), nz);
        __m256 fX = _mm256_mul_ps(W, _mm256_add_ps(X0, _mm256_mul_ps(M0, fc)));
        __m256 fY = _mm256_mul_ps(W, _mm256_add_ps(Y0, _mm256_mul_ps(M3, fc)));
        // max/min answer their second operand for NaN, like the scalar form.
        fX = _mm256_min_ps(_mm256_max_ps(fX, lo), hi);
        fY = _mm256_min_ps(_mm256_max_ps(fY, lo), hi);
        const __m256i X = _mm256_cvtps_epi32(fX);
        const __m256i Y = _mm256_cvtps_epi32(fY);
        const __m256i xs = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(X, 5), s16lo), s16hi);
        const __m256i ys = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(Y, 5), s16lo), s16hi);
        const __m256i pairs = _mm256_or_si256(_mm256_and_si256(xs, low16), _mm256_slli_epi32(ys, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.xy + 2 * c), pairs);
        const __m256i fr = _mm256_add_epi32(_mm256_and_si256(X, m31), _mm256_slli_epi32(_mm256_and_si256(Y, m31), 5));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(fr, fr), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a.frac + c), _mm256_castsi256_si128(packed));
    }
    MapTail(a, c);
}

}  // namespace zvpersp
}  // namespace cv
