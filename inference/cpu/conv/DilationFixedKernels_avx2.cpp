// AVX2 forms of the dilated depthwise rows: eight channels in 32-bit lanes,
// products exact in 32 bits and sums modulo 2^32 as in the portable form.
#include "inference/cpu/conv/internal/DepthwiseFixedForms.h"
#include "inference/cpu/conv/internal/DilationFixedForms.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cstdint>

#include "inference/cpu/conv/internal/FixedRequant.h"

namespace brevalto::kernels {

namespace {

inline __m256i Widen(const short* p) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline __m256i Widen(const signed char* p) {
    return _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Eight int32 lanes to eight elements.
inline void Store(short* out, __m256i v) {
    const __m128i p = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), p);
}
inline void Store(signed char* out, __m256i v) {
    const __m128i p = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi16(p, p));
}

template <class T>
void RowsAvx2(const DepthwiseGeometry& g, const T* input, T* output, const T* weights, const int* bias, int row_begin,
              int row_end) {
    const int32_t hi = sizeof(T) == 1 ? 127 : 2047;
    const int32_t lo = g.relu != 0 ? 0 : (sizeof(T) == 1 ? -128 : -2047);
    const int C = g.channels;
    const __m256i vlo = _mm256_set1_epi32(lo), vhi = _mm256_set1_epi32(hi);
    // A right shift by n rounds halves up: (x >> n) + bit n-1 of x, which
    // cannot overflow as x + 2^(n-1) could.
    const int n = -g.shift;
    const bool vector_requant = g.shift <= 0 && n < 32;
    const __m128i cn = _mm_cvtsi32_si128(vector_requant ? n : 0);
    const __m128i cn1 = _mm_cvtsi32_si128(vector_requant && n > 0 ? n - 1 : 0);
    const __m256i one = _mm256_set1_epi32(1);
    alignas(32) int32_t sums[8];

    // Interior columns: every kernel column inside the input.
    int x_begin = 0;
    while (x_begin < g.out_w && x_begin * g.stride_w - g.pad_left < 0) ++x_begin;
    int x_end = x_begin;
    while (x_end < g.out_w && x_end * g.stride_w - g.pad_left + (g.kernel_w - 1) * g.dilation_w < g.in_w) ++x_end;

    int rows[64];
    for (int y = row_begin; y < row_end; ++y) {
        // The kernel rows inside the input, found once for the row.
        int nrows = 0;
        for (int ky = 0; ky < g.kernel_h && nrows < 64; ++ky) {
            const int iy = y * g.stride_h - g.pad_top + ky * g.dilation_h;
            if (iy >= 0 && iy < g.in_h) rows[nrows++] = ky;
        }
        for (int x = 0; x < g.out_w; ++x) {
            const bool interior = x >= x_begin && x < x_end;
            const int ix0 = x * g.stride_w - g.pad_left;
            T* out = output + (int64_t{y} * g.out_w + x) * C;
            for (int c0 = 0; c0 < C; c0 += 8) {
                __m256i acc = _mm256_setzero_si256();
                for (int r = 0; r < nrows; ++r) {
                    const int ky = rows[r];
                    const int iy = y * g.stride_h - g.pad_top + ky * g.dilation_h;
                    const T* in_row = input + int64_t{iy} * g.in_w * C + c0;
                    const T* w_row = weights + int64_t{ky} * g.kernel_w * C + c0;
                    for (int kx = 0; kx < g.kernel_w; ++kx) {
                        const int ix = ix0 + kx * g.dilation_w;
                        if (!interior && (ix < 0 || ix >= g.in_w)) continue;
                        const __m256i a = Widen(in_row + int64_t{ix} * C);
                        const __m256i b = Widen(w_row + int64_t{kx} * C);
                        acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(a, b));
                    }
                }
                acc = _mm256_add_epi32(acc, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bias + c0)));
                if (vector_requant) {
                    __m256i q = _mm256_sra_epi32(acc, cn);
                    if (n > 0) q = _mm256_add_epi32(q, _mm256_and_si256(_mm256_sra_epi32(acc, cn1), one));
                    Store(out + c0, _mm256_min_epi32(_mm256_max_epi32(q, vlo), vhi));
                } else {
                    _mm256_store_si256(reinterpret_cast<__m256i*>(sums), acc);
                    for (int j = 0; j < 8; ++j)
                        out[c0 + j] = static_cast<T>(fixed::Requantise(sums[j], g.shift, g.relu != 0 ? 1 : 0, 0, false,
                                                                       sizeof(T) == 1 ? -128 : -2047, hi));
                }
            }
        }
    }
}

}  // namespace

// Channel counts off the vector width and very tall kernels take the shared
// rows.
void DilatedInt16RowsAvx2(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                          const int* bias, int row_begin, int row_end) {
    if (g.channels % 8 != 0 || g.kernel_h > 64)
        return DepthwiseInt16RowsAvx2(g, input, output, weights, bias, row_begin, row_end);
    RowsAvx2(g, input, output, weights, bias, row_begin, row_end);
}

void DilatedInt8RowsAvx2(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                         const signed char* weights, const int* bias, int row_begin, int row_end) {
    if (g.channels % 8 != 0 || g.kernel_h > 64)
        return DepthwiseInt8RowsAvx2(g, input, output, weights, bias, row_begin, row_end);
    RowsAvx2(g, input, output, weights, bias, row_begin, row_end);
}

}  // namespace brevalto::kernels

#endif
