#pragma once
// Depthwise float kernels: every channel convolved with its own kernel over
// NHWC images of one batch item.  Weights are [kernel row][kernel column]
// [channel]; the bias has one value per channel.
//
//   out(y, x, c) = bias[c] + sum of in(y * stride_h - pad_top + ky * dilation_h,
//                                      x * stride_w - pad_left + kx * dilation_w, c) * w(ky, kx, c)
//
// over the taps inside the input (padding contributes nothing), then
// max(out, 0) when relu is non-zero (NaN and -0 kept).  Every product is one
// fused multiply-add.  forward_float and forward_float_c sum from zero in
// tap order (kernel row, then column) and add the bias last; the two 3x3
// kernels start from the bias and add the taps in the same order, so results
// of the two pairs may differ in the last bit.  Each kernel's portable and
// AVX2 forms give the same bits, at any thread count.
//
// The 3x3 kernels serve only a 3x3 window with padding 1 on every side,
// dilation 1, strides 1 or 2 and an input of at least 2 x 2; they do not
// read pad_top and pad_left.  The 8-channel one spreads the interior rows
// over the network's workers and computes the border lines on the calling
// thread afterwards.  forward_float spreads its rows over the workers when
// the work pays for them (ParallelForWork); forward_float_c runs the same
// chains in plain loops on the calling thread.
namespace brevalto {

class Net;

using DepthwiseFloatKernel = void (*)(int shift, const float* input, float* output, const float* weights,
                                      const float* bias, int out_h, int out_w, int in_h, int in_w, int channels,
                                      int pad_top, int pad_left, int kernel_h, int kernel_w, int stride_h,
                                      int stride_w, int dilation_h, int dilation_w, int relu, const Net* net);

// 3x3, padding 1, channels a multiple of 8.
void forward_float_neon_8x_pad_64bit(int shift, const float* input, float* output, const float* weights,
                                     const float* bias, int out_h, int out_w, int in_h, int in_w, int channels,
                                     int pad_top, int pad_left, int kernel_h, int kernel_w, int stride_h,
                                     int stride_w, int dilation_h, int dilation_w, int relu, const Net* net);
// 3x3, padding 1, channels a multiple of 4; on the calling thread.
void forward_float_neon_4x_pad(int shift, const float* input, float* output, const float* weights, const float* bias,
                               int out_h, int out_w, int in_h, int in_w, int channels, int pad_top, int pad_left,
                               int kernel_h, int kernel_w, int stride_h, int stride_w, int dilation_h, int dilation_w,
                               int relu, const Net* net);
// Any geometry, placed by pad_top and pad_left: vector channel blocks (a
// masked last block), interior pixels without tap tests, four at a time.
void forward_float(int shift, const float* input, float* output, const float* weights, const float* bias, int out_h,
                   int out_w, int in_h, int in_w, int channels, int pad_top, int pad_left, int kernel_h, int kernel_w,
                   int stride_h, int stride_w, int dilation_h, int dilation_w, int relu, const Net* net);
// Any geometry, plain loops.
void forward_float_c(int shift, const float* input, float* output, const float* weights, const float* bias, int out_h,
                     int out_w, int in_h, int in_w, int channels, int pad_top, int pad_left, int kernel_h,
                     int kernel_w, int stride_h, int stride_w, int dilation_h, int dilation_w, int relu,
                     const Net* net);

// First interior row and column end of a 3x3 window with padding 1: rows
// [1, end) read three input rows inside the image (so do columns).
inline int Depthwise3x3InteriorEnd(int out, int in, int stride) {
    const int end = (in - 2) / stride + 1;
    return end < out ? end : out;
}

}  // namespace brevalto
