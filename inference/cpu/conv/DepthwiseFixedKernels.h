#pragma once
// Depthwise int16 and int8 rows over one NHWC image, every channel convolved with its
// own kernel (weights [tap][channel]): acc = bias + exact sum of the taps
// (dilated; taps outside the input add nothing), then the shared
// requantisation clamped to [-2047, 2047] ([0, 2047] with a non-zero relu).
// Rows [row_begin, row_end) of the output.  Portable and AVX2 forms (eight
// channels to a vector), picked once at load.
namespace brevalto {

struct DepthwiseGeometry {
    int in_h, in_w, out_h, out_w, channels, kernel_h, kernel_w, stride_h, stride_w, pad_top, pad_left, dilation_h,
        dilation_w, relu, shift;
};

void depthwise_int16_rows(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                          const int* bias, int row_begin, int row_end);
// The int8 rows: exact sums (no 16-bit pair sums), clamped to [-128, 127],
// [0, 127] with a non-zero relu.
void depthwise_int8_rows(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                         const signed char* weights, const int* bias, int row_begin, int row_end);

}  // namespace brevalto
