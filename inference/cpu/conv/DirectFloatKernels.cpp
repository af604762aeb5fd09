#include "inference/cpu/conv/DirectFloatKernels.h"

#include "inference/core/CpuFeatures.h"
#include "inference/core/ParallelFor.h"
#include "inference/cpu/conv/internal/DirectFloatForms.h"

namespace brevalto {

namespace kernels {

namespace {

template <int CIN, int COUT, bool FROM_BIAS>
void Rows(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W, int y0, int y1,
          int x0, int x1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) DirectPixel<CIN, COUT, FROM_BIAS>(in, out, w, bias, relu, H, W, y, x);
}

}  // namespace

void DirectK1N1Portable(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W,
                        int y0, int y1, int x0, int x1) {
    Rows<1, 1, false>(in, out, w, bias, relu, H, W, y0, y1, x0, x1);
}
void DirectK1N12Portable(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W,
                         int y0, int y1, int x0, int x1) {
    Rows<1, 12, true>(in, out, w, bias, relu, H, W, y0, y1, x0, x1);
}
void DirectK4N4Portable(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W,
                        int y0, int y1, int x0, int x1) {
    Rows<4, 4, false>(in, out, w, bias, relu, H, W, y0, y1, x0, x1);
}
void DirectK8N4Portable(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W,
                        int y0, int y1, int x0, int x1) {
    Rows<8, 4, false>(in, out, w, bias, relu, H, W, y0, y1, x0, x1);
}

#if !defined(CALV_X86_KERNELS)
#define CALV_NO_VECTOR(name)                                                                                     \
    void name##Avx2(const float* in, float* out, const float* w, const float* bias, int relu, int H, int W,     \
                    int y0, int y1, int x0, int x1) {                                                            \
        name##Portable(in, out, w, bias, relu, H, W, y0, y1, x0, x1);                                            \
    }
CALV_DIRECT_FLOAT_KERNELS(CALV_NO_VECTOR)
#undef CALV_NO_VECTOR
#endif

}  // namespace kernels

namespace {

using RowsFn = void (*)(const float*, float*, const float*, const float*, int, int, int, int, int, int, int);

#if defined(CALV_X86_KERNELS)
#define CALV_FAST(fn) (CpuHasAvx2Fma() ? &fn : nullptr)
#else
#define CALV_FAST(fn) nullptr
#endif
const RowsFn kK1N1Fast = CALV_FAST(kernels::DirectK1N1Avx2);
const RowsFn kK1N12Fast = CALV_FAST(kernels::DirectK1N12Avx2);
const RowsFn kK4N4Fast = CALV_FAST(kernels::DirectK4N4Avx2);
const RowsFn kK8N4Fast = CALV_FAST(kernels::DirectK8N4Avx2);
#undef CALV_FAST

class RowBody : public ThreadLoopBody {
public:
    RowBody(RowsFn fn, const float* in, float* out, const float* w, const float* bias, int relu, int H, int W, int x0,
            int x1)
        : fn_(fn), in_(in), out_(out), w_(w), bias_(bias), relu_(relu), H_(H), W_(W), x0_(x0), x1_(x1) {}
    void operator()(const Range& r) const override { fn_(in_, out_, w_, bias_, relu_, H_, W_, r.start, r.end, x0_, x1_); }

private:
    RowsFn fn_;
    const float* in_;
    float* out_;
    const float* w_;
    const float* bias_;
    int relu_, H_, W_, x0_, x1_;
};

// Rows 1..H-2 through ParallelForWork (whole rows when the body handles its own
// edge columns), then the border with the scalar pixel of the same chain.
template <int CIN, int COUT, bool FROM_BIAS>
void Run(RowsFn rows, bool body_has_columns, const float* in, float* out, const float* w, const float* bias, int relu,
         int H, int W, const Net* net) {
    if (H < 1 || W < 1) return;
    const auto pixel = [&](int y, int x) {
        kernels::DirectPixel<CIN, COUT, FROM_BIAS>(in, out, w, bias, relu, H, W, y, x);
    };
    if (H < 2 || W < 2) {
        // Too small for a border of known taps: every pixel by the formula.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) pixel(y, x);
        return;
    }
    const int x0 = body_has_columns ? 0 : 1, x1 = body_has_columns ? W : W - 1;
    ParallelForWork(net, RowBody(rows, in, out, w, bias, relu, H, W, x0, x1), Range(1, H - 1),
                    9.0 * CIN * COUT * (H - 2) * W);
    for (int x = 0; x < W; ++x) {
        pixel(0, x);
        pixel(H - 1, x);
    }
    if (!body_has_columns)
        for (int y = 1; y < H - 1; ++y) {
            pixel(y, 0);
            pixel(y, W - 1);
        }
}

}  // namespace

void forward_float_conv2d_k1n1(const float* input, float* output, const float* weights, const float* bias, int relu,
                               int height, int width, int, int, const Net* net) {
    Run<1, 1, false>(pickKernel(kK1N1Fast, &kernels::DirectK1N1Portable), false, input, output, weights, bias, relu,
                     height, width, net);
}
void forward_float_conv2d_k1n12(const float* input, float* output, const float* weights, const float* bias, int relu,
                                int height, int width, int, int, const Net* net) {
    Run<1, 12, true>(pickKernel(kK1N12Fast, &kernels::DirectK1N12Portable), true, input, output, weights, bias, relu,
                     height, width, net);
}
void forward_float_conv2d_k4n4(const float* input, float* output, const float* weights, const float* bias, int relu,
                               int height, int width, int, int, const Net* net) {
    Run<4, 4, false>(pickKernel(kK4N4Fast, &kernels::DirectK4N4Portable), false, input, output, weights, bias, relu,
                     height, width, net);
}
void forward_float_conv2d_k8n4(const float* input, float* output, const float* weights, const float* bias, int relu,
                               int height, int width, int, int, const Net* net) {
    Run<8, 4, false>(pickKernel(kK8N4Fast, &kernels::DirectK8N4Portable), false, input, output, weights, bias, relu,
                     height, width, net);
}

}  // namespace brevalto
