#include "inference/cpu/conv/DilationFixedKernels.h"

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/conv/internal/DepthwiseFixedForms.h"
#include "inference/cpu/conv/internal/DilationFixedForms.h"

namespace brevalto {

namespace kernels {
#if !defined(CALV_X86_KERNELS)
void DilatedInt16RowsAvx2(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                          const int* bias, int row_begin, int row_end) {
    DepthwiseInt16RowsPortable(g, input, output, weights, bias, row_begin, row_end);
}
void DilatedInt8RowsAvx2(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                         const signed char* weights, const int* bias, int row_begin, int row_end) {
    DepthwiseInt8RowsPortable(g, input, output, weights, bias, row_begin, row_end);
}
#endif
}  // namespace kernels

namespace {

using Rows16Fn = void (*)(const DepthwiseGeometry&, const short*, short*, const short*, const int*, int, int);
using Rows8Fn = void (*)(const DepthwiseGeometry&, const signed char*, signed char*, const signed char*, const int*,
                         int, int);
#if defined(CALV_X86_KERNELS)
const Rows16Fn kFast16 = CpuHasAvx2Fma() ? &kernels::DilatedInt16RowsAvx2 : nullptr;
const Rows8Fn kFast8 = CpuHasAvx2Fma() ? &kernels::DilatedInt8RowsAvx2 : nullptr;
#else
const Rows16Fn kFast16 = nullptr;
const Rows8Fn kFast8 = nullptr;
#endif

}  // namespace

void dilated_int16_rows(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                        const int* bias, int row_begin, int row_end) {
    pickKernel(kFast16, &kernels::DepthwiseInt16RowsPortable)(g, input, output, weights, bias, row_begin, row_end);
}

void dilated_int8_rows(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                       const signed char* weights, const int* bias, int row_begin, int row_end) {
    pickKernel(kFast8, &kernels::DepthwiseInt8RowsPortable)(g, input, output, weights, bias, row_begin, row_end);
}

}  // namespace brevalto
