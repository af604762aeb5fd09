#include "inference/cpu/conv/RistrettoMatrix.h"

#include <cstdint>
#include <vector>

#include "inference/cpu/conv/GemmFloatKernels.h"
#include "inference/cpu/conv/internal/FixedRequant.h"

namespace brevalto {

int RistrettoMatrix::init() {
    for (auto& slot : m_slots) slot = std::make_unique<Blob>();
    return 0;
}

void RistrettoMatrix::release() {
    for (auto& slot : m_slots) slot.reset();
}

int RistrettoMatrix::ristretto_matrix_mul(const signed char* W, const int* bias, const signed char* X,
                                          signed char* out, int M, int N, int K, signed char use_bias,
                                          signed char act, int shift, int fl_a, int fl_b, int) {
    const int fa = fl_a + fl_b;
    for (int i = 0; i < M; ++i) {
        const signed char* x = X + int64_t{i} * (K > 0 ? K : 0);
        for (int j = 0; j < N; ++j) {
            const signed char* w = W + int64_t{j} * (K > 0 ? K : 0);
            // |product| <= 2^14: 2^17 of them fit 32 bits; wrap beyond as 32-bit sums do.
            int64_t acc = 0;
            for (int k = 0; k < K; ++k) acc += int32_t{x[k]} * w[k];
            int32_t a = fixed::Wrap32(acc);
            if (use_bias) a = fixed::Add32(a, bias[j]);
            out[int64_t{i} * N + j] = static_cast<signed char>(fixed::Requantise(a, shift, act, fa, false, -128, 127));
        }
    }
    return 0;
}

int RistrettoMatrix::ristretto_matrix_mul_16(const short* W, const int* bias, const short* X, short* out, int M,
                                             int N, int K, signed char use_bias, signed char act, int shift,
                                             bool acc32, int fl_a, int fl_b, int) {
    const int fa = fl_a + fl_b;
    // As in every other fixed-point kernel: 0 none, 2 hard sigmoid, any
    // other code ReLU.
    const int code = act;
    const int depth = K > 0 ? K : 0;
    for (int i = 0; i < M; ++i) {
        const short* x = X + int64_t{i} * depth;
        for (int j = 0; j < N; ++j) {
            const short* w = W + int64_t{j} * depth;
            int64_t acc = 0;  // |product| <= 2^30: exact for any real depth
            for (int k = 0; k < depth; ++k) acc += int64_t{int32_t{x[k]} * w[k]};
            if (acc32) {
                int32_t a = fixed::Wrap32(acc);
                if (use_bias) a = fixed::Add32(a, bias[j]);
                acc = a;
            } else if (use_bias) {
                acc += bias[j];
            }
            out[int64_t{i} * N + j] =
                static_cast<short>(fixed::Requantise(acc, shift, code, fa, !acc32, -2047, 2047));
        }
    }
    return act > 2 ? 2 : 0;
}

int RistrettoMatrix::ristretto_matrix_mul(const float* W, const float* bias, const float* X, float* out, int M,
                                          int N, int K, int use_bias, int relu) {
    if (M < 1 || N < 1) return 0;
    std::vector<float> zeros;
    if (!use_bias) zeros.assign(static_cast<size_t>(N), 0.0f);
    forward_float_default(X, out, W, use_bias ? bias : zeros.data(), 0, relu, M, K, N, 0, 0, 0);
    return 0;
}

int RistrettoMatrix::ristretto_matrix_mul(const float* W, const float* bias, const float* X, float* out, int M,
                                          int N, int K, int use_bias, int relu, int, int) {
    return ristretto_matrix_mul(W, bias, X, out, M, N, K, use_bias, relu);
}

}  // namespace brevalto
