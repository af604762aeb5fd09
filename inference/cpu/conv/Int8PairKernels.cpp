#include "inference/cpu/conv/Int8PairKernels.h"

#include <cstdint>

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/conv/internal/FixedRequant.h"

namespace brevalto {

namespace {

int Pairs(int K) { return K > 0 ? (K + 1) / 2 : 0; }
int Panels(int N) { return N > 0 ? (N + 7) / 8 : 0; }

}  // namespace

size_t int8_pair_pack_size(int K, int N) { return static_cast<size_t>(Panels(N)) * Pairs(K) * 16; }

void int8_pair_pack(short* dst, const signed char* W, int K, int N) {
    const int kp = Pairs(K);
    for (int p = 0; p < Panels(N); ++p)
        for (int j = 0; j < kp; ++j)
            for (int l = 0; l < 8; ++l)
                for (int h = 0; h < 2; ++h) {
                    const int n = p * 8 + l, k = 2 * j + h;
                    *dst++ = n < N && k < K ? short{W[int64_t{n} * K + k]} : short{0};
                }
}

namespace kernels {

void Int8PairsPortable(const signed char* in, signed char* out, const short* packed, const int* bias, int shift,
                       int act, int M, int K, int N, int fa) {
    const int depth = K > 0 ? K : 0, kp = Pairs(K);
    for (int m = 0; m < M; ++m) {
        const signed char* a = in + int64_t{m} * depth;
        for (int n = 0; n < N; ++n) {
            const short* w = packed + int64_t{n / 8} * kp * 16 + (n % 8) * 2;
            int32_t sum = bias[n];
            for (int k = 0; k < depth; ++k) sum = fixed::Add32(sum, int32_t{a[k]} * w[(k / 2) * 16 + k % 2]);
            out[int64_t{m} * N + n] = static_cast<signed char>(fixed::Requantise(sum, shift, act, fa, false, -128, 127));
        }
    }
}

}  // namespace kernels

namespace {

using Pairs8 = void (*)(const signed char*, signed char*, const short*, const int*, int, int, int, int, int, int);

#if defined(CALV_X86_KERNELS)
const Pairs8 kFast = CpuHasAvx2Fma() ? &kernels::Int8PairsAvx2 : nullptr;
#else
const Pairs8 kFast = nullptr;
#endif

}  // namespace

void forward_int8_pairs(const signed char* in, signed char* out, const short* packed, const int* bias, int shift,
                        int act, int M, int K, int N, int fa) {
    if (M < 1 || N < 1) return;
    pickKernel(kFast, &kernels::Int8PairsPortable)(in, out, packed, bias, shift, act, M, K, N, fa);
}

}  // namespace brevalto
