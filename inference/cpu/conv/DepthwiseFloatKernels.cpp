#include "inference/cpu/conv/DepthwiseFloatKernels.h"

#include <cstdint>

#include "inference/core/CpuFeatures.h"
#include "inference/core/ParallelFor.h"
#include "inference/cpu/conv/internal/DepthwiseFloatForms.h"

namespace brevalto {

namespace kernels {

namespace {

// One interior pixel of the 3x3 window, all channels, scalar: the same
// chain per channel as the vector forms.
inline void Interior3x3Pixel(const float* in, float* o, const float* w, const float* bias, int iy, int ix, int in_w,
                             int C, int relu) {
    for (int c = 0; c < C; ++c) {
        float acc = bias[c];
        for (int ky = 0; ky < 3; ++ky) {
            const float* row = in + (static_cast<int64_t>(iy + ky) * in_w + ix) * C + c;
            for (int kx = 0; kx < 3; ++kx) acc = std::fma(row[kx * C], w[(ky * 3 + kx) * C + c], acc);
        }
        o[c] = relu ? DepthwiseRelu(acc) : acc;
    }
}

void InteriorPortable(const float* in, float* out, const float* w, const float* bias, int y0, int y1, int x_end,
                      int in_w, int out_w, int C, int sh, int sw, int relu) {
    for (int y = y0; y < y1; ++y)
        for (int x = 1; x < x_end; ++x)
            Interior3x3Pixel(in, out + (static_cast<int64_t>(y) * out_w + x) * C, w, bias, y * sh - 1, x * sw - 1,
                             in_w, C, relu);
}

}  // namespace

void Depthwise3x3Interior8Portable(const float* in, float* out, const float* w, const float* bias, int y0, int y1,
                                   int x_end, int in_w, int out_w, int C, int sh, int sw, int relu) {
    InteriorPortable(in, out, w, bias, y0, y1, x_end, in_w, out_w, C, sh, sw, relu);
}
void Depthwise3x3Interior4Portable(const float* in, float* out, const float* w, const float* bias, int y0, int y1,
                                   int x_end, int in_w, int out_w, int C, int sh, int sw, int relu) {
    InteriorPortable(in, out, w, bias, y0, y1, x_end, in_w, out_w, C, sh, sw, relu);
}

namespace {

// A border pixel of the 3x3 window: the taps inside the input, from the bias
// in tap order, as in the interior.
void Border3x3Pixel(const float* in, float* out, const float* w, const float* bias, int y, int x, int out_w,
                    int in_h, int in_w, int C, int sh, int sw, int relu) {
    float* o = out + (static_cast<int64_t>(y) * out_w + x) * C;
    for (int c = 0; c < C; ++c) {
        float acc = bias[c];
        for (int ky = 0; ky < 3; ++ky) {
            const int iy = y * sh - 1 + ky;
            if (iy < 0 || iy >= in_h) continue;
            for (int kx = 0; kx < 3; ++kx) {
                const int ix = x * sw - 1 + kx;
                if (ix < 0 || ix >= in_w) continue;
                acc = std::fma(in[(static_cast<int64_t>(iy) * in_w + ix) * C + c], w[(ky * 3 + kx) * C + c], acc);
            }
        }
        o[c] = relu ? DepthwiseRelu(acc) : acc;
    }
}

}  // namespace

void Depthwise3x3Border8Portable(const float* in, float* out, const float* w, const float* bias, int y, int x,
                                 int out_w, int in_h, int in_w, int C, int sh, int sw, int relu) {
    Border3x3Pixel(in, out, w, bias, y, x, out_w, in_h, in_w, C, sh, sw, relu);
}
void Depthwise3x3Border4Portable(const float* in, float* out, const float* w, const float* bias, int y, int x,
                                 int out_w, int in_h, int in_w, int C, int sh, int sw, int relu) {
    Border3x3Pixel(in, out, w, bias, y, x, out_w, in_h, in_w, C, sh, sw, relu);
}

void DepthwiseRowsPortable(const DepthwiseGeometry& g, const float* in, float* out, const float* w,
                           const float* bias, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < g.out_w; ++x)
            DepthwiseGenericScalar(in, out + (static_cast<int64_t>(y) * g.out_w + x) * g.C, w, bias, y, x, g.in_h,
                                   g.in_w, g.C, 0, g.pt, g.pl, g.kh, g.kw, g.sh, g.sw, g.dh, g.dw, g.relu);
}

#if !defined(CALV_X86_KERNELS)
void Depthwise3x3Interior8Avx2(const float* in, float* out, const float* w, const float* bias, int y0, int y1,
                               int x_end, int in_w, int out_w, int C, int sh, int sw, int relu) {
    InteriorPortable(in, out, w, bias, y0, y1, x_end, in_w, out_w, C, sh, sw, relu);
}
void Depthwise3x3Interior4Avx2(const float* in, float* out, const float* w, const float* bias, int y0, int y1,
                               int x_end, int in_w, int out_w, int C, int sh, int sw, int relu) {
    InteriorPortable(in, out, w, bias, y0, y1, x_end, in_w, out_w, C, sh, sw, relu);
}
void Depthwise3x3Border8Avx2(const float* in, float* out, const float* w, const float* bias, int y, int x, int out_w,
                             int in_h, int in_w, int C, int sh, int sw, int relu) {
    Depthwise3x3Border8Portable(in, out, w, bias, y, x, out_w, in_h, in_w, C, sh, sw, relu);
}
void Depthwise3x3Border4Avx2(const float* in, float* out, const float* w, const float* bias, int y, int x, int out_w,
                             int in_h, int in_w, int C, int sh, int sw, int relu) {
    Depthwise3x3Border4Portable(in, out, w, bias, y, x, out_w, in_h, in_w, C, sh, sw, relu);
}
void DepthwiseRowsAvx2(const DepthwiseGeometry& g, const float* in, float* out, const float* w, const float* bias,
                       int y0, int y1) {
    DepthwiseRowsPortable(g, in, out, w, bias, y0, y1);
}
#endif

}  // namespace kernels

