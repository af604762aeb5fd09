#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "vision/modules/matting/src/MattingBlend.h"

namespace vorpa {
namespace kernels {

namespace {

__m256 Exp8(__m256 x) {
    x = _mm256_min_ps(x, _mm256_set1_ps(88.3762626647949f));
    x = _mm256_max_ps(x, _mm256_set1_ps(-88.3762626647949f));
    __m256 fx = _mm256_add_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)), _mm256_set1_ps(0.5f));
    fx = _mm256_floor_ps(fx);
    x = _mm256_sub_ps(x, _mm256_mul_ps(fx, _mm256_set1_ps(0.693359375f)));
    x = _mm256_sub_ps(x, _mm256_mul_ps(fx, _mm256_set1_ps(-2.12194440e-4f)));
    const __m256 z = _mm256_mul_ps(x, x);
    __m256 y = _mm256_set1_ps(1.9875691500e-4f);
    y = _mm256_add_ps(_mm256_mul_ps(y, x), _mm256_set1_ps(1.3981999507e-3f));
    y = _mm256_add_ps(_mm256_mul_ps(y, x), _mm256_set1_ps(8.3334519073e-3f));
    y = _mm256_add_ps(_mm256_mul_ps(y, x), _mm256_set1_ps(4.1665795894e-2f));
    y = _mm256_add_ps(_mm256_mul_ps(y, x), _mm256_set1_ps(1.6666665459e-1f));
    y = _mm256_add_ps(_mm256_mul_ps(y, x), _mm256_set1_ps(5.0000001201e-1f));
    y = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(y, z), x), _mm256_set1_ps(1.0f));
    // 2^n in two factors, so n = 128 at the upper clamp gives +inf instead
    // of a wrapped exponent (and n = -127 a denormal rather than garbage).
    const __m256i n = _mm256_cvttps_epi32(fx);
    const __m256i half = _mm256_srai_epi32(n, 1);
    const __m256i rest = _mm256_sub_epi32(n, half);
    const __m256 p1 = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(half, _mm256_set1_epi32(127)), 23));
    const __m256 p2 = _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(rest, _mm256_set1_epi32(127)), 23));
    return _mm256_mul_ps(_mm256_mul_ps(y, p1), p2);
}

}  // namespace

void BlendCarriedMatteAvx2(const float* input, const float* pred, const float* motion, float k, float* out,
                           int count) {
    const __m256 five = _mm256_set1_ps(5.0f);
    const __m256 two = _mm256_set1_ps(2.0f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 cap = _mm256_set1_ps(0.9f);
    const __m256 kv = _mm256_set1_ps(k);
    int p = 0;
    for (; p + 8 <= count; p += 8) {
        const __m256 e = Exp8(_mm256_mul_ps(five, _mm256_loadu_ps(motion + p)));
        __m256 r = _mm256_rcp_ps(e);
        r = _mm256_mul_ps(r, _mm256_sub_ps(two, _mm256_mul_ps(e, r)));
        r = _mm256_mul_ps(r, _mm256_sub_ps(two, _mm256_mul_ps(e, r)));
        // For e = +inf the refinement makes r NaN; min answers its second
        // operand for a NaN, which is the cap that fast motion deserves.
        const __m256 w = _mm256_min_ps(_mm256_sub_ps(one, _mm256_mul_ps(kv, r)), cap);
        const __m256 pr = _mm256_loadu_ps(pred + p);
        const __m256 in = _mm256_loadu_ps(input + p);
        _mm256_storeu_ps(out + p, _mm256_add_ps(pr, _mm256_mul_ps(w, _mm256_sub_ps(in, pr))));
    }
    for (; p < count; ++p) {
        const float w = std::min(1.0f - k / std::exp(5.0f * motion[p]), 0.9f);
        out[p] = pred[p] + w * (input[p] - pred[p]);
    }
}

}  // namespace kernels
}  // namespace vorpa
