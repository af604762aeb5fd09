// AVX2+FMA forms of the depthwise float kernels: the same fma chain per
// output as the portable forms, several channels at once.
#include "inference/cpu/conv/internal/DepthwiseFloatForms.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cstdint>

namespace brevalto::kernels {

void Depthwise3x3Interior8Avx2(const float* in, float* out, const float* w, const float* bias, int y0, int y1,
                               int x_end, int in_w, int out_w, int C, int sh, int sw, int relu) {
    const __m256 zero = _mm256_setzero_ps();
    const int64_t row = int64_t{in_w} * C;
    for (int y = y0; y < y1; ++y)
        for (int c = 0; c < C; c += 8) {
            // The block's nine weight vectors and bias stay in registers for the row.
            __m256 wv[9];
            for (int k = 0; k < 9; ++k) wv[k] = _mm256_loadu_ps(w + k * C + c);
            const __m256 b = _mm256_loadu_ps(bias + c);
            const float* top = in + (int64_t{y} * sh - 1) * row + c;
            float* o = out + int64_t{y} * out_w * C + c;
            for (int x = 1; x < x_end; ++x) {
                const float* p = top + (int64_t{x} * sw - 1) * C;
                __m256 acc = b;
                for (int ky = 0; ky < 3; ++ky) {
                    const float* r = p + ky * row;
                    acc = _mm256_fmadd_ps(_mm256_loadu_ps(r), wv[ky * 3], acc);
                    acc = _mm256_fmadd_ps(_mm256_loadu_ps(r + C), wv[ky * 3 + 1], acc);
                    acc = _mm256_fmadd_ps(_mm256_loadu_ps(r + 2 * C), wv[ky * 3 + 2], acc);
                }
                if (relu) acc = _mm256_max_ps(zero, acc);
                _mm256_storeu_ps(o + int64_t{x} * C, acc);
            }
        }
}

void Depthwise3x3Interior4Avx2(const float* in, float* out, const float* w, const float* bias, int y0, int y1,
                               int x_end, int in_w, int out_w, int C, int sh, int sw, int relu) {
    const __m128 zero = _mm_setzero_ps();
    const int64_t row = int64_t{in_w} * C;
    for (int y = y0; y < y1; ++y)
        for (int c = 0; c < C; c += 4) {
            __m128 wv[9];
            for (int k = 0; k < 9; ++k) wv[k] = _mm_loadu_ps(w + k * C + c);
            const __m128 b = _mm_loadu_ps(bias + c);
            const float* top = in + (int64_t{y} * sh - 1) * row + c;
            float* o = out + int64_t{y} * out_w * C + c;
            for (int x = 1; x < x_end; ++x) {
                const float* p = top + (int64_t{x} * sw - 1) * C;
                __m128 acc = b;
                for (int ky = 0; ky < 3; ++ky) {
                    const float* r = p + ky * row;
                    acc = _mm_fmadd_ps(_mm_loadu_ps(r), wv[ky * 3], acc);
                    acc = _mm_fmadd_ps(_mm_loadu_ps(r + C), wv[ky * 3 + 1], acc);
                    acc = _mm_fmadd_ps(_mm_loadu_ps(r + 2 * C), wv[ky * 3 + 2], acc);
                }
                if (relu) acc = _mm_max_ps(zero, acc);
                _mm_storeu_ps(o + int64_t{x} * C, acc);
            }
        }
}

void DepthwiseGenericAvx2(const float* in, float* out, const float* w, const float* bias, int out_h, int out_w,
                          int in_h, int in_w, int C, int pt, int pl, int kh, int kw, int sh, int sw, int dh, int dw,
                          int relu) {
    const int body = C / 8 * 8;
    const __m256 zero = _mm256_setzero_ps();
    for (int y = 0; y < out_h; ++y)
        for (int x = 0; x < out_w; ++x) {
            float* o = out + (int64_t{y} * out_w + x) * C;
            for (int c = 0; c < body; c += 8) {
                __m256 acc = _mm256_setzero_ps();
                for (int ky = 0; ky < kh; ++ky) {
                    const int iy = y * sh - pt + ky * dh;
                    if (iy < 0 || iy >= in_h) continue;
                    for (int kx = 0; kx < kw; ++kx) {
                        const int ix = x * sw - pl + kx * dw;
                        if (ix < 0 || ix >= in_w) continue;
                        acc = _mm256_fmadd_ps(_mm256_loadu_ps(in + (int64_t{iy} * in_w + ix) * C + c),
                                              _mm256_loadu_ps(w + (ky * kw + kx) * C + c), acc);
                    }
                }
                acc = _mm256_add_ps(acc, _mm256_loadu_ps(bias + c));
                if (relu) acc = _mm256_max_ps(zero, acc);
                _mm256_storeu_ps(o + c, acc);
            }
            if (body < C)
                DepthwiseGenericScalar(in, o, w, bias, y, x, in_h, in_w, C, body, pt, pl, kh, kw, sh, sw, dh, dw,
                                       relu);
        }
}

}  // namespace brevalto::kernels

#endif
