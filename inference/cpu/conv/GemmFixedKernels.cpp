#include "inference/cpu/conv/GemmFixedKernels.h"

#include <cstring>

#include "inference/core/CpuFeatures.h"
#include "inference/cpu/conv/RistrettoMatrix.h"
#include "inference/cpu/conv/internal/FixedRequant.h"
#include "inference/cpu/conv/internal/GemmFixedForms.h"

namespace brevalto {

namespace kernels {

namespace {

constexpr int kChunk = 512;

inline short Out16(int64_t acc, int shift, int act, int fa, bool wide64) {
    return static_cast<short>(fixed::Requantise(acc, shift, act, fa, wide64, -2047, 2047));
}

}  // namespace

void Int16Panels16Portable(const short* in, short* out, const short* W, const int* bias, int shift, int act, int M,
                           int K, int N, int n0, int panels, int fa, bool chunked) {
    const int depth = K > 0 ? K : 0;
    for (int m = 0; m < M; ++m) {
        const short* a = in + int64_t{m} * depth;
        for (int p = 0; p < panels; ++p) {
            const short* w = W + int64_t{p} * 16 * depth;
            for (int l = 0; l < 16; ++l) {
                const int n = n0 + p * 16 + l;
                int64_t total = 0;
                int32_t sum = 0;
                for (int k = 0; k < depth; ++k) {
                    sum = fixed::Add32(sum, int32_t{a[k]} * w[int64_t{k} * 16 + l]);
                    if (chunked && (k + 1) % kChunk == 0) {
                        total += sum;
                        sum = 0;
                    }
                }
                int64_t acc;
                if (chunked)
                    acc = total + sum + bias[n];
                else
                    acc = fixed::Add32(sum, bias[n]);
                out[int64_t{m} * N + n] = Out16(acc, shift, act, fa, chunked);
            }
        }
    }
}

void Int16PanelsNarrow(const short* in, short* out, const short* W, const int* bias, int shift, int act, int M,
                       int K, int N, int n0, int width, int fa) {
    const int depth = K > 0 ? K : 0;
    for (int m = 0; m < M; ++m) {
        const short* a = in + int64_t{m} * depth;
        for (int l = 0; l < width; ++l) {
            int32_t sum = bias[n0 + l];
            for (int k = 0; k < depth; ++k) sum = fixed::Add32(sum, int32_t{a[k]} * W[int64_t{k} * width + l]);
            out[int64_t{m} * N + n0 + l] = Out16(sum, shift, act, fa, false);
        }
    }
}

void Int16PlainPortable(const short* in, short* out, const short* W, const int* bias, int shift, int act, int M,
                        int K, int N, int fa, bool lanes4) {
    const int depth = K > 0 ? K : 0;
    for (int m = 0; m < M; ++m) {
        const short* a = in + int64_t{m} * depth;
        for (int n = 0; n < N; ++n) {
            const short* w = W + int64_t{n} * depth;
            int32_t part[4] = {0, 0, 0, 0};
            for (int k = 0; k < depth; ++k) part[lanes4 ? k % 4 : 0] = fixed::Add32(part[lanes4 ? k % 4 : 0], int32_t{a[k]} * w[k]);
            const int64_t acc = lanes4 ? int64_t{part[0]} + part[1] + part[2] + part[3] + bias[n]
                                       : int64_t{fixed::Add32(part[0], bias[n])};
            out[int64_t{m} * N + n] = Out16(acc, shift, act, fa, lanes4);
        }
    }
}

void Int8DotPortable(const signed char* in, signed char* out, const signed char* W, const int* bias, int shift,
                     int act, int M, int K, int N, int fa, bool grouped) {
    const int depth = K > 0 ? K : 0;
    for (int m = 0; m < M; ++m) {
        const signed char* a = in + int64_t{m} * depth;
        for (int n = 0; n < N; ++n) {
            int32_t sum = bias[n];
            if (grouped) {
                const signed char* w = W + int64_t{n / 8} * 8 * depth + (n % 8) * 16;
                for (int k = 0; k < depth; ++k) sum = fixed::Add32(sum, int32_t{a[k]} * w[(k / 16) * 128 + k % 16]);
            } else {
                const signed char* w = W + int64_t{n} * depth;
                for (int k = 0; k < depth; ++k) sum = fixed::Add32(sum, int32_t{a[k]} * w[k]);
            }
            out[int64_t{m} * N + n] = static_cast<signed char>(fixed::Requantise(sum, shift, act, fa, false, -128, 127));
        }
    }
}

}  // namespace kernels

namespace {

using namespace kernels;

#if defined(CALV_X86_KERNELS)
const bool kAvx2 = CpuHasAvx2Fma();
#else
[[maybe_unused]] const bool kAvx2 = false;
#endif

[[maybe_unused]] inline bool Fast() { return kAvx2 && !PortableKernelsForced(); }

void Panels16(const short* in, short* out, const short* W, const int* bias, int shift, int act, int M, int K, int N,
              int n0, int panels, int fa, bool chunked) {
    if (M < 1 || panels < 1) return;
#if defined(CALV_X86_KERNELS)
    if (Fast()) {
        Int16Panels16Avx2(in, out, W, bias, shift, act, M, K, N, n0, panels, fa, chunked);
        return;
    }
#endif
        Int16Panels16Portable(in, out, W, bias, shift, act, M, K, N, n0, panels, fa, chunked);
}

void Plain16(const short* in, short* out, const short* W, const int* bias, int shift, int act, int M, int K, int N,
             int fa, bool lanes4) {
    if (M < 1 || N < 1) return;
#if defined(CALV_X86_KERNELS)
    if (Fast()) {
        Int16PlainAvx2(in, out, W, bias, shift, act, M, K, N, fa, lanes4);
        return;
    }
#endif
        Int16PlainPortable(in, out, W, bias, shift, act, M, K, N, fa, lanes4);
}

void Dot8(const signed char* in, signed char* out, const signed char* W, const int* bias, int shift, int act, int M,
          int K, int N, int fa, bool grouped) {
    if (M < 1 || N < 1) return;
#if defined(CALV_X86_KERNELS)
    if (Fast()) {
        Int8DotAvx2(in, out, W, bias, shift, act, M, K, N, fa, grouped);
        return;
    }
#endif
        Int8DotPortable(in, out, W, bias, shift, act, M, K, N, fa, grouped);
}

}  // namespace

#define CALV_ARGS16                                                                                                \
    const short *in, short *out, const short *W, const int *bias, int shift, int act, int M, int K, int N, int fl_in, \
        int fl_weight, int
#define CALV_ARGS8                                                                                             \
    const signed char *in, signed char *out, const signed char *W, const int *bias, int shift, int act, int M, \
        int K, int N, int fl_in, int fl_weight, int

static void Narrow16(const short* in, short* out, const short* W, const int* bias, int shift, int act, int M, int K, int N,
              int n0, int width, int fa) {
#if defined(CALV_X86_KERNELS)
    if (Fast()) {
        Int16PanelsNarrowAvx2(in, out, W, bias, shift, act, M, K, N, n0, width, fa);
        return;
    }
#endif
    Int16PanelsNarrow(in, out, W, bias, shift, act, M, K, N, n0, width, fa);
}

void forward_int16_n16k8_asm(CALV_ARGS16) {
    Panels16(in, out, W, bias, shift, act, M, K, N, 0, N / 16, fl_in + fl_weight, false);
}
void forward_int16_n16_k4x(CALV_ARGS16) {
    Panels16(in, out, W, bias, shift, act, M, K, N, 0, N / 16, fl_in + fl_weight, false);
}
void forward_int16_n16x_k4x(CALV_ARGS16) {
    Panels16(in, out, W, bias, shift, act, M, K, N, 0, N / 16, fl_in + fl_weight, false);
}
void forward_int16_n4x_k4x(CALV_ARGS16) {
    if (M < 1) return;
    const int fa = fl_in + fl_weight;
    const int depth = K > 0 ? K : 0;
    const int p16 = N / 16;
    Panels16(in, out, W, bias, shift, act, M, K, N, 0, p16, fa, false);
    int n0 = p16 * 16;
    const short* w = W + int64_t{n0} * depth;
    if (N - n0 >= 8) {
        Narrow16(in, out, w, bias, shift, act, M, K, N, n0, 8, fa);
        n0 += 8;
        w += int64_t{8} * depth;
    }
    if (N - n0 >= 4) Narrow16(in, out, w, bias, shift, act, M, K, N, n0, 4, fa);
}
void forward_int16_n2_k8x(CALV_ARGS16) { Plain16(in, out, W, bias, shift, act, M, K, N, fl_in + fl_weight, false); }
void forward_int16_n3_k8x(CALV_ARGS16) { Plain16(in, out, W, bias, shift, act, M, K, N, fl_in + fl_weight, false); }
void forward_int16_n4_k8x(CALV_ARGS16) { Plain16(in, out, W, bias, shift, act, M, K, N, fl_in + fl_weight, false); }
void forward_int16_n8x_k2048_v2(CALV_ARGS16) {
    Panels16(in, out, W, bias, shift, act, M, K, N, 0, N / 16, fl_in + fl_weight, true);
}
void forward_int16_n8x_k2048(CALV_ARGS16) {
    Plain16(in, out, W, bias, shift, act, M, K, N, fl_in + fl_weight, true);
}
namespace {
// The multiplier's slots carry nothing its static operations read; one
// bracket per thread, opened on first use, spares a frame five allocations
// per call.
void BracketOnce() {
    thread_local RistrettoMatrix matrix;
    if (!matrix.initialised()) matrix.init();
}
}  // namespace

void forward_int16_default(const short* in, short* out, const short* W, const int* bias, int shift, int act, int M,
                           int K, int N, int fl_in, int fl_weight, int fl_out) {
    if (M < 1) return;
    BracketOnce();
    RistrettoMatrix::ristretto_matrix_mul_16(W, bias, in, out, M, N, K, 1, static_cast<signed char>(act), shift,
                                             true, fl_in, fl_weight, fl_out);
}
void forward_int16_default_64bit(const short* in, short* out, const short* W, const int* bias, int shift, int act,
                                 int M, int K, int N, int fl_in, int fl_weight, int fl_out) {
    if (M < 1) return;
    BracketOnce();
    RistrettoMatrix::ristretto_matrix_mul_16(W, bias, in, out, M, N, K, 1, static_cast<signed char>(act), shift,
                                             false, fl_in, fl_weight, fl_out);
}

#define CALV_ROW_KERNEL(name) \
    void name(CALV_ARGS8) { Dot8(in, out, W, bias, shift, act, M, K, N, fl_in + fl_weight, false); }
CALV_ROW_KERNEL(forward_int8_n8_k8_asm)
CALV_ROW_KERNEL(forward_int8_n16_k8_asm)
CALV_ROW_KERNEL(forward_int8_n16_k16_asm)
CALV_ROW_KERNEL(forward_int8_k8xn8x)
CALV_ROW_KERNEL(forward_int8_n8x_k24_asm)
CALV_ROW_KERNEL(forward_int8_n8x_k16)
CALV_ROW_KERNEL(forward_int8_n8x_k8)
CALV_ROW_KERNEL(forward_int8_n8x_k72)
CALV_ROW_KERNEL(forward_int8_n4x_k144)
CALV_ROW_KERNEL(forward_int8_k16)
CALV_ROW_KERNEL(forward_int8_n4x_k72)
#undef CALV_ROW_KERNEL

void forward_int8_n8x_k16x(CALV_ARGS8) { Dot8(in, out, W, bias, shift, act, M, K, N, fl_in + fl_weight, true); }

void forward_int8_default(const signed char* in, signed char* out, const signed char* W, const int* bias, int shift,
                          int act, int M, int K, int N, int fl_in, int fl_weight, int fl_out) {
    if (M < 1) return;
    BracketOnce();
    RistrettoMatrix::ristretto_matrix_mul(W, bias, in, out, M, N, K, 1, static_cast<signed char>(act), shift, fl_in,
                                          fl_weight, fl_out);
}

short* reshape_weights_bygroup_step4(short* dst, const short* src, int group, int rows, int cols, int) {
    if (group != 16 || rows < 1 || cols < 1) return dst;
    short* d = dst;
    int r0 = 0;
    auto panel = [&](int width) {
        for (int k = 0; k < cols; ++k)
            for (int l = 0; l < width; ++l) *d++ = src[int64_t{r0 + l} * cols + k];
        r0 += width;
    };
    while (rows - r0 >= 16) panel(16);
    if (rows - r0 >= 8) panel(8);
    if (rows - r0 >= 4) panel(4);
    return dst;
}

void reshape_weights_bygroup(signed char* dst, const signed char* src, int rows, int cols, int group) {
    if (group != 16 || rows < 8 || cols < 16) return;
    signed char* d = dst;
    for (int b = 0; b < rows / 8; ++b)
        for (int j = 0; j < cols / 16; ++j)
            for (int r = 0; r < 8; ++r) {
                std::memcpy(d, src + int64_t{b * 8 + r} * cols + j * 16, 16);
                d += 16;
            }
}

}  // namespace brevalto
