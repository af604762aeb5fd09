// The lane routine of the layer normalisation with eight channels per
// vector; every lane computes the portable form's operations, so the bits
// are the same.  Channels beyond the last group of eight take the portable
// form.
#include "inference/cpu/LayerNorm.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include "inference/cpu/FastMath.h"

namespace brevalto::kernels {

using namespace fastmath;

void LayerNormLanesAvx2(const float* x, float* y, int lanes, int64_t length, int64_t stride, float eps,
                        const float* gamma, const float* beta) {
    if (length == 0) return;
    const float r = 1.0f / static_cast<float>(length);
    const __m256 vr = _mm256_set1_ps(r);
    const __m256 vneg = _mm256_set1_ps(-r);
    const __m256 veps = _mm256_set1_ps(eps);
    int c = 0;
    for (; c + 8 <= lanes; c += 8) {
        __m256 s = _mm256_setzero_ps(), q = _mm256_setzero_ps();
        for (int64_t i = 0; i < length; ++i) {
            const __m256 v = _mm256_loadu_ps(x + c + i * stride);
            s = _mm256_add_ps(s, v);
            q = _mm256_fmadd_ps(v, v, q);
        }
        const __m256 m = _mm256_mul_ps(s, vneg);
        const __m256 d = _mm256_sqrt_ps(_mm256_fnmadd_ps(m, m, _mm256_fmadd_ps(q, vr, veps)));
        __m256 inv = RecipEstimate8(d);
        inv = RecipRefine8(inv, d);
        inv = RecipRefine8(inv, d);
        for (int64_t i = 0; i < length; ++i) {
            const __m256 t = _mm256_mul_ps(inv, _mm256_add_ps(_mm256_loadu_ps(x + c + i * stride), m));
            const __m256 g = _mm256_set1_ps(gamma ? gamma[i] : 1.0f);
            const __m256 b = _mm256_set1_ps(gamma ? beta[i] : 0.0f);
            _mm256_storeu_ps(y + c + i * stride, _mm256_fmadd_ps(t, g, b));
        }
    }
    if (c < lanes) LayerNormLanesPortable(x + c, y + c, lanes - c, length, stride, eps, gamma, beta);
}

}  // namespace brevalto::kernels

#endif
