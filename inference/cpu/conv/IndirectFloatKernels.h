#pragma once
// Indirect float convolution: an indirection buffer of input pixel addresses
// (one per output pixel and kernel tap, a shared zero row for taps in the
// padding), weights packed per group in blocks of nr output channels, and
// micro-kernels that compute a tile of mr output pixels by nr channels by
// walking the tile's addresses.
//
// Indirection buffer: ceil(P / tile) * tile * KS addresses (P output pixels,
// KS = kernel_h * kernel_w taps).  The address of tile t, pixel offset o and
// tap (ky, kx) lies at t * tile * KS + (ky * kernel_w + kx) * tile + o.  Pixels
// of the last tile beyond P - 1 repeat pixel P - 1.  The addresses are
// absolute: a buffer is valid only for the input address and sizes it was
// filled from.
//
// Packed weights (source ordered [output channel][tap][input channel]): per
// group, per block of nr output channels, per tap and input channel, nr
// values (one per output channel of the block).  Slots of channels at or
// beyond nc in the last block are not written: callers pack into zeroed
// memory.
//
// Micro-kernel arguments: mr valid pixels of the tile (at most the kernel's
// tile height), nc channels of the block (at most its width), kc input
// channels, ks addresses of one tile (KS * the caller's mr), the tile's first
// address, the block's first packed weight, the output of the tile's first
// pixel at the block's first channel, the block's first bias value, the
// output pixel stride cm_stride, cn_stride (unused, the callers pass nr),
// relu and a_offset, an element offset added to every address (zero row
// included, so the zero row must hold all input channels).  Each output is
// bias + the products in tap order and, within a tap, input channel order,
// each with one fused multiply-add; a non-zero relu then gives max(acc, 0)
// with NaN and -0 kept.  Rows at or beyond mr repeat row mr - 1 and are not
// stored.  The portable and AVX2 forms give the same bits.
#include <cstddef>

namespace brevalto {

void indirection_init_conv2d(const float** indirection, const float* input, const float* zero, size_t in_h,
                             size_t in_w, size_t pixel_stride, size_t out_h, size_t out_w, size_t kernel_h,
                             size_t kernel_w, size_t stride_h, size_t stride_w, size_t dilation_h, size_t dilation_w,
                             size_t pad_top, size_t pad_left, size_t tile);

void indirect_conv2d_pack_f32(size_t groups, size_t nc, size_t ks, size_t kc, size_t nr, const float* weights,
                              float* packed);

using IndirectFloatUkernel = void (*)(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection,
                                      const float* packed, float* output, const float* bias, size_t cm_stride,
                                      size_t cn_stride, int relu, size_t a_offset);

void indirect_ukernel_6x8(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,
                          float* output, const float* bias, size_t cm_stride, size_t cn_stride, int relu,
                          size_t a_offset);
void indirect_ukernel_6x2(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,
                          float* output, const float* bias, size_t cm_stride, size_t cn_stride, int relu,
                          size_t a_offset);
void indirect_ukernel_4x4(size_t mr, size_t nc, size_t kc, size_t ks, const float** indirection, const float* packed,
                          float* output, const float* bias, size_t cm_stride, size_t cn_stride, int relu,
                          size_t a_offset);

}  // namespace brevalto
