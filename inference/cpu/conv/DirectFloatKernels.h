#pragma once
// Direct float 3x3 convolutions with stride 1, padding 1 on every side,
// dilation 1 and one group, for four fixed channel pairs (kIN nOUT).  NHWC
// images of H x W pixels; the output has the input's size.
//
// Packed weights: for each tap t = 3 * ky + kx and input channel c, the
// weights of all output channels side by side (the source order
// [output channel][ky][kx][input channel] transposed).
//
//   out(y, x, o) = bias[o] + sum over taps inside the input and input
//                  channels of w(o, t, c) * in(y + ky - 1, x + kx - 1, c)
//
// then max(out, 0) when relu is non-zero.  Each output is one fma chain over
// taps, then input channels: k1n12 starts it from the bias, the others from
// zero and add the bias last.  Rows 1..H-2 run on the network's workers, the
// border on the calling thread afterwards; an input below 2 rows or columns
// is computed pixel by pixel with the same formula.  Portable and AVX2 forms
// give the same bits, at any thread count.
namespace brevalto {

class Net;

using DirectFloatKernel = void (*)(const float* input, float* output, const float* weights, const float* bias,
                                   int relu, int height, int width, int channels_in, int channels_out,
                                   const Net* net);

void forward_float_conv2d_k1n1(const float* input, float* output, const float* weights, const float* bias, int relu,
                               int height, int width, int channels_in, int channels_out, const Net* net);
void forward_float_conv2d_k1n12(const float* input, float* output, const float* weights, const float* bias, int relu,
                                int height, int width, int channels_in, int channels_out, const Net* net);
void forward_float_conv2d_k4n4(const float* input, float* output, const float* weights, const float* bias, int relu,
                               int height, int width, int channels_in, int channels_out, const Net* net);
void forward_float_conv2d_k8n4(const float* input, float* output, const float* weights, const float* bias, int relu,
                               int height, int width, int channels_in, int channels_out, const Net* net);

}  // namespace brevalto
