#pragma once
// The int8 matrix product on 16-bit pair multiply-add: weights widened to
// int16 once, when the layer is built, and interleaved so that one 32-bit
// lane holds a channel's weights for two neighbouring depths; an input row is
// widened once per call and each depth pair of it broadcast against eight
// channels.  Every lane of the pair multiply-add is a[2j]*w[2j] + a[2j+1]*w[2j+1],
// at most 2 * 128 * 128 in magnitude, so the lane sums are exact and wrap in
// 32 bits exactly as the row kernels of GemmFixedKernels.h do; the results
// are those kernels' bits (same sum, same requantisation).
//
// Packed layout for N channels of depth K (KP = ceil(K / 2) pairs,
// NP = ceil(N / 8) panels): panel p, pair j, lane l holds the shorts
// (W[8p + l][2j], W[8p + l][2j + 1]) at packed[((p * KP + j) * 8 + l) * 2 + {0, 1}];
// channels past N and the depth past K are zero.
#include <cstddef>

namespace brevalto {

// Shorts the packed weights of an N x K matrix take.
size_t int8_pair_pack_size(int K, int N);

// Packs W[n][k] = at(n, k) for the row-major N x K matrix W.
void int8_pair_pack(short* dst, const signed char* W, int K, int N);

// out[m * N + n] = requantised(bias[n] + sum over k of in[m * K + k] * W[n][k])
// with 32-bit wrapping sums; fa is the sum's fraction length (read only by
// the hard sigmoid, act 2).  Rows m < M; M < 1 writes nothing.  The AVX2 form
// is picked at load where the processor has it.
void forward_int8_pairs(const signed char* in, signed char* out, const short* packed, const int* bias, int shift,
                        int act, int M, int K, int N, int fa);

namespace kernels {
void Int8PairsPortable(const signed char* in, signed char* out, const short* packed, const int* bias, int shift,
                       int act, int M, int K, int N, int fa);
void Int8PairsAvx2(const signed char* in, signed char* out, const short* packed, const int* bias, int shift, int act,
                   int M, int K, int N, int fa);
}  // namespace kernels

}  // namespace brevalto
