#pragma once
// Portable and AVX2+FMA forms behind the depthwise float kernels.
#include <cmath>

namespace brevalto::kernels {

inline float DepthwiseRelu(float v) { return v < 0.0f ? 0.0f : v; }

// Interior pixels of a 3x3 window with padding 1: output rows [y0, y1),
// columns [1, x_end), all nine taps inside, accumulators from the bias, in
// channel blocks of B (8 or 4; channels a multiple of B).  Border: one pixel
// (y, x), the taps inside the input, the same chain.
#define CALV_DECLARE_DW_INTERIOR(suffix)                                                                          \
    void Depthwise3x3Interior8##suffix(const float* in, float* out, const float* w, const float* bias, int y0,    \
                                       int y1, int x_end, int in_w, int out_w, int C, int sh, int sw, int relu);  \
    void Depthwise3x3Interior4##suffix(const float* in, float* out, const float* w, const float* bias, int y0,    \
                                       int y1, int x_end, int in_w, int out_w, int C, int sh, int sw, int relu);  \
    void Depthwise3x3Border8##suffix(const float* in, float* out, const float* w, const float* bias, int y, int x, \
                                     int out_w, int in_h, int in_w, int C, int sh, int sw, int relu);             \
    void Depthwise3x3Border4##suffix(const float* in, float* out, const float* w, const float* bias, int y, int x, \
                                     int out_w, int in_h, int in_w, int C, int sh, int sw, int relu);             \
    void DepthwiseGeneric##suffix(const float* in, float* out, const float* w, const float* bias, int out_h,      \
                                  int out_w, int in_h, int in_w, int C, int pt, int pl, int kh, int kw, int sh,   \
                                  int sw, int dh, int dw, int relu);
CALV_DECLARE_DW_INTERIOR(Portable)
CALV_DECLARE_DW_INTERIOR(Avx2)
#undef CALV_DECLARE_DW_INTERIOR

// The generic sum of one output pixel's channels [c0, C): from zero in tap
// order, bias last.
inline void DepthwiseGenericScalar(const float* in, float* o, const float* w, const float* bias, int y, int x,
                                   int in_h, int in_w, int C, int c0, int pt, int pl, int kh, int kw, int sh, int sw,
                                   int dh, int dw, int relu) {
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
