#pragma once
// Column copies of the fixed-point im2col strategies.
//
// A column row holds one output pixel's receptive field in the order of a
// stored weight row (kernel row, kernel column, input channel), taps outside
// the input as 0, and zeros from K = kernel_h * kernel_w * channels up to
// row_len.  Inputs are one NHWC image.
//
// im2col_generic handles every geometry, dilation included.  The fast
// copiers report true only for the few undilated shapes they cover (first
// layers of 3 channels, 8/16-channel 3x3 layers, stride-2 subsampling) and
// otherwise write nothing; they take the left pad from the top pad, so a
// caller passes them only layers with dilation 1, pad_left == pad_top and
// pad_right == pad_bottom.
#include "inference/cpu/conv/ConvParam.h"

namespace brevalto {

template <class T>
void im2col_generic(const T* src, T* dst, int in_h, int in_w, int out_h, int out_w, int channels, int row_len,
                    const ConvParam& param);

// int16 covers: C 3, 4x4, stride 4 or 2, no pads; C 3, 3x3, stride 2, pads 1;
// C a multiple of 8, 1x1, stride 2, no pads.
bool im2colConv_int16(const short* src, int channels, int in_h, int in_w, int kernel_h, int kernel_w, int pad_top,
                      int pad_bottom, int stride_h, int stride_w, int out_h, int out_w, int row_len, short* dst);
// int8 covers: C 3, 4x4, stride 4, no pads; C 3 / 8 / 16 3x3 pads 1 at
// stride 2 (C 3, 8) or 1 (C 8, 16); 4x4 and 2x2 stride 2 without pads;
// C a multiple of 16, 1x1, stride 2; C 8, 3x3, stride 1, no pads.
bool im2colConv_int8(const signed char* src, int channels, int in_h, int in_w, int kernel_h, int kernel_w, int pad_top,
                     int pad_bottom, int stride_h, int stride_w, int out_h, int out_w, int row_len, signed char* dst);

// Whether the fast copiers take a geometry (what they return without copying).
bool Im2ColInt16Covered(int channels, int kernel_h, int kernel_w, int pad_top, int pad_bottom, int stride_h,
                        int stride_w);
bool Im2ColInt8Covered(int channels, int kernel_h, int kernel_w, int pad_top, int pad_bottom, int stride_h,
                       int stride_w);

}  // namespace brevalto
