#include "inference/cpu/conv/DepthwiseFixedKernels.h"

#include <vector>

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/conv/internal/DepthwiseFixedForms.h"

namespace brevalto {

namespace kernels {

namespace {

template <class T>
void RowsPortable(const DepthwiseGeometry& g, const T* input, T* output, const T* weights, const int* bias,
                  int row_begin, int row_end) {
    const int32_t lo = sizeof(T) == 1 ? -128 : -2047, hi = sizeof(T) == 1 ? 127 : 2047;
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
                    const T* in = input + (int64_t{iy} * g.in_w + ix) * C;
                    const T* w = weights + int64_t{ky * g.kernel_w + kx} * C;
                    for (int c = 0; c < C; ++c) acc[c] += int32_t{in[c]} * w[c];
                }
            }
            T* out = output + (int64_t{y} * g.out_w + x) * C;
            for (int c = 0; c < C; ++c)
                out[c] = static_cast<T>(fixed::Requantise(fixed::Add32(fixed::Wrap32(acc[c]), bias[c]), g.shift,
                                                          g.relu != 0 ? 1 : 0, 0, false, lo, hi));
        }
}

}  // namespace

void DepthwiseInt16RowsPortable(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                                const int* bias, int row_begin, int row_end) {
    RowsPortable(g, input, output, weights, bias, row_begin, row_end);
}

void DepthwiseInt8RowsPortable(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                               const signed char* weights, const int* bias, int row_begin, int row_end) {
    RowsPortable(g, input, output, weights, bias, row_begin, row_end);
}

#if !defined(CALV_X86_KERNELS)
void DepthwiseInt16RowsAvx2(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                            const int* bias, int row_begin, int row_end) {
    DepthwiseInt16RowsPortable(g, input, output, weights, bias, row_begin, row_end);
}
void DepthwiseInt8RowsAvx2(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                           const signed char* weights, const int* bias, int row_begin, int row_end) {
    DepthwiseInt8RowsPortable(g, input, output, weights, bias, row_begin, row_end);
}
#endif

}  // namespace kernels

namespace {

using RowsFn = void (*)(const DepthwiseGeometry&, const short*, short*, const short*, const int*, int, int);
using Rows8Fn = void (*)(const DepthwiseGeometry&, const signed char*, signed char*, const signed char*, const int*,
                         int, int);
#if defined(CALV_X86_KERNELS)
const RowsFn kFast = CpuHasAvx2Fma() ? &kernels::DepthwiseInt16RowsAvx2 : nullptr;
const Rows8Fn kFast8 = CpuHasAvx2Fma() ? &kernels::DepthwiseInt8RowsAvx2 : nullptr;
#else
const RowsFn kFast = nullptr;
const Rows8Fn kFast8 = nullptr;
#endif

}  // namespace

void depthwise_int16_rows(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                          const int* bias, int row_begin, int row_end) {
    pickKernel(kFast, &kernels::DepthwiseInt16RowsPortable)(g, input, output, weights, bias, row_begin, row_end);
}

void depthwise_int8_rows(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                         const signed char* weights, const int* bias, int row_begin, int row_end) {
    pickKernel(kFast8, &kernels::DepthwiseInt8RowsPortable)(g, input, output, weights, bias, row_begin, row_end);
}

}  // namespace brevalto
