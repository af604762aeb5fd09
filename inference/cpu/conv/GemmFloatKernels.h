#pragma once
// Single-precision GEMM kernels with bias and optional ReLU, and their weight
// packings.  Every kernel has the GemmKernel<float, float> signature (see
// GemmDriver.h; the shift and the three fraction lengths are not read) and
// computes, for rows m < M and columns n < N,
//
//     C[m * N + n] = r(bias[n] + sum over k < K of A[m * K + k] * W[n][k])
//
// where the sum starts from zero and takes the products in increasing k, each
// with one fused multiply-add, and r is max(x, 0) (NaN and -0 giving +0) when
// relu is non-zero.  forward_float_default sums in four lanes (lane l takes
// k mod 4 = l, added as (s0 + s1) + (s2 + s3)) plus a scalar tail, and
// forward_float_k3n8 starts from the bias.  Each kernel's portable and AVX2
// forms give the same bits, and the row tiles the same bits as single rows.
//
// Packings, W[n][k] being the weight of output column n and depth k and
// Kp = K rounded up to a multiple of 4:
//   panels of b (16, 8, 4):  W[n][k] at ((n / b) * Kp + k) * b + n % b, rows
//                            K..Kp-1 zero; a panel kernel computes the N / b
//                            whole panels only (callers pick it for N % b == 0)
//   padded panels of 16:     the panels of 16 for every column, the last
//                            panel's columns N.. zero (any N, any K); for
//                            forward_float_n16x_padded
//   plain (default):         W[n][k] at n * K + k
//   k3n8 (K = 3, N = 8):     W[n][k] at k * 8 + n
// The kernels read A only below each row's K-th value.
#include <cstdint>

namespace brevalto {

void forward_float_n16x_k4x(const float* A, float* C, const float* W, const float* bias, int shift, int relu, int M,
                            int K, int N, int fl_in, int fl_weight, int fl_out);
void forward_float_n8x_k4x(const float* A, float* C, const float* W, const float* bias, int shift, int relu, int M,
                           int K, int N, int fl_in, int fl_weight, int fl_out);
void forward_float_n4x_k4x(const float* A, float* C, const float* W, const float* bias, int shift, int relu, int M,
                           int K, int N, int fl_in, int fl_weight, int fl_out);
void forward_float_n16x_padded(const float* A, float* C, const float* W, const float* bias, int shift, int relu,
                               int M, int K, int N, int fl_in, int fl_weight, int fl_out);
void forward_float_default(const float* A, float* C, const float* W, const float* bias, int shift, int relu, int M,
                           int K, int N, int fl_in, int fl_weight, int fl_out);
void forward_float_k3n8(const float* A, float* C, const float* W, const float* bias, int shift, int relu, int M,
                        int K, int N, int fl_in, int fl_weight, int fl_out);

// Floats the padded packing takes: ceil(N / 16) * Kp * 16; and the packing.
int64_t PaddedPanelSize(int K, int N);
void PackPaddedPanelsFromNK(const float* w_nk, int K, int N, float* packed);
// Floats a panel packing of N columns and depth K takes: (N / b) * Kp * b.
int64_t PanelPackedSize(int K, int N, int block);
// Packs into panels of `block` columns from weights stored n-major (W[n][k]
// at n * K + k) or k-major (B[k][n] at k * N + n, as a right-hand matrix).
void PackPanelsFromNK(const float* w_nk, int K, int N, int block, float* packed);
void PackPanelsFromKN(const float* b_kn, int K, int N, int block, float* packed);

// One (panel, depth block) step of the blocked product: for rows
// [row_begin, row_end) of a depth block of 128 values per row and the 64
// columns of a panel (rows of 64 sums, groups of 16 columns), adds the 128
// products of each sum to it in increasing depth.  w_block holds the four
// 16-column groups of the block, each 128 depths of 16 values.
void forward_float_n_pack_k_pack_group_aac(const float* in_block, float* out_panel, const float* w_block,
                                           int row_begin, int row_end);

}  // namespace brevalto
