#pragma once
// Portable and AVX2 forms of the depthwise int16 rows.
#include <cstdint>

#include "inference/cpu/conv/DepthwiseFixedKernels.h"
#include "inference/cpu/conv/internal/FixedRequant.h"

namespace brevalto::kernels {

void DepthwiseInt16RowsPortable(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                                const int* bias, int row_begin, int row_end);
void DepthwiseInt16RowsAvx2(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                            const int* bias, int row_begin, int row_end);

void DepthwiseInt8RowsPortable(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                               const signed char* weights, const int* bias, int row_begin, int row_end);
void DepthwiseInt8RowsAvx2(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                           const signed char* weights, const int* bias, int row_begin, int row_end);

}  // namespace brevalto::kernels
