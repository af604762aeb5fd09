// AVX2+FMA forms of the float GEMM kernels.  Each output is the same fma
// chain as in the portable form (same operands, same order), so both forms
// give the same bits; the vectors only compute several outputs at once.
#include "inference/cpu/conv/internal/GemmFloatForms.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <type_traits>

namespace brevalto::kernels {

namespace {

// R rows x B columns (B = 8 or 16, V = B / 8 vectors per row) of one panel.
template <int R, int B>
inline void PanelTile8(const float* a, int lda, float* c, int ldc, const float* w, const float* bias, int depth,
                       bool relu) {
    constexpr int V = B / 8;
    __m256 acc[R][V];
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v) acc[r][v] = _mm256_setzero_ps();
    for (int k = 0; k < depth; ++k) {
        __m256 wv[V];
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v) wv[v] = _mm256_loadu_ps(w + k * B + 8 * v);
#pragma GCC unroll 16
        for (int r = 0; r < R; ++r) {
            const __m256 x = _mm256_broadcast_ss(a + int64_t{r} * lda + k);
#pragma GCC unroll 2
            for (int v = 0; v < V; ++v) acc[r][v] = _mm256_fmadd_ps(x, wv[v], acc[r][v]);
        }
    }
    const __m256 zero = _mm256_setzero_ps();
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v) {
            __m256 y = _mm256_add_ps(acc[r][v], _mm256_loadu_ps(bias + 8 * v));
            // max(y, 0) answers 0 for NaN and -0 as the portable clamp does.
            if (relu) y = _mm256_max_ps(y, zero);
            _mm256_storeu_ps(c + int64_t{r} * ldc + 8 * v, y);
        }
}

// One row over G consecutive panels of B columns (panel stride `panel`):
// a single row gives each panel only V = B / 8 fma chains, too few to hide
// the fma latency, so G panels run side by side.  Each output is still its
// own chain in increasing depth, so the bits stay those of PanelTile8.
template <int G, int B>
inline void RowPanels(const float* a, float* c, const float* w, int64_t panel, const float* bias, int depth,
                      bool relu) {
    constexpr int V = B / 8;
    __m256 acc[G][V];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g)
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v) acc[g][v] = _mm256_setzero_ps();
    for (int k = 0; k < depth; ++k) {
        const __m256 x = _mm256_broadcast_ss(a + k);
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g)
#pragma GCC unroll 2
            for (int v = 0; v < V; ++v)
                acc[g][v] = _mm256_fmadd_ps(x, _mm256_loadu_ps(w + g * panel + k * B + 8 * v), acc[g][v]);
    }
    const __m256 zero = _mm256_setzero_ps();
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g)
#pragma GCC unroll 2
        for (int v = 0; v < V; ++v) {
            __m256 y = _mm256_add_ps(acc[g][v], _mm256_loadu_ps(bias + g * B + 8 * v));
            if (relu) y = _mm256_max_ps(y, zero);
            _mm256_storeu_ps(c + g * B + 8 * v, y);
        }
}

// One row over `panels` whole panels of B columns, G at a time.
template <int B>
inline void RowAllPanels(const float* a, float* c, const float* w, int64_t panel, const float* bias, int panels,
                         int depth, bool relu) {
    constexpr int G = 16 / B * 4;  // eight accumulators
    int j = 0;
    for (; j + G <= panels; j += G) RowPanels<G, B>(a, c + j * B, w + j * panel, panel, bias + j * B, depth, relu);
    for (; j < panels; ++j) RowPanels<1, B>(a, c + j * B, w + j * panel, panel, bias + j * B, depth, relu);
}

