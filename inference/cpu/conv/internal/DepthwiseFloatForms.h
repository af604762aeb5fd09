#pragma once
// Portable and AVX2+FMA forms behind the depthwise float kernels.
#include <cmath>

namespace brevalto::kernels {

inline float DepthwiseRelu(float v) { return v < 0.0f ? 0.0f : v; }

// Any window, stride, padding and dilation, placed by pad_top and pad_left.
// The interior (every tap inside the input) spans output rows [y_lo, y_hi)
// and columns [x_lo, x_hi); positions outside it test each tap.
struct DepthwiseGeometry {
    int out_h, out_w, in_h, in_w, C, pt, pl, kh, kw, sh, sw, dh, dw, relu;
    int y_lo, y_hi, x_lo, x_hi;
};

// [lo, hi): the outputs of one axis whose window of k taps (spacing d,
// stride s, leading padding p) lies inside an input of n, clamped to [0, out).
inline void DepthwiseInteriorSpan(int out, int n, int k, int s, int p, int d, int& lo, int& hi) {
    lo = (p + s - 1) / s;
    const int last = n - 1 - (k - 1) * d + p;  // the largest x * s that still fits
    hi = last < 0 ? 0 : last / s + 1;
    if (lo > out) lo = out;
    if (hi > out) hi = out;
    if (hi < lo) hi = lo;
}

inline DepthwiseGeometry MakeDepthwiseGeometry(int out_h, int out_w, int in_h, int in_w, int C, int pt, int pl,
                                               int kh, int kw, int sh, int sw, int dh, int dw, int relu) {
    DepthwiseGeometry g{out_h, out_w, in_h, in_w, C, pt, pl, kh, kw, sh, sw, dh, dw, relu, 0, 0, 0, 0};
    DepthwiseInteriorSpan(out_h, in_h, kh, sh, pt, dh, g.y_lo, g.y_hi);
    DepthwiseInteriorSpan(out_w, in_w, kw, sw, pl, dw, g.x_lo, g.x_hi);
    return g;
}

// Interior pixels of a 3x3 window with padding 1: output rows [y0, y1),
// columns [1, x_end), all nine taps inside, accumulators from the bias, in
// channel blocks of B (8 or 4; channels a multiple of B).  Border: one pixel
// (y, x), the taps inside the input, the same chain.  Rows: output rows
// [y0, y1) of any geometry, each pixel summed from zero in tap order with the
// bias added last (DepthwiseGenericScalar's chain).
#define CALV_DECLARE_DW_INTERIOR(suffix)                                                                          \
    void Depthwise3x3Interior8##suffix(const float* in, float* out, const float* w, const float* bias, int y0,    \
                                       int y1, int x_end, int in_w, int out_w, int C, int sh, int sw, int relu);  \
    void Depthwise3x3Interior4##suffix(const float* in, float* out, const float* w, const float* bias, int y0,    \
                                       int y1, int x_end, int in_w, int out_w, int C, int sh, int sw, int relu);  \
    void Depthwise3x3Border8##suffix(const float* in, float* out, const float* w, const float* bias, int y, int x, \
                                     int out_w, int in_h, int in_w, int C, int sh, int sw, int relu);             \
    void Depthwise3x3Border4##suffix(const float* in, float* out, const float* w, const float* bias, int y, int x, \
                                     int out_w, int in_h, int in_w, int C, int sh, int sw, int relu);             \
    void DepthwiseRows##suffix(const DepthwiseGeometry& g, const float* in, float* out, const float* w,           \
                               const float* bias, int y0, int y1);
CALV_DECLARE_DW_INTERIOR(Portable)
CALV_DECLARE_DW_INTERIOR(Avx2)
#undef CALV_DECLARE_DW_INTERIOR

// The generic sum of one output pixel's channels [c0, C): from zero in tap
// order, bias last.
static inline void DepthwiseGenericScalar(const float* in, float* o, const float* w, const float* bias, int y,
                                          int x, int in_h, int in_w, int C, int c0, int pt, int pl, int kh, int kw,
                                          int sh, int sw, int dh, int dw, int relu) {
    for (int c = c0; c < C; ++c) o[c] = 0.0f;
    for (int ky = 0; ky < kh; ++ky) {
        const int iy = y * sh - pt + ky * dh;
        if (iy < 0 || iy >= in_h) continue;
        for (int kx = 0; kx < kw; ++kx) {
            const int ix = x * sw - pl + kx * dw;
            if (ix < 0 || ix >= in_w) continue;
            const float* ip = in + (static_cast<long>(iy) * in_w + ix) * C;
            const float* wp = w + (ky * kw + kx) * C;
            for (int c = c0; c < C; ++c) o[c] = std::fma(ip[c], wp[c], o[c]);
        }
    }
    for (int c = c0; c < C; ++c) {
        const float v = o[c] + bias[c];
        o[c] = relu ? DepthwiseRelu(v) : v;
    }
}

}  // namespace brevalto::kernels
