// Vector forms of the recurrent helpers, built with AVX2 and FMA.  The dot
// product keeps the four-lane accumulator of the portable form in one
// 128-bit register, so the sums are the same bits; the sigmoid's lanes are
// independent and go eight at a time.
#include "inference/cpu/RecurrentKernels.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cmath>

#include "inference/cpu/FastMath.h"

namespace brevalto::kernels {

using namespace fastmath;

void LstmGruSgemmAvx2(int M, int N, int K, const float* A, const float* B, float* C) {
    const int vec = K & ~3;
    for (int m = 0; m < M; ++m) {
        const float* a = A + static_cast<int64_t>(m) * K;
        for (int r = 0; r < N; ++r) {
            const float* b = B + static_cast<int64_t>(r) * K;
            __m128 acc = _mm_setzero_ps();
            int k = 0;
            for (; k + 16 <= vec; k += 16) {
                acc = _mm_fmadd_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k), acc);
                acc = _mm_fmadd_ps(_mm_loadu_ps(a + k + 4), _mm_loadu_ps(b + k + 4), acc);
                acc = _mm_fmadd_ps(_mm_loadu_ps(a + k + 8), _mm_loadu_ps(b + k + 8), acc);
                acc = _mm_fmadd_ps(_mm_loadu_ps(a + k + 12), _mm_loadu_ps(b + k + 12), acc);
            }
            for (; k < vec; k += 4) acc = _mm_fmadd_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k), acc);
            float single = 0.0f;
            for (; k < K; ++k) single = std::fma(a[k], b[k], single);
            alignas(16) float lane[4];
            _mm_store_ps(lane, acc);
            float& c = C[static_cast<int64_t>(m) * N + r];
            c = c + (((lane[0] + lane[1]) + (lane[2] + lane[3])) + single);
        }
    }
}

void LstmGruSigmoidAvx2(float* x, unsigned n) {
    const unsigned groups = n & ~3u;
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 one = _mm256_set1_ps(1.0f);
    unsigned i = 0;
    for (; i + 8 <= groups; i += 8) {
        const __m256 s = _mm256_add_ps(FastExp8(_mm256_xor_ps(_mm256_loadu_ps(x + i), sign)), one);
        _mm256_storeu_ps(x + i, RecipRefine8(RecipEstimate8(s), s));
    }
    for (; i < groups; ++i) {
        const float s = FastExp(-x[i]) + 1.0f;
        x[i] = RecipRefine(RecipEstimate(s), s);
    }
    for (; i < n; ++i) x[i] = 1.0f / (std::exp(-x[i]) + 1.0f);
}

}  // namespace brevalto::kernels

#endif
