// AVX2+FMA forms of the depthwise float kernels: the same fma chain per
// output as the portable forms, several channels at once.
#include "inference/cpu/conv/internal/DepthwiseFloatForms.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cstdint>

namespace brevalto::kernels {

namespace {

// One vector width of channels: 8 (AVX) or 4 (SSE) lanes.
struct Lanes8 {
    using V = __m256;
    static constexpr int kN = 8;
    static V Load(const float* p) { return _mm256_loadu_ps(p); }
    static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
    static V Fma(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
    static V Relu(V v) { return _mm256_max_ps(_mm256_setzero_ps(), v); }
};
struct Lanes4 {
    using V = __m128;
    static constexpr int kN = 4;
    static V Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
    static V Fma(V a, V b, V c) { return _mm_fmadd_ps(a, b, c); }
    // max(0, x) answers x for NaN and -0 for -0, as the portable clamp.
    static V Relu(V v) { return _mm_max_ps(_mm_setzero_ps(), v); }
};

template <class L>
void Interior(const float* in, float* out, const float* w, const float* bias, int y0, int y1, int x_end, int in_w,
              int out_w, int C, int sh, int sw, int relu) {
    using V = typename L::V;
    const int64_t row = int64_t{in_w} * C;
    const int64_t step = int64_t{sw} * C;
    for (int y = y0; y < y1; ++y)
        for (int c = 0; c < C; c += L::kN) {
            // The block's nine weight vectors and bias stay in registers for the row.
            V wv[9];
            for (int k = 0; k < 9; ++k) wv[k] = L::Load(w + k * C + c);
            const V b = L::Load(bias + c);
            const float* top = in + (int64_t{y} * sh - 1) * row + c;
            float* o = out + int64_t{y} * out_w * C + c;
            int x = 1;
            // Four pixels at once: four independent chains of nine taps.
            for (; x + 4 <= x_end; x += 4) {
                const float* p = top + (int64_t{x} * sw - 1) * C;
                V a0 = b, a1 = b, a2 = b, a3 = b;
                for (int ky = 0; ky < 3; ++ky) {
                    const float* r = p + ky * row;
                    for (int kx = 0; kx < 3; ++kx) {
                        const V wk = wv[ky * 3 + kx];
                        const float* q = r + kx * C;
                        a0 = L::Fma(L::Load(q), wk, a0);
                        a1 = L::Fma(L::Load(q + step), wk, a1);
                        a2 = L::Fma(L::Load(q + 2 * step), wk, a2);
                        a3 = L::Fma(L::Load(q + 3 * step), wk, a3);
                    }
                }
                if (relu) {
                    a0 = L::Relu(a0);
                    a1 = L::Relu(a1);
                    a2 = L::Relu(a2);
                    a3 = L::Relu(a3);
                }
                float* d = o + int64_t{x} * C;
                L::Store(d, a0);
                L::Store(d + C, a1);
                L::Store(d + 2 * C, a2);
                L::Store(d + 3 * C, a3);
            }
            for (; x < x_end; ++x) {
                const float* p = top + (int64_t{x} * sw - 1) * C;
                V acc = b;
                for (int ky = 0; ky < 3; ++ky)
                    for (int kx = 0; kx < 3; ++kx) acc = L::Fma(L::Load(p + ky * row + kx * C), wv[ky * 3 + kx], acc);
                if (relu) acc = L::Relu(acc);
                L::Store(o + int64_t{x} * C, acc);
            }
        }
}

template <class L>
void Border(const float* in, float* out, const float* w, const float* bias, int y, int x, int out_w, int in_h,
            int in_w, int C, int sh, int sw, int relu) {
    using V = typename L::V;
    float* o = out + (int64_t{y} * out_w + x) * C;
    for (int c = 0; c < C; c += L::kN) {
        V acc = L::Load(bias + c);
        for (int ky = 0; ky < 3; ++ky) {
            const int iy = y * sh - 1 + ky;
            if (iy < 0 || iy >= in_h) continue;
            for (int kx = 0; kx < 3; ++kx) {
                const int ix = x * sw - 1 + kx;
                if (ix < 0 || ix >= in_w) continue;
                acc = L::Fma(L::Load(in + (int64_t{iy} * in_w + ix) * C + c), L::Load(w + (ky * 3 + kx) * C + c), acc);
            }
        }
        if (relu) acc = L::Relu(acc);
        L::Store(o + c, acc);
    }
}

}  // namespace

void Depthwise3x3Interior8Avx2(const float* in, float* out, const float* w, const float* bias, int y0, int y1,
                               int x_end, int in_w, int out_w, int C, int sh, int sw, int relu) {
    Interior<Lanes8>(in, out, w, bias, y0, y1, x_end, in_w, out_w, C, sh, sw, relu);
}
void Depthwise3x3Interior4Avx2(const float* in, float* out, const float* w, const float* bias, int y0, int y1,
                               int x_end, int in_w, int out_w, int C, int sh, int sw, int relu) {
    Interior<Lanes4>(in, out, w, bias, y0, y1, x_end, in_w, out_w, C, sh, sw, relu);
}
void Depthwise3x3Border8Avx2(const float* in, float* out, const float* w, const float* bias, int y, int x, int out_w,
                             int in_h, int in_w, int C, int sh, int sw, int relu) {
    Border<Lanes8>(in, out, w, bias, y, x, out_w, in_h, in_w, C, sh, sw, relu);
}
void Depthwise3x3Border4Avx2(const float* in, float* out, const float* w, const float* bias, int y, int x, int out_w,
                             int in_h, int in_w, int C, int sh, int sw, int relu) {
    Border<Lanes4>(in, out, w, bias, y, x, out_w, in_h, in_w, C, sh, sw, relu);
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