namespace {

using InteriorFn = void (*)(const float*, float*, const float*, const float*, int, int, int, int, int, int, int, int,
                            int);
using BorderFn = void (*)(const float*, float*, const float*, const float*, int, int, int, int, int, int, int, int,
                          int);
using RowsFn = void (*)(const kernels::DepthwiseGeometry&, const float*, float*, const float*, const float*, int,
                        int);

#if defined(CALV_X86_KERNELS)
#define CALV_FAST(fn) (CpuHasAvx2Fma() ? &fn : nullptr)
#else
#define CALV_FAST(fn) nullptr
#endif
const InteriorFn kInterior8Fast = CALV_FAST(kernels::Depthwise3x3Interior8Avx2);
const InteriorFn kInterior4Fast = CALV_FAST(kernels::Depthwise3x3Interior4Avx2);
const BorderFn kBorder8Fast = CALV_FAST(kernels::Depthwise3x3Border8Avx2);
const BorderFn kBorder4Fast = CALV_FAST(kernels::Depthwise3x3Border4Avx2);
const RowsFn kRowsFast = CALV_FAST(kernels::DepthwiseRowsAvx2);
#undef CALV_FAST

class InteriorRows : public ThreadLoopBody {
public:
    InteriorRows(InteriorFn fn, const float* in, float* out, const float* w, const float* bias, int x_end, int in_w,
                 int out_w, int C, int sh, int sw, int relu)
        : fn_(fn), in_(in), out_(out), w_(w), bias_(bias), x_end_(x_end), in_w_(in_w), out_w_(out_w), C_(C),
          sh_(sh), sw_(sw), relu_(relu) {}
    void operator()(const Range& r) const override {
        fn_(in_, out_, w_, bias_, r.start, r.end, x_end_, in_w_, out_w_, C_, sh_, sw_, relu_);
    }

private:
    InteriorFn fn_;
    const float* in_;
    float* out_;
    const float* w_;
    const float* bias_;
    int x_end_, in_w_, out_w_, C_, sh_, sw_, relu_;
};

class RowsBody : public ThreadLoopBody {
public:
    RowsBody(RowsFn fn, const kernels::DepthwiseGeometry& g, const float* in, float* out, const float* w,
             const float* bias)
        : fn_(fn), g_(g), in_(in), out_(out), w_(w), bias_(bias) {}
    void operator()(const Range& r) const override { fn_(g_, in_, out_, w_, bias_, r.start, r.end); }

private:
    RowsFn fn_;
    kernels::DepthwiseGeometry g_;
    const float* in_;
    float* out_;
    const float* w_;
    const float* bias_;
};

// The interior (threaded or not), then the border lines on this thread.
void Run3x3(InteriorFn interior, BorderFn border_pixel, bool threaded, const float* in, float* out, const float* w, const float* bias,
            int out_h, int out_w, int in_h, int in_w, int C, int sh, int sw, int relu, const Net* net) {
    if (out_h < 1 || out_w < 1 || C < 1) return;
    const int y_end = Depthwise3x3InteriorEnd(out_h, in_h, sh);
    const int x_end = Depthwise3x3InteriorEnd(out_w, in_w, sw);
    if (y_end > 1) {
        const InteriorRows body(interior, in, out, w, bias, x_end, in_w, out_w, C, sh, sw, relu);
        if (threaded)
            ParallelForWork(net, body, Range(1, y_end), 9.0 * (y_end - 1) * out_w * C);
        else
            body(Range(1, y_end));
    }
    const auto border = [&](int y, int x) { border_pixel(in, out, w, bias, y, x, out_w, in_h, in_w, C, sh, sw, relu); };
    for (int x = 0; x < out_w; ++x) border(0, x);
    for (int y = 1; y < y_end; ++y) {
        border(y, 0);
        for (int x = x_end > 1 ? x_end : 1; x < out_w; ++x) border(y, x);
    }
    for (int y = y_end > 1 ? y_end : 1; y < out_h; ++y)
        for (int x = 0; x < out_w; ++x) border(y, x);
}

}  // namespace

