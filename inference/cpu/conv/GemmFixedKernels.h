#pragma once
// Fixed-point GEMM kernels (int16 and int8) and their weight layouts.  Every
// kernel has the GemmKernel<T, int> signature of GemmDriver.h and computes,
// for rows m < M and channels n < N,
//
//   acc = bias[n] + sum over k < K of in[m * K + k] * W[n][k]   (exact products)
//   out[m * N + n] = requantised acc (internal/FixedRequant.h)
//
// with the sum width of its name: 32-bit wrapping sums everywhere except
//   forward_int16_n8x_k2048_v2:   32-bit sums over chunks of 512 depths, the
//                                 chunk sums and the bias added in 64 bits
//   forward_int16_n8x_k2048:      four 32-bit sums over the depths of equal
//                                 k mod 4, added with the bias in 64 bits
//   forward_int16_default_64bit:  one 64-bit sum
// The two int16 default kernels are the multiplier's int16 form
// (RistrettoMatrix.h), forward_int8_default its int8 form.  int8 sums are
// exact (no 16-bit pair wraps).
//
// Layouts of W[n][k] (N output channels, depth K):
//   plain / row:   n * K + k
//   panels of 16:  (n / 16) * 16K + k * 16 + n % 16 (N = 16: depth-major 16)
//   mixed panels:  the panels of 16, then one of 8, then one of 4 channels
//                  (each k-major), as reshape_weights_bygroup_step4 writes
//   int8 grouped:  (n / 8) * 8K + (k / 16) * 128 + (n % 8) * 16 + k % 16,
//                  as reshape_weights_bygroup writes
// Each kernel's portable and AVX2 forms give the same bits; so does any
// split of the rows.  A call with M = 0 writes nothing.
#include <cstdint>

namespace brevalto {

#define CALV_FIXED_KERNEL(T, name)                                                                              \
    void name(const T* in, T* out, const T* W, const int* bias, int shift, int act, int M, int K, int N, int fl_in, \
              int fl_weight, int fl_out);

CALV_FIXED_KERNEL(short, forward_int16_n16k8_asm)
CALV_FIXED_KERNEL(short, forward_int16_n16_k4x)
CALV_FIXED_KERNEL(short, forward_int16_n16x_k4x)
CALV_FIXED_KERNEL(short, forward_int16_n4x_k4x)
CALV_FIXED_KERNEL(short, forward_int16_n2_k8x)
CALV_FIXED_KERNEL(short, forward_int16_n3_k8x)
CALV_FIXED_KERNEL(short, forward_int16_n4_k8x)
CALV_FIXED_KERNEL(short, forward_int16_default)
CALV_FIXED_KERNEL(short, forward_int16_n8x_k2048_v2)
CALV_FIXED_KERNEL(short, forward_int16_n8x_k2048)
CALV_FIXED_KERNEL(short, forward_int16_default_64bit)

CALV_FIXED_KERNEL(signed char, forward_int8_n8_k8_asm)
CALV_FIXED_KERNEL(signed char, forward_int8_n16_k8_asm)
CALV_FIXED_KERNEL(signed char, forward_int8_n16_k16_asm)
CALV_FIXED_KERNEL(signed char, forward_int8_k8xn8x)
CALV_FIXED_KERNEL(signed char, forward_int8_n8x_k24_asm)
CALV_FIXED_KERNEL(signed char, forward_int8_n8x_k16)
CALV_FIXED_KERNEL(signed char, forward_int8_n8x_k16x)
CALV_FIXED_KERNEL(signed char, forward_int8_n8x_k8)
CALV_FIXED_KERNEL(signed char, forward_int8_n8x_k72)
CALV_FIXED_KERNEL(signed char, forward_int8_n4x_k144)
CALV_FIXED_KERNEL(signed char, forward_int8_k16)
CALV_FIXED_KERNEL(signed char, forward_int8_n4x_k72)
CALV_FIXED_KERNEL(signed char, forward_int8_default)

#undef CALV_FIXED_KERNEL

// Mixed panels from plain rows (group must be 16, count 1): per depth the 16
// values of each full group of 16 rows, then of 8 rows if 8 or more remain,
// then of 4 if 4 or more remain; fewer than 4 remaining rows are not written.
short* reshape_weights_bygroup_step4(short* dst, const short* src, int group, int rows, int cols, int count);

// The int8 grouped layout from row-major rows (group must be 16): per block
// of 8 rows and chunk of 16 columns, the chunk of each row in row order.
// Nothing when rows < 8 or cols < 16; rows past the last full block and
// columns past the last full chunk are not copied.
void reshape_weights_bygroup(signed char* dst, const signed char* src, int rows, int cols, int group);

}  // namespace brevalto
