#pragma once
// Portable and AVX2 forms of the depthwise int16 and int8 rows and of the
// named kernels.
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

// One form of every named kernel of an element type.
struct DepthwiseInt16Set {
    DepthwiseKernel<short> v3, v2, pad0, k7p0, k4p0, c4x_overflow, regions;
    DepthwiseLine<short> line;
};
struct DepthwiseInt8Set {
    DepthwiseKernel<signed char> neon_16x, c8, c8x_p1, no_pad_16x, c8x_p0, c4x, times16, regions;
    DepthwiseLine<signed char> line;
};

const DepthwiseInt16Set& DepthwiseInt16Portable();
const DepthwiseInt16Set& DepthwiseInt16Avx2();
const DepthwiseInt8Set& DepthwiseInt8Portable();
const DepthwiseInt8Set& DepthwiseInt8Avx2();

}  // namespace brevalto::kernels