void forward_float_neon_8x_pad_64bit(int, const float* input, float* output, const float* weights, const float* bias,
                                     int out_h, int out_w, int in_h, int in_w, int channels, int, int, int, int,
                                     int stride_h, int stride_w, int, int, int relu, const Net* net) {
    Run3x3(pickKernel(kInterior8Fast, &kernels::Depthwise3x3Interior8Portable),
           pickKernel(kBorder8Fast, &kernels::Depthwise3x3Border8Portable), true, input, output, weights, bias,
           out_h, out_w, in_h, in_w, channels, stride_h, stride_w, relu, net);
}

void forward_float_neon_4x_pad(int, const float* input, float* output, const float* weights, const float* bias,
                               int out_h, int out_w, int in_h, int in_w, int channels, int, int, int, int,
                               int stride_h, int stride_w, int, int, int relu, const Net*) {
    Run3x3(pickKernel(kInterior4Fast, &kernels::Depthwise3x3Interior4Portable),
           pickKernel(kBorder4Fast, &kernels::Depthwise3x3Border4Portable), false, input, output, weights, bias,
           out_h, out_w, in_h, in_w, channels, stride_h, stride_w, relu, nullptr);
}

void forward_float(int, const float* input, float* output, const float* weights, const float* bias, int out_h,
                   int out_w, int in_h, int in_w, int channels, int pad_top, int pad_left, int kernel_h, int kernel_w,
                   int stride_h, int stride_w, int dilation_h, int dilation_w, int relu, const Net* net) {
    if (out_h < 1 || out_w < 1 || channels < 1) return;
    const kernels::DepthwiseGeometry g =
        kernels::MakeDepthwiseGeometry(out_h, out_w, in_h, in_w, channels, pad_top, pad_left, kernel_h, kernel_w,
                                       stride_h, stride_w, dilation_h, dilation_w, relu);
    const RowsBody body(pickKernel(kRowsFast, &kernels::DepthwiseRowsPortable), g, input, output, weights, bias);
    ParallelForWork(net, body, Range(0, out_h), static_cast<double>(kernel_h) * kernel_w * out_h * out_w * channels);
}

void forward_float_c(int, const float* input, float* output, const float* weights, const float* bias, int out_h,
                     int out_w, int in_h, int in_w, int channels, int pad_top, int pad_left, int kernel_h,
                     int kernel_w, int stride_h, int stride_w, int dilation_h, int dilation_w, int relu,
                     const Net*) {
    if (out_h < 1 || out_w < 1 || channels < 1) return;
    kernels::DepthwiseRowsPortable(kernels::MakeDepthwiseGeometry(out_h, out_w, in_h, in_w, channels, pad_top,
                                                                  pad_left, kernel_h, kernel_w, stride_h, stride_w,
                                                                  dilation_h, dilation_w, relu),
                                   input, output, weights, bias, 0, out_h);
}

}  // namespace brevalto
