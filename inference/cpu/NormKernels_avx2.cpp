// Vector forms of the per-channel normalisation kernels: eight channels per
// vector, the channels beyond the last group of eight by the scalar
// operations of the portable form, so every value gets the same bits.
#include "inference/cpu/internal/NormKernels.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cmath>

namespace brevalto::kernels {

namespace {

// max(0, v) with zero first: -0 and NaN pass through as in the scalar form.
inline __m256 Relu(__m256 v) { return _mm256_max_ps(_mm256_setzero_ps(), v); }

}  // namespace

void ChannelSumsAvx2(const float* x, int64_t pixels, int32_t c, float* a, float* b) {
    // Up to 32 channels stay in registers over all pixels; wider pixels
    // accumulate in the arrays, read once per pixel.
    if (c % 8 == 0 && c <= 32) {
        __m256 s[4], q[4];
        const int32_t blocks = c / 8;
        for (int32_t j = 0; j < blocks; ++j) {
            s[j] = _mm256_loadu_ps(a + 8 * j);
            q[j] = _mm256_loadu_ps(b + 8 * j);
        }
        for (int64_t p = 0; p < pixels; ++p) {
            for (int32_t j = 0; j < blocks; ++j) {
                const __m256 v = _mm256_loadu_ps(x + p * c + 8 * j);
                s[j] = _mm256_add_ps(s[j], v);
                q[j] = _mm256_fmadd_ps(v, v, q[j]);
            }
        }
        for (int32_t j = 0; j < blocks; ++j) {
            _mm256_storeu_ps(a + 8 * j, s[j]);
            _mm256_storeu_ps(b + 8 * j, q[j]);
        }
        return;
    }
    for (int64_t p = 0; p < pixels; ++p) {
        const float* row = x + p * c;
        int32_t k = 0;
        for (; k + 8 <= c; k += 8) {
            const __m256 v = _mm256_loadu_ps(row + k);
            _mm256_storeu_ps(a + k, _mm256_add_ps(_mm256_loadu_ps(a + k), v));
            _mm256_storeu_ps(b + k, _mm256_fmadd_ps(v, v, _mm256_loadu_ps(b + k)));
        }
        for (; k < c; ++k) {
            a[k] = a[k] + row[k];
            b[k] = std::fma(row[k], row[k], b[k]);
        }
    }
}

void ChannelAffineAvx2(const float* x, float* y, int64_t pixels, int32_t c, const float* scale, const float* shift,
                       bool relu) {
    for (int64_t p = 0; p < pixels; ++p) {
        const float* xp = x + p * c;
        float* yp = y + p * c;
        int32_t k = 0;
        for (; k + 8 <= c; k += 8) {
            __m256 v = _mm256_fmadd_ps(_mm256_loadu_ps(scale + k), _mm256_loadu_ps(xp + k), _mm256_loadu_ps(shift + k));
            if (relu) v = Relu(v);
            _mm256_storeu_ps(yp + k, v);
        }
        for (; k < c; ++k) {
            float v = std::fma(scale[k], xp[k], shift[k]);
            if (relu && v < 0.0f) v = 0.0f;
            yp[k] = v;
        }
    }
}

void ChannelCentreAvx2(const float* x, float* y, int64_t pixels, int32_t c, const float* mean, const float* inv,
                       bool relu) {
    for (int64_t p = 0; p < pixels; ++p) {
        const float* xp = x + p * c;
        float* yp = y + p * c;
        int32_t k = 0;
        for (; k + 8 <= c; k += 8) {
            __m256 v = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(xp + k), _mm256_loadu_ps(mean + k)),
                                     _mm256_loadu_ps(inv + k));
            if (relu) v = Relu(v);
            _mm256_storeu_ps(yp + k, v);
        }
        for (; k < c; ++k) {
            float v = (xp[k] - mean[k]) * inv[k];
            if (relu && v < 0.0f) v = 0.0f;
            yp[k] = v;
        }
    }
}

}  // namespace brevalto::kernels

#endif
