#include "inference/cpu/conv/DepthwiseFixedKernels.h"

#include <vector>

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/conv/internal/DepthwiseFixedForms.h"

namespace brevalto {

namespace kernels {

void DepthwiseInt16RowsPortable(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                                const int* bias, int row_begin, int row_end) {
    const int C = g.channels;
    std::vector<int64_t> acc(C);
    for (int y = row_begin; y < row_end; ++y)
        for (int x = 0; x < g.out_w; ++x) {
            for (int c = 0; c < C; ++c) acc[c] = 0;
            for (int ky = 0; ky < g.kernel_h; ++ky) {
                const int iy = y * g.stride_h - g.pad_top + ky * g.dilation_h;
                if (iy < 0 || iy >= g.in_h) continue;
                for (int kx = 0; kx < g.kernel_w; ++kx) {
                    const int ix = x * g.stride_w - g.pad_left + kx * g.dilation_w;
                    if (ix < 0 || ix >= g.in_w) continue;
                    const short* in = input + (int64_t{iy} * g.in_w + ix) * C;
                    const short* w = weights + int64_t{ky * g.kernel_w + kx} * C;
                    for (int c = 0; c < C; ++c) acc[c] += int32_t{in[c]} * w[c];
                }
            }
            short* out = output + (int64_t{y} * g.out_w + x) * C;
            for (int c = 0; c < C; ++c)
                out[c] = static_cast<short>(fixed::Requantise(fixed::Add32(fixed::Wrap32(acc[c]), bias[c]), g.shift,
                                                              g.relu != 0 ? 1 : 0, 0, false, -2047, 2047));
        }
}

#if !defined(CALV_X86_KERNELS)
void DepthwiseInt16RowsAvx2(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                            const int* bias, int row_begin, int row_end) {
    DepthwiseInt16RowsPortable(g, input, output, weights, bias, row_begin, row_end);
}
#endif

}  // namespace kernels

namespace {

using RowsFn = void (*)(const DepthwiseGeometry&, const short*, short*, const short*, const int*, int, int);
#if defined(CALV_X86_KERNELS)
const RowsFn kFast = CpuHasAvx2Fma() ? &kernels::DepthwiseInt16RowsAvx2 : nullptr;
#else
const RowsFn kFast = nullptr;
#endif

}  // namespace

void depthwise_int16_rows(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                          const int* bias, int row_begin, int row_end) {
    pickKernel(kFast, &kernels::DepthwiseInt16RowsPortable)(g, input, output, weights, bias, row_begin, row_end);
}

}  // namespace brevalto
