#pragma once
// Portable and AVX2+FMA forms behind the direct float 3x3 kernels.
#include <cmath>
#include <cstdint>

namespace brevalto::kernels {

// Packed weight of output channel o, tap t (3 * ky + kx) and input channel c:
// for each tap and input channel, the output channels side by side.
template <int CIN, int COUT>
static inline float DirectWeight(const float* w, int o, int t, int c) {
    return w[(t * CIN + c) * COUT + o];
}

// One output pixel, every channel, taps outside the input skipped: an fma
// chain over taps then input channels, from the bias (FROM_BIAS) or from zero
// with the bias added last; ReLU keeps NaN and -0.
template <int CIN, int COUT, bool FROM_BIAS>
static inline void DirectPixel(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W,
                               int y, int x) {
    float* o = out + (int64_t{y} * W + x) * COUT;
    for (int n = 0; n < COUT; ++n) {
        float acc = FROM_BIAS ? bias[n] : 0.0f;
        for (int ky = 0; ky < 3; ++ky) {
            const int iy = y + ky - 1;
            if (iy < 0 || iy >= H) continue;
            for (int kx = 0; kx < 3; ++kx) {
                const int ix = x + kx - 1;
                if (ix < 0 || ix >= W) continue;
                const float* p = in + (int64_t{iy} * W + ix) * CIN;
                for (int c = 0; c < CIN; ++c) acc = std::fma(p[c], DirectWeight<CIN, COUT>(w, n, ky * 3 + kx, c), acc);
            }
        }
        if (!FROM_BIAS) acc += bias[n];
        o[n] = relu && acc < 0.0f ? 0.0f : acc;
    }
}

// Rows [y0, y1), columns [x0, x1) of one kernel.
#define CALV_DIRECT_FLOAT_KERNELS(X) \
    X(DirectK1N1)                    \
    X(DirectK1N12)                   \
    X(DirectK4N4)                    \
    X(DirectK8N4)

#define CALV_DECLARE_DIRECT_FORMS(name)                                                                            \
    void name##Portable(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W,   \
                        int y0, int y1, int x0, int x1);                                                           \
    void name##Avx2(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W, int y0, \
                    int y1, int x0, int x1);
CALV_DIRECT_FLOAT_KERNELS(CALV_DECLARE_DIRECT_FORMS)
#undef CALV_DECLARE_DIRECT_FORMS

}  // namespace brevalto::kernels