template <int R>
inline void PanelTile4(const float* a, int lda, float* c, int ldc, const float* w, const float* bias, int depth,
                       bool relu) {
    __m128 acc[R];
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r) acc[r] = _mm_setzero_ps();
    for (int k = 0; k < depth; ++k) {
        const __m128 wv = _mm_loadu_ps(w + k * 4);
#pragma GCC unroll 16
        for (int r = 0; r < R; ++r) acc[r] = _mm_fmadd_ps(_mm_broadcast_ss(a + int64_t{r} * lda + k), wv, acc[r]);
    }
    const __m128 zero = _mm_setzero_ps();
    const __m128 b = _mm_loadu_ps(bias);
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r) {
        __m128 y = _mm_add_ps(acc[r], b);
        if (relu) y = _mm_max_ps(y, zero);
        _mm_storeu_ps(c + int64_t{r} * ldc, y);
    }
}

template <int B, int R>
void Panels(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    if (M < 1 || N < B) return;
    const int depth = K > 0 ? K : 0;
    const int64_t panel = int64_t{PaddedDepth(K)} * B;
    const int panels = N / B;
    auto tile = [&](auto rows, int m) {
        constexpr int kRows = decltype(rows)::value;
        for (int j = 0; j < panels; ++j) {
            const float* a = A + int64_t{m} * K;
            float* c = C + int64_t{m} * N + j * B;
            if constexpr (B == 4)
                PanelTile4<kRows>(a, K, c, N, W + j * panel, bias + j * B, depth, relu != 0);
            else
                PanelTile8<kRows, B>(a, K, c, N, W + j * panel, bias + j * B, depth, relu != 0);
        }
    };
    int m = 0;
    for (; m + R <= M; m += R) tile(std::integral_constant<int, R>(), m);
    for (; m < M; ++m) {
        if constexpr (B == 4)
            tile(std::integral_constant<int, 1>(), m);
        else
            RowAllPanels<B>(A + int64_t{m} * K, C + int64_t{m} * N, W, panel, bias, panels, depth, relu != 0);
    }
}

}  // namespace

void GemmN16Avx2(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    Panels<16, 6>(A, C, W, bias, relu, M, K, N);
}
void GemmN8Avx2(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    Panels<8, 6>(A, C, W, bias, relu, M, K, N);
}
void GemmN4Avx2(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    Panels<4, 12>(A, C, W, bias, relu, M, K, N);
}

void GemmN16PaddedAvx2(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    if (M < 1 || N < 1) return;
    const int whole = N / 16 * 16;
    if (whole > 0) {
        // The whole panels write straight into C (row pitch N).
        const int depth = K > 0 ? K : 0;
        const int64_t panel = int64_t{PaddedDepth(K)} * 16;
        const int tiled = M / 6 * 6;
        for (int j = 0; j < whole / 16; ++j)
            for (int m = 0; m < tiled; m += 6)
                PanelTile8<6, 16>(A + int64_t{m} * K, K, C + int64_t{m} * N + j * 16, N, W + j * panel, bias + j * 16,
                                  depth, relu != 0);
        for (int m = tiled; m < M; ++m)
            RowAllPanels<16>(A + int64_t{m} * K, C + int64_t{m} * N, W, panel, bias, whole / 16, depth, relu != 0);
    }
    if (whole == N) return;
    // The last, padded panel: tiles into a scratch block, the first N - whole
    // columns copied out.
    const int rest = N - whole;
    const int depth = K > 0 ? K : 0;
    const float* w = W + int64_t{whole / 16} * PaddedDepth(K) * 16;
    alignas(32) float b[16] = {};
    for (int l = 0; l < rest; ++l) b[l] = bias[whole + l];
    alignas(32) float block[6 * 16];
    int m = 0;
    for (; m < M; m += 6) {
        const int rows = M - m < 6 ? M - m : 6;
        if (rows == 6) PanelTile8<6, 16>(A + int64_t{m} * K, K, block, 16, w, b, depth, relu != 0);
        else
            for (int r = 0; r < rows; ++r)
                PanelTile8<1, 16>(A + int64_t{m + r} * K, K, block + r * 16, 16, w, b, depth, relu != 0);
        for (int r = 0; r < rows; ++r)
            std::memcpy(C + int64_t{m + r} * N + whole, block + r * 16, static_cast<size_t>(rest) * sizeof(float));
    }
}

