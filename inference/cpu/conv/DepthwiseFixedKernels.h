#pragma once
// Depthwise int16 and int8 kernels over one NHWC image, every channel
// convolved with its own kernel (weights [tap][channel] unless said
// otherwise): acc = bias + exact sum of the taps (dilated; taps outside the
// input add nothing), then the shared requantisation clamped to
// [-2047, 2047] for int16 and [-128, 127] for int8 (low end 0 with a non-zero
// relu).  Every form of every kernel gives the same bits; portable and AVX2
// forms are picked once at load.
#include <cstdint>

namespace brevalto {

class Net;

struct DepthwiseGeometry {
    int in_h, in_w, out_h, out_w, channels, kernel_h, kernel_w, stride_h, stride_w, pad_top, pad_left, dilation_h,
        dilation_w, relu, shift;
};

// Rows [row_begin, row_end) of the output, any geometry, each tap tested.
void depthwise_int16_rows(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                          const int* bias, int row_begin, int row_end);
void depthwise_int8_rows(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                         const signed char* weights, const int* bias, int row_begin, int row_end);

// The named kernels: the whole plane of one image; `net` lends its workers to
// the kernels that thread.  Each serves the geometry its choice rule gives it
// (Conv2DDepthwiseDirectFixed.h) and only speed depends on the rule: outside
// it every kernel still computes the exact result.
template <class T>
using DepthwiseKernel = void (*)(const DepthwiseGeometry& g, const T* input, T* output, const T* weights,
                                 const int* bias, const Net* net);
// One output row `row`, columns [col_begin, col_end), taps inside the input only.
template <class T>
using DepthwiseLine = void (*)(const DepthwiseGeometry& g, const T* input, T* output, const T* weights,
                               const int* bias, int row, int col_begin, int col_end);

// int16.  3x3 padding 1 stride 1 with the packed weights of
// depthwise_int16_pack_v3, interior rows on the workers from 8192 values a
// plane; the same at stride 2 with the stored weights; 3x3 / 7x7 / 4x4
// without padding; the general kernel for symmetric padding (middle rows on
// the workers from 4096 values, four columns a weight load); any geometry.
void forward_int16_neon_8x_v3(const DepthwiseGeometry& g, const short* input, short* output, const short* packed,
                              const int* bias, const Net* net);
void forward_int16_neon_8x_v2(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                              const int* bias, const Net* net);
void forward_int16_neon_8x_pad0(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                                const int* bias, const Net* net);
void forward_int16_neon_8x_k7p0(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                                const int* bias, const Net* net);
void forward_int16_neon_8x_k4p0(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                                const int* bias, const Net* net);
void forward_int16_c4x_overflow(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                                const int* bias, const Net* net);
void forward_int16_line(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                        const int* bias, int row, int col_begin, int col_end);
void forward_int16_c(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                     const int* bias, const Net* net);

// int8.  3x3 padding 1 in blocks of 16 channels four columns a step, with
// C 8 two columns a step, in blocks of 16 then 8 four columns a step; the
// same two without padding; 5x5 (middle
// rows on the workers from 8192 values, two columns a weight load); any
// kernel in blocks of 16 channels; any geometry.
void forward_int8_neon_16x(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                           const signed char* weights, const int* bias, const Net* net);
void forward_int8_neon_c8(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                          const signed char* weights, const int* bias, const Net* net);
void forward_int8_neon_c8x_p1(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                              const signed char* weights, const int* bias, const Net* net);
void forward_int8_neon_16x_no_pad(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                                  const signed char* weights, const int* bias, const Net* net);
void forward_int8_neon_c8x_p0(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                              const signed char* weights, const int* bias, const Net* net);
void forward_int8_c4x(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                      const signed char* weights, const int* bias, const Net* net);
void forward_int8_16times(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                          const signed char* weights, const int* bias, const Net* net);
void forward_int8_line(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                       const signed char* weights, const int* bias, int row, int col_begin, int col_end);
void forward_int8_c(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                    const signed char* weights, const int* bias, const Net* net);

// Any geometry, dilation included, on the calling thread, split into
// regions whose taps are known in advance: the interior (every tap inside the
// input, no test), the bands along each side (the kernel rows or columns
// that fall outside left out) and the corners (both left out).  Blocks of 8
// int16 channels; of 16, then 8, int8 channels.
void depthwise_int16_regions(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                             const int* bias);
void depthwise_int8_regions(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                            const signed char* weights, const int* bias);

// The kernel of a name, null for an unknown one.
DepthwiseKernel<short> depthwise_int16_kernel(const char* name);
DepthwiseKernel<signed char> depthwise_int8_kernel(const char* name);

// How many row ranges the kernels have handed to the workers (ThreadFor)
// since the process started: the threaded kernels do so once per image at
// and above their plane threshold, never below it.
uint64_t depthwise_worker_dispatches();

// The packed 3x3 weights of forward_int16_neon_8x_v3 from the stored ones:
// per block of eight channels 72 values, the taps (0,0), (1,0), (2,0), (0,1),
// ... column by column, eight channels a tap; a last partial block is padded
// with zeros.  `packed` holds depthwise_int16_packed_size(channels) values.
int depthwise_int16_packed_size(int channels);
void depthwise_int16_pack_v3(const short* stored, int channels, short* packed);

}  // namespace brevalto
