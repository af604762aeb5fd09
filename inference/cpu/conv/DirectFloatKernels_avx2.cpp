// AVX2+FMA forms of the direct float 3x3 kernels: the same fma chain per
// output as the portable forms.  k1n1 puts eight neighbouring pixels in one
// vector; the others put a pixel's output channels in the lanes.
#include "inference/cpu/conv/internal/DirectFloatForms.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

namespace brevalto::kernels {

namespace {

inline __m256 Relu8(__m256 v) { return _mm256_max_ps(_mm256_setzero_ps(), v); }
inline __m128 Relu4(__m128 v) { return _mm_max_ps(_mm_setzero_ps(), v); }

// Output channels in four lanes: CIN input channels per tap, from zero.
template <int CIN>
void RowsN4(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W, int y0, int y1,
            int x0, int x1) {
    const __m128 b = _mm_loadu_ps(bias);
    const int64_t row = int64_t{W} * CIN;
    for (int y = y0; y < y1; ++y) {
        int x = x0;
        if (x == 0) DirectPixel<CIN, 4, false>(in, out, w, bias, relu, H, W, y, x++);
        const int end = x1 == W ? W - 1 : x1;
        // Eight pixels at once: eight independent chains share each weight vector.
        for (; x + 8 <= end; x += 8) {
            const float* p = in + (int64_t{y} - 1) * row + (int64_t{x} - 1) * CIN;
            __m128 acc[8];
            for (__m128& a : acc) a = _mm_setzero_ps();
            for (int ky = 0; ky < 3; ++ky)
                for (int kx = 0; kx < 3; ++kx) {
                    const float* q = p + ky * row + kx * CIN;
                    const float* wt = w + (ky * 3 + kx) * CIN * 4;
                    for (int c = 0; c < CIN; ++c) {
                        const __m128 wv = _mm_loadu_ps(wt + c * 4);
#pragma GCC unroll 8
                        for (int i = 0; i < 8; ++i)
                            acc[i] = _mm_fmadd_ps(_mm_broadcast_ss(q + i * CIN + c), wv, acc[i]);
                    }
                }
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) {
                __m128 v = _mm_add_ps(acc[i], b);
                if (relu) v = Relu4(v);
                _mm_storeu_ps(out + (int64_t{y} * W + x + i) * 4, v);
            }
        }
        for (; x < end; ++x) {
            const float* p = in + (int64_t{y} - 1) * row + (int64_t{x} - 1) * CIN;
            __m128 acc = _mm_setzero_ps();
            for (int ky = 0; ky < 3; ++ky)
                for (int kx = 0; kx < 3; ++kx) {
                    const float* q = p + ky * row + kx * CIN;
                    const float* wt = w + (ky * 3 + kx) * CIN * 4;
                    for (int c = 0; c < CIN; ++c) acc = _mm_fmadd_ps(_mm_broadcast_ss(q + c), _mm_loadu_ps(wt + c * 4), acc);
                }
            acc = _mm_add_ps(acc, b);
            if (relu) acc = Relu4(acc);
            _mm_storeu_ps(out + (int64_t{y} * W + x) * 4, acc);
        }
        for (; x < x1; ++x) DirectPixel<CIN, 4, false>(in, out, w, bias, relu, H, W, y, x);
    }
}

}  // namespace

void DirectK1N1Avx2(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W, int y0,
                    int y1, int x0, int x1) {
    __m256 wv[9];
    for (int t = 0; t < 9; ++t) wv[t] = _mm256_set1_ps(w[t]);
    const __m256 b = _mm256_set1_ps(bias[0]);
    for (int y = y0; y < y1; ++y) {
        int x = x0;
        if (x == 0) DirectPixel<1, 1, false>(in, out, w, bias, relu, H, W, y, x++);
        const int end = x1 == W ? W - 1 : x1;
        // Eight neighbouring pixels per vector, all taps inside.
        for (; x + 8 <= end; x += 8) {
            __m256 acc = _mm256_setzero_ps();
            for (int ky = 0; ky < 3; ++ky) {
                const float* r = in + (int64_t{y} + ky - 1) * W + x - 1;
                acc = _mm256_fmadd_ps(_mm256_loadu_ps(r), wv[ky * 3], acc);
                acc = _mm256_fmadd_ps(_mm256_loadu_ps(r + 1), wv[ky * 3 + 1], acc);
                acc = _mm256_fmadd_ps(_mm256_loadu_ps(r + 2), wv[ky * 3 + 2], acc);
            }
            acc = _mm256_add_ps(acc, b);
            if (relu) acc = Relu8(acc);
            _mm256_storeu_ps(out + int64_t{y} * W + x, acc);
        }
        for (; x < x1; ++x) DirectPixel<1, 1, false>(in, out, w, bias, relu, H, W, y, x);
    }
}

void DirectK1N12Avx2(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W, int y0,
                     int y1, int x0, int x1) {
    const __m256 b0 = _mm256_loadu_ps(bias);
    const __m128 b1 = _mm_loadu_ps(bias + 8);
    for (int y = y0; y < y1; ++y) {
        int x = x0;
        if (x == 0) DirectPixel<1, 12, true>(in, out, w, bias, relu, H, W, y, x++);
        const int end = x1 == W ? W - 1 : x1;
        for (; x < end; ++x) {
            __m256 acc0 = b0;
            __m128 acc1 = b1;
            for (int ky = 0; ky < 3; ++ky) {
                const float* r = in + (int64_t{y} + ky - 1) * W + x - 1;
                for (int kx = 0; kx < 3; ++kx) {
                    const float* wt = w + (ky * 3 + kx) * 12;
                    acc0 = _mm256_fmadd_ps(_mm256_broadcast_ss(r + kx), _mm256_loadu_ps(wt), acc0);
                    acc1 = _mm_fmadd_ps(_mm_broadcast_ss(r + kx), _mm_loadu_ps(wt + 8), acc1);
                }
            }
            if (relu) {
                acc0 = Relu8(acc0);
                acc1 = Relu4(acc1);
            }
            float* o = out + (int64_t{y} * W + x) * 12;
            _mm256_storeu_ps(o, acc0);
            _mm_storeu_ps(o + 8, acc1);
        }
        for (; x < x1; ++x) DirectPixel<1, 12, true>(in, out, w, bias, relu, H, W, y, x);
    }
}

void DirectK4N4Avx2(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W, int y0,
                    int y1, int x0, int x1) {
    RowsN4<4>(in, out, w, bias, relu, H, W, y0, y1, x0, x1);
}

void DirectK8N4Avx2(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W, int y0,
                    int y1, int x0, int x1) {
    RowsN4<8>(in, out, w, bias, relu, H, W, y0, y1, x0, x1);
}

}  // namespace brevalto::kernels

#endif
