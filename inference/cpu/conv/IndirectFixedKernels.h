#pragma once
// Fixed-point pieces of the indirect convolutions (one group): the
// indirection fill, the weight packings and the micro-kernels.
//
// Micro-kernel arguments: pixels mr of the tile, channels nc of the block,
// input channels kc, ks = taps x MR indirection entries of the tile, the
// tile's entries, the block's packed weights, the output of the tile's first
// pixel and the block's first channel, the bias of that channel, the output
// pixel stride, MR, NR, the activation code and the shift.  Each computes
// acc = bias + exact sum of weight x input over the taps and kc channels
// (32-bit, wrapping), then the shared requantisation clamped to
// [-2047, 2047] (int16) or [-128, 127] (int8), 0 at the low end for any
// non-zero activation code.  Only the mr valid pixels are stored.  Each has
// a portable and an AVX2 form, picked once at load.
#include <cstddef>

namespace brevalto {

void int16_indirection_init_conv2d(const short** indirection, const short* input, const short* zero, size_t in_h,
                                   size_t in_w, size_t pixel_stride, size_t out_h, size_t out_w, size_t kernel_h,
                                   size_t kernel_w, size_t stride_h, size_t stride_w, size_t dilation_h,
                                   size_t dilation_w, size_t pad_top, size_t pad_left, size_t tile);
void int8_indirection_init_conv2d(const signed char** indirection, const signed char* input, const signed char* zero,
                                  size_t in_h, size_t in_w, size_t pixel_stride, size_t out_h, size_t out_w,
                                  size_t kernel_h, size_t kernel_w, size_t stride_h, size_t stride_w,
                                  size_t dilation_h, size_t dilation_w, size_t pad_top, size_t pad_left, size_t tile);

// For each block of nr output channels, each tap and each input channel, nr
// values (missing channels of the last block left as they are: zero them).
void indirect_conv2d_pack_int16(size_t co, size_t taps, size_t ci, size_t nr, const short* w, short* packed);
// For each block of 8 output channels, each tap and each run of 8 input
// channels, 64 bytes: outputs 0-3 x inputs 0-3 (4 bytes an output), outputs
// 0-3 x inputs 4-7, outputs 4-7 x inputs 0-3, outputs 4-7 x inputs 4-7.
// co and ci multiples of 8.
void int8_indirect_conv2d_pack(size_t co, size_t taps, size_t ci, size_t nr, const signed char* w,
                               signed char* packed);

using Int16IndirectUkernel = void (*)(size_t mr, size_t nc, size_t kc, size_t ks, const short** indirection,
                                      const short* packed, short* output, const int* bias, size_t cm_stride,
                                      size_t MR, size_t NR, int relu, int shift);
using Int8IndirectUkernel = void (*)(size_t mr, size_t nc, size_t kc, size_t ks, const signed char** indirection,
                                     const signed char* packed, signed char* output, const int* bias,
                                     size_t cm_stride, size_t MR, size_t NR, int relu, int shift);

#define CALV_INT16_INDIRECT_UKERNEL(name)                                                                         \
    void name(size_t mr, size_t nc, size_t kc, size_t ks, const short** indirection, const short* packed,         \
              short* output, const int* bias, size_t cm_stride, size_t MR, size_t NR, int relu, int shift);
// channel_in_ a multiple of 4, and 1, 2, 3 past one.
CALV_INT16_INDIRECT_UKERNEL(int16_indirect_ukernel_4x8)
CALV_INT16_INDIRECT_UKERNEL(int16_indirect_ukernel_4x8_remain1)
CALV_INT16_INDIRECT_UKERNEL(int16_indirect_ukernel_4x8_remain2)
CALV_INT16_INDIRECT_UKERNEL(int16_indirect_ukernel_4x8_remain3)
#undef CALV_INT16_INDIRECT_UKERNEL

void int8_indirect_ukernel_2x8(size_t mr, size_t nc, size_t kc, size_t ks, const signed char** indirection,
                               const signed char* packed, signed char* output, const int* bias, size_t cm_stride,
                               size_t MR, size_t NR, int relu, int shift);

}  // namespace brevalto
