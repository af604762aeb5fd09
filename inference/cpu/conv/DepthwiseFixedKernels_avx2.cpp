// AVX2 forms of the depthwise int16 and int8 rows and named kernels: eight
// channels in 32-bit lanes, each product exact in 32 bits, sums modulo 2^32
// as in the portable form.
#include "inference/cpu/conv/internal/DepthwiseFixedForms.h"
#include "inference/cpu/conv/internal/DepthwiseFixedRoutines.h"
#include "inference/cpu/conv/internal/FixedRequantAvx2.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cstring>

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

// Eight int32 lanes (already within the element's range) to eight elements.
inline void Narrow(short* out, __m256i v) {
    const __m128i p = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), p);
}
inline void Narrow(signed char* out, __m256i v) {
    const __m128i p = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi16(p, p));
}

// N (1 to 8) elements widened to eight 32-bit lanes; lanes past N are zero.
template <int N, class T>
inline __m256i WidenN(const T* p) {
    if constexpr (N == 8) {
        return Widen(p);
    } else if constexpr (N == 4 && sizeof(T) == 2) {
        return _mm256_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    } else if constexpr (N == 4) {
        int32_t four;
        std::memcpy(&four, p, 4);
        return _mm256_cvtepi8_epi32(_mm_cvtsi32_si128(four));
    } else {
        T tmp[16] = {};
        std::memcpy(tmp, p, N * sizeof(T));
        return Widen(tmp);
    }
}

// Blocks of L channels in (L + 7) / 8 registers of eight 32-bit lanes.
struct Avx2Lanes {
    template <int L>
    struct Acc {
        __m256i v[(L + 7) / 8];
    };
    static constexpr int Lanes(int L, int k) { return L - 8 * k < 8 ? L - 8 * k : 8; }

    template <int L>
    static Acc<L> Bias(const int* b) {
        Acc<L> a;
        for (int k = 0; k < (L + 7) / 8; ++k) {
            if (Lanes(L, k) == 8) {
                a.v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 8 * k));
            } else {
                alignas(32) int32_t tmp[8] = {};
                std::memcpy(tmp, b + 8 * k, Lanes(L, k) * sizeof(int32_t));
                a.v[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tmp));
            }
        }
        return a;
    }

    template <int L, class T>
    static void Tap(Acc<L>& a, const T* in, const T* w) {
        for (int k = 0; k < (L + 7) / 8; ++k) {
            constexpr int kFull = L >= 8 ? 8 : L;
            const __m256i x = WidenN<kFull>(in + 8 * k), y = WidenN<kFull>(w + 8 * k);
            a.v[k] = _mm256_add_epi32(a.v[k], _mm256_mullo_epi32(x, y));
        }
    }

    template <int L, class T>
    static void Store(const Acc<L>& a, T* out, const OutRule& q) {
        const int n = -q.shift;
        const bool vector = q.shift < 0;
        const __m256i vlo = _mm256_set1_epi32(q.lo), vhi = _mm256_set1_epi32(q.hi);
        const __m128i cn = _mm_cvtsi32_si128(vector ? n : 0), cn1 = _mm_cvtsi32_si128(vector ? n - 1 : 0);
        for (int k = 0; k < (L + 7) / 8; ++k) {
            const int lanes = Lanes(L, k);
            T* o = out + 8 * k;
            if (!vector) {
                alignas(32) int32_t sums[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(sums), a.v[k]);
                for (int j = 0; j < lanes; ++j)
                    o[j] = static_cast<T>(fixed::Requantise(sums[j], q.shift, 0, 0, false, q.lo, q.hi));
                continue;
            }
            const __m256i r = fixed::RoundShiftClamp(a.v[k], cn, cn1, vlo, vhi);
            if (lanes == 8) {
                Narrow(o, r);
            } else {
                T tmp[16];
                Narrow(tmp, r);
                std::memcpy(o, tmp, lanes * sizeof(T));
            }
        }
    }
};

}  // namespace

const DepthwiseInt16Set& DepthwiseInt16Avx2() {
    static const DepthwiseInt16Set set = DepthwiseRoutines<Avx2Lanes>::Int16();
    return set;
}
const DepthwiseInt8Set& DepthwiseInt8Avx2() {
    static const DepthwiseInt8Set set = DepthwiseRoutines<Avx2Lanes>::Int8();
    return set;
}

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