void GemmDefaultAvx2(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    if (M < 1 || N < 1) return;
    const int depth = K > 0 ? K : 0;
    const int body = depth / 4 * 4;
    for (int m = 0; m < M; ++m) {
        const float* a = A + int64_t{m} * K;
        for (int n = 0; n < N; ++n) {
            const float* w = W + int64_t{n} * K;
            __m128 s = _mm_setzero_ps();
            for (int k = 0; k < body; k += 4) s = _mm_fmadd_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(w + k), s);
            alignas(16) float l[4];
            _mm_store_ps(l, s);
            float tail = 0.0f;
            for (int k = body; k < depth; ++k) tail = std::fma(a[k], w[k], tail);
            const float v = (((l[0] + l[1]) + (l[2] + l[3])) + tail) + bias[n];
            C[int64_t{m} * N + n] = relu && !(v > 0.0f) ? 0.0f : v;
        }
    }
}

void GemmK3N8Avx2(const float* A, float* C, const float* W, const float* bias, int relu, int M, int K, int N) {
    if (M < 1 || K != 3 || N != 8) return;
    const __m256 w0 = _mm256_loadu_ps(W), w1 = _mm256_loadu_ps(W + 8), w2 = _mm256_loadu_ps(W + 16);
    const __m256 b = _mm256_loadu_ps(bias);
    const __m256 zero = _mm256_setzero_ps();
    for (int m = 0; m < M; ++m) {
        const float* a = A + int64_t{m} * 3;
        __m256 y = _mm256_fmadd_ps(_mm256_broadcast_ss(a), w0, b);
        y = _mm256_fmadd_ps(_mm256_broadcast_ss(a + 1), w1, y);
        y = _mm256_fmadd_ps(_mm256_broadcast_ss(a + 2), w2, y);
        if (relu) y = _mm256_max_ps(y, zero);
        _mm256_storeu_ps(C + int64_t{m} * 8, y);
    }
}

namespace {

// R rows x 16 columns of one group: sums loaded from the panel, 128 depths
// added, stored back.
template <int R>
inline void GroupTile(const float* a, float* c, const float* w) {
    __m256 acc[R][2];
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r) {
        acc[r][0] = _mm256_loadu_ps(c + r * 64);
        acc[r][1] = _mm256_loadu_ps(c + r * 64 + 8);
    }
    for (int o = 0; o < 128; ++o) {
        const __m256 w0 = _mm256_load_ps(w + o * 16);
        const __m256 w1 = _mm256_load_ps(w + o * 16 + 8);
#pragma GCC unroll 16
        for (int r = 0; r < R; ++r) {
            const __m256 x = _mm256_broadcast_ss(a + r * 128 + o);
            acc[r][0] = _mm256_fmadd_ps(x, w0, acc[r][0]);
            acc[r][1] = _mm256_fmadd_ps(x, w1, acc[r][1]);
        }
    }
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r) {
        _mm256_storeu_ps(c + r * 64, acc[r][0]);
        _mm256_storeu_ps(c + r * 64 + 8, acc[r][1]);
    }
}

}  // namespace

void PackGroupRowsAvx2(const float* in_block, float* out_panel, const float* w_block, int row_begin, int row_end) {
    int m = row_begin;
    for (; m + 6 <= row_end; m += 6)
        for (int g = 0; g < 4; ++g)
            GroupTile<6>(in_block + int64_t{m} * 128, out_panel + int64_t{m} * 64 + g * 16, w_block + g * 2048);
    for (; m < row_end; ++m)
        for (int g = 0; g < 4; ++g)
            GroupTile<1>(in_block + int64_t{m} * 128, out_panel + int64_t{m} * 64 + g * 16, w_block + g * 2048);
}

}  // namespace brevalto::kernels

#endif
