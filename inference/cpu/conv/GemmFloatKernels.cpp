#include "inference/cpu/conv/GemmFloatKernels.h"

#include <cmath>
#include <cstring>

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/conv/internal/GemmFloatForms.h"

namespace brevalto {

namespace kernels {

namespace {

inline float Activate(float v, int relu) { return relu && !(v > 0.0f) ? 0.0f : v; }

// The panel kernels' value for one output: an fma chain from zero over the
// depth, then the bias, then the clamp.  Tiles and single rows agree.
template <int B>
void PanelPortable(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    if (M < 1 || N < B) return;
    const int depth = K > 0 ? K : 0;
    const int64_t panel = int64_t{PaddedDepth(K)} * B;
    const int panels = N / B;
    for (int m = 0; m < M; ++m) {
        const float* a = A + int64_t{m} * K;
        float* c = C + int64_t{m} * N;
        for (int j = 0; j < panels; ++j) {
            const float* w = W + j * panel;
            for (int l = 0; l < B; ++l) {
                float acc = 0.0f;
                for (int k = 0; k < depth; ++k) acc = std::fma(a[k], w[k * B + l], acc);
                c[j * B + l] = Activate(acc + bias[j * B + l], relu);
            }
        }
    }
}

}  // namespace

void GemmN16Portable(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    PanelPortable<16>(A, C, W, bias, relu, M, K, N);
}
void GemmN8Portable(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    PanelPortable<8>(A, C, W, bias, relu, M, K, N);
}
void GemmN4Portable(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    PanelPortable<4>(A, C, W, bias, relu, M, K, N);
}

// Every column of padded panels: the last panel's columns beyond N are zero
// weights and are not stored.
void GemmN16PaddedPortable(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K,
                           int N) {
    if (M < 1 || N < 1) return;
    const int depth = K > 0 ? K : 0;
    const int64_t panel = int64_t{PaddedDepth(K)} * 16;
    for (int m = 0; m < M; ++m) {
        const float* a = A + int64_t{m} * K;
        float* c = C + int64_t{m} * N;
        for (int n = 0; n < N; ++n) {
            const float* w = W + (n / 16) * panel + n % 16;
            float acc = 0.0f;
            for (int k = 0; k < depth; ++k) acc = std::fma(a[k], w[k * 16], acc);
            c[n] = Activate(acc + bias[n], relu);
        }
    }
}

void GemmDefaultPortable(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    if (M < 1 || N < 1) return;
    const int depth = K > 0 ? K : 0;
    const int body = depth / 4 * 4;
    for (int m = 0; m < M; ++m) {
        const float* a = A + int64_t{m} * K;
        for (int n = 0; n < N; ++n) {
            const float* w = W + int64_t{n} * K;
            float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int k = 0; k < body; k += 4)
                for (int l = 0; l < 4; ++l) s[l] = std::fma(a[k + l], w[k + l], s[l]);
            float tail = 0.0f;
            for (int k = body; k < depth; ++k) tail = std::fma(a[k], w[k], tail);
            const float sum = ((s[0] + s[1]) + (s[2] + s[3])) + tail;
            C[int64_t{m} * N + n] = Activate(sum + bias[n], relu);
        }
    }
}

void GemmK3N8Portable(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    if (M < 1 || K != 3 || N != 8) return;
    for (int m = 0; m < M; ++m) {
        const float* a = A + int64_t{m} * 3;
        for (int n = 0; n < 8; ++n) {
            float acc = bias[n];
            for (int k = 0; k < 3; ++k) acc = std::fma(a[k], W[k * 8 + n], acc);
            C[int64_t{m} * 8 + n] = Activate(acc, relu);
        }
    }
}

void PackGroupRowsPortable(const float* in_block, float* out_panel, const float* w_block, int row_begin, int row_end) {
    for (int m = row_begin; m < row_end; ++m) {
        const float* a = in_block + int64_t{m} * 128;
        float* c = out_panel + int64_t{m} * 64;
        for (int g = 0; g < 4; ++g) {
            const float* w = w_block + g * 2048;
            for (int t = 0; t < 16; ++t) {
                float acc = c[g * 16 + t];
                for (int o = 0; o < 128; ++o) acc = std::fma(a[o], w[o * 16 + t], acc);
                c[g * 16 + t] = acc;
            }
        }
    }
}

#if !defined(CALV_X86_KERNELS)
#define CALV_NO_VECTOR(name)                                                                                 \
    void name##Avx2(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, \
                    int N) {                                                                                 \
        name##Portable(A, C, W, bias, relu, M, K, N);                                                        \
    }
CALV_GEMM_FLOAT_KERNELS(CALV_NO_VECTOR)
#undef CALV_NO_VECTOR
void PackGroupRowsAvx2(const float* in_block, float* out_panel, const float* w_block, int row_begin, int row_end) {
    PackGroupRowsPortable(in_block, out_panel, w_block, row_begin, row_end);
}
#endif

}  // namespace kernels

