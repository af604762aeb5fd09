// AVX2 forms of the depthwise int16 and int8 rows: eight channels in 32-bit lanes,
// each product exact in 32 bits, sums modulo 2^32 as in
// the portable form; the channel tail goes through scalar code.
#include "inference/cpu/conv/internal/DepthwiseFixedForms.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

namespace brevalto::kernels {

namespace {

inline __m256i Widen(const short* p) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline __m256i Widen(const signed char* p) {
    return _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

template <class T>
void RowsAvx2(const DepthwiseGeometry& g, const T* input, T* output, const T* weights, const int* bias, int row_begin,
              int row_end) {
    const int32_t lo = sizeof(T) == 1 ? -128 : -2047, hi = sizeof(T) == 1 ? 127 : 2047;
    const int C = g.channels, C8 = C / 8 * 8;
    alignas(32) int32_t sums[8];
    for (int y = row_begin; y < row_end; ++y)
        for (int x = 0; x < g.out_w; ++x) {
            T* out = output + (int64_t{y} * g.out_w + x) * C;
            for (int c0 = 0; c0 < C; c0 += 8) {
                const bool full = c0 < C8;
                __m256i acc = _mm256_setzero_si256();
                int32_t tail[8] = {0, 0, 0, 0, 0, 0, 0, 0};
                for (int ky = 0; ky < g.kernel_h; ++ky) {
                    const int iy = y * g.stride_h - g.pad_top + ky * g.dilation_h;
                    if (iy < 0 || iy >= g.in_h) continue;
                    for (int kx = 0; kx < g.kernel_w; ++kx) {
                        const int ix = x * g.stride_w - g.pad_left + kx * g.dilation_w;
                        if (ix < 0 || ix >= g.in_w) continue;
                        const T* in = input + (int64_t{iy} * g.in_w + ix) * C + c0;
                        const T* w = weights + int64_t{ky * g.kernel_w + kx} * C + c0;
                        if (full) {
                            const __m256i a = Widen(in);
                            const __m256i b = Widen(w);
                            acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(a, b));
                        } else {
                            for (int j = 0; j < C - c0; ++j)
                                tail[j] = fixed::Add32(tail[j], int32_t{in[j]} * w[j]);
                        }
                    }
                }
                if (full) _mm256_store_si256(reinterpret_cast<__m256i*>(sums), acc);
                const int n = full ? 8 : C - c0;
                for (int j = 0; j < n; ++j)
                    out[c0 + j] = static_cast<T>(fixed::Requantise(fixed::Add32(full ? sums[j] : tail[j], bias[c0 + j]),
                                                                       g.shift, g.relu != 0 ? 1 : 0, 0, false, lo, hi));
            }
        }
}

}  // namespace

void DepthwiseInt16RowsAvx2(const DepthwiseGeometry& g, const short* input, short* output, const short* weights,
                            const int* bias, int row_begin, int row_end) {
    RowsAvx2(g, input, output, weights, bias, row_begin, row_end);
}

void DepthwiseInt8RowsAvx2(const DepthwiseGeometry& g, const signed char* input, signed char* output,
                           const signed char* weights, const int* bias, int row_begin, int row_end) {
    RowsAvx2(g, input, output, weights, bias, row_begin, row_end);
}

}  // namespace brevalto::kernels

#endif
