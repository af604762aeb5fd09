#pragma once
// The direct int8 3x3 kernels (pads 1) over one NHWC image: output pixel
// (oy, ox), channel o = requantised(bias[o] + exact sum over the taps inside
// the input and the input channels of input x weight), saturated to
// [-128, 127], ReLU for any non-zero activation code.  Arguments: input,
// weights, bias, output, output channels, use-bias flag (the bias blob is
// zero without bias), activation code, shift, input height, width and
// channels, output height and width.
//   direct_int8_c3_s2       3 channels, stride 2, outputs a multiple of 8;
//                           weight rows of 32 bytes (27 + zeros)
//   direct_int8_c3_s2_n8    the same with exactly 8 outputs, two output
//                           pixels (16 bytes) a step
//   direct_int8_c8_n8_s1    8 to 8 channels, stride 1, the chunk layout
// Each picks its AVX2 form once at load when the processor has it.
namespace brevalto {

using DirectInt8Kernel = void (*)(const signed char* in, const signed char* w, const int* bias, signed char* out,
                                  int cout, int use_bias, int relu, int shift, int in_h, int in_w, int in_c,
                                  int out_h, int out_w);

void direct_int8_c3_s2(const signed char* in, const signed char* w, const int* bias, signed char* out, int cout,
                       int use_bias, int relu, int shift, int in_h, int in_w, int in_c, int out_h, int out_w);
void direct_int8_c3_s2_n8(const signed char* in, const signed char* w, const int* bias, signed char* out, int cout,
                          int use_bias, int relu, int shift, int in_h, int in_w, int in_c, int out_h, int out_w);
void direct_int8_c8_n8_s1(const signed char* in, const signed char* w, const int* bias, signed char* out, int cout,
                          int use_bias, int relu, int shift, int in_h, int in_w, int in_c, int out_h, int out_w);

// Rewrites 8 rows of 72 plain weights (tap-major, 8 channels a tap) into
// the 8-to-8 chunk layout.
void direct_int8_chunk_layout(const signed char* rows, signed char* chunks);

}  // namespace brevalto
