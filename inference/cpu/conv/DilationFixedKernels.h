#pragma once
// Dilated depthwise int16 and int8 rows for channel counts that are a
// multiple of 8: the results of depthwise_int16_rows / depthwise_int8_rows
// bit for bit, computed by regions.  Per output row the kernel rows inside
// the input are found once; per row the columns whose every kernel column
// lies inside the input (the interior) are swept without any bounds test,
// eight channels to a vector, with a vector requantisation; only the band
// columns at either side test their taps.  Portable and AVX2 forms, picked
// once at load.
#include "inference/cpu/conv/DepthwiseFixedKernels.h"

namespace brevalto {

void dilated_int16_rows(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                        const int* bias, int row_begin, int row_end);
void dilated_int8_rows(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                       const signed char* weights, const int* bias, int row_begin, int row_end);

}  // namespace brevalto