namespace {

using FormFn = void (*)(const float*, float*, const float*, const float*, int, int, int, int);
using PackRowsFn = void (*)(const float*, float*, const float*, int, int);

#if defined(CALV_X86_KERNELS)
#define CALV_FAST(fn) (CpuHasAvx2Fma() ? &fn : nullptr)
#else
#define CALV_FAST(fn) nullptr
#endif

const FormFn kGemmN16Fast = CALV_FAST(kernels::GemmN16Avx2);
const FormFn kGemmN8Fast = CALV_FAST(kernels::GemmN8Avx2);
const FormFn kGemmN4Fast = CALV_FAST(kernels::GemmN4Avx2);
const FormFn kGemmDefaultFast = CALV_FAST(kernels::GemmDefaultAvx2);
const FormFn kGemmN16PaddedFast = CALV_FAST(kernels::GemmN16PaddedAvx2);
const FormFn kGemmK3N8Fast = CALV_FAST(kernels::GemmK3N8Avx2);
const PackRowsFn kPackRowsFast = CALV_FAST(kernels::PackGroupRowsAvx2);
#undef CALV_FAST

}  // namespace

void forward_float_n16x_k4x(const float* A, float* C, const float* W, const float* bias, int, int relu, int M, int K,
                            int N, int, int, int) {
    pickKernel(kGemmN16Fast, &kernels::GemmN16Portable)(A, C, W, bias, relu, M, K, N);
}

void forward_float_n8x_k4x(const float* A, float* C, const float* W, const float* bias, int, int relu, int M, int K,
                           int N, int, int, int) {
    pickKernel(kGemmN8Fast, &kernels::GemmN8Portable)(A, C, W, bias, relu, M, K, N);
}

void forward_float_n16x_padded(const float* A, float* C, const float* W, const float* bias, int, int relu, int M,
                               int K, int N, int, int, int) {
    pickKernel(kGemmN16PaddedFast, &kernels::GemmN16PaddedPortable)(A, C, W, bias, relu, M, K, N);
}

void forward_float_n4x_k4x(const float* A, float* C, const float* W, const float* bias, int, int relu, int M, int K,
                           int N, int, int, int) {
    pickKernel(kGemmN4Fast, &kernels::GemmN4Portable)(A, C, W, bias, relu, M, K, N);
}

void forward_float_default(const float* A, float* C, const float* W, const float* bias, int, int relu, int M, int K,
                           int N, int, int, int) {
    pickKernel(kGemmDefaultFast, &kernels::GemmDefaultPortable)(A, C, W, bias, relu, M, K, N);
}

void forward_float_k3n8(const float* A, float* C, const float* W, const float* bias, int, int relu, int M, int K,
                        int N, int, int, int) {
    pickKernel(kGemmK3N8Fast, &kernels::GemmK3N8Portable)(A, C, W, bias, relu, M, K, N);
}

void forward_float_n_pack_k_pack_group_aac(const float* in_block, float* out_panel, const float* w_block,
                                           int row_begin, int row_end) {
    pickKernel(kPackRowsFast, &kernels::PackGroupRowsPortable)(in_block, out_panel, w_block, row_begin, row_end);
}

int64_t PaddedPanelSize(int K, int N) { return N < 1 ? 0 : int64_t{(N + 15) / 16} * kernels::PaddedDepth(K) * 16; }

void PackPaddedPanelsFromNK(const float* w_nk, int K, int N, float* packed) {
    const int kp = kernels::PaddedDepth(K);
    const int depth = K > 0 ? K : 0;
    std::memset(packed, 0, static_cast<size_t>(PaddedPanelSize(K, N)) * sizeof(float));
    for (int n = 0; n < N; ++n)
        for (int k = 0; k < depth; ++k) packed[(int64_t{n / 16} * kp + k) * 16 + n % 16] = w_nk[int64_t{n} * K + k];
}

int64_t PanelPackedSize(int K, int N, int block) {
    if (N < block || block < 1) return 0;
    return int64_t{N / block} * kernels::PaddedDepth(K) * block;
}

void PackPanelsFromNK(const float* w_nk, int K, int N, int block, float* packed) {
    const int kp = kernels::PaddedDepth(K);
    const int depth = K > 0 ? K : 0;
    std::memset(packed, 0, static_cast<size_t>(PanelPackedSize(K, N, block)) * sizeof(float));
    for (int n = 0; n < N / block * block; ++n)
        for (int k = 0; k < depth; ++k)
            packed[(int64_t{n / block} * kp + k) * block + n % block] = w_nk[int64_t{n} * K + k];
}

void PackPanelsFromKN(const float* b_kn, int K, int N, int block, float* packed) {
    const int kp = kernels::PaddedDepth(K);
    const int depth = K > 0 ? K : 0;
    std::memset(packed, 0, static_cast<size_t>(PanelPackedSize(K, N, block)) * sizeof(float));
    for (int k = 0; k < depth; ++k)
        for (int n = 0; n < N / block * block; ++n)
            packed[(int64_t{n / block} * kp + k) * block + n % block] = b_kn[int64_t{k} * N + n];
}

}  // namespace brevalto
