#pragma once
// AVX2 forms of the dilated depthwise rows (the portable forms are the shared
// depthwise rows).
#include "inference/cpu/conv/DilationFixedKernels.h"

namespace brevalto::kernels {

void DilatedInt16RowsAvx2(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                          const int* bias, int row_begin, int row_end);
void DilatedInt8RowsAvx2(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                         const signed char* weights, const int* bias, int row_begin, int row_end);

}  // namespace brevalto::kernels
