// AVX2 forms of the depthwise int16 and int8 rows and named kernels: eight
// channels in 32-bit lanes, each product exact in 32 bits, sums modulo 2^32
// as in the portable form.
#include "inference/cpu/conv/internal/DepthwiseFixedForms.h"
#include "inference/cpu/conv/internal/DepthwiseFixedRoutines.h"
#include "inference/cpu/conv/internal/FixedRequantAvx2.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include <cstring>
#include <vector>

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

// The int8 weights as the kernels read them: the stored view for the
// windows cut by the border, and the taps of a whole window in pairs, packed
// once per call: per pair, per block of eight channels, the two taps'
// weights interleaved as 16-bit values (an odd last tap with a zero partner),
// ready for one 16-bit multiply-add per pair and block. The packing lives in
// storage kept by the calling thread, so a warm frame allocates nothing; one
// call's weights are alive at a time on a thread, and the workers of that
// call only read them while the caller waits.
struct PairScratch {
    std::vector<int64_t> offset;
    std::vector<int16_t> packed;
};

PairScratch& pairScratch() {
    thread_local PairScratch scratch;
    return scratch;
}

struct PairWeights {
    static constexpr bool kPairs = true;
    StoredWeights<signed char> stored;
    int pairs = 0, blocks = 0;
    const int64_t* offset = nullptr;
    const int16_t* packed = nullptr;

    PairWeights(const DepthwiseGeometry& g, const signed char* w) : stored{w, g.kernel_w, g.channels} {
        const int C = g.channels, taps = g.kernel_h * g.kernel_w;
        pairs = (taps + 1) / 2;
        blocks = C / 8;
        PairScratch& scratch = pairScratch();
        scratch.offset.resize(2 * static_cast<size_t>(pairs));
        scratch.packed.assign(static_cast<size_t>(pairs) * blocks * 16, 0);
        for (int t = 0; t < 2 * pairs; ++t) {
            const int tap = t < taps ? t : taps - 1;
            const int ky = tap / g.kernel_w, kx = tap % g.kernel_w;
            scratch.offset[t] = (int64_t{ky} * g.dilation_h * g.in_w + int64_t{kx} * g.dilation_w) * C;
            if (t >= taps) continue;
            for (int c = 0; c < blocks * 8; ++c)
                scratch.packed[(static_cast<size_t>(t / 2) * blocks + c / 8) * 16 + (c % 8) * 2 + t % 2] =
                    int16_t{w[int64_t{tap} * C + c]};
        }
        offset = scratch.offset.data();
        packed = scratch.packed.data();
    }
    const signed char* at(int ky, int kx, int c0) const { return stored.at(ky, kx, c0); }
    const int16_t* pair(int p, int c0) const {
        return packed + (static_cast<size_t>(p) * blocks + c0 / 8) * 16;
    }
};

// Blocks of L channels in (L + 7) / 8 registers of eight 32-bit lanes.
struct Avx2Lanes {
    static PairWeights Int8Weights(const DepthwiseGeometry& g, const signed char* w) { return PairWeights(g, w); }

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

    // Every tap of N windows (`step` elements apart) for L (a multiple of 8)
    // channels, two taps a 16-bit multiply-add: the two inputs interleaved
    // and widened, against the packed weights, give each channel's two
    // products summed exactly (at most 2 * 2^14).  The sums stay in
    // registers over the whole window.
    template <int L, int N>
    [[gnu::always_inline]] static void PairWindow(Acc<L>* acc, const signed char* base, int64_t step,
                                                  const PairWeights& w, int c0) {
        static_assert(L % 8 == 0, "pairs serve whole blocks of eight channels");
        constexpr int K = L / 8;
        __m256i s[N][K];
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j)
#pragma GCC unroll 8
            for (int k = 0; k < K; ++k) s[j][k] = acc[j].v[k];
        const int64_t* off = w.offset;
        const int16_t* wp = w.pair(0, c0);
        const int64_t pair_step = int64_t{w.blocks} * 16;
        for (int p = 0; p < w.pairs; ++p, wp += pair_step) {
            const signed char* a = base + off[2 * p];
            const signed char* b = base + off[2 * p + 1];
            // Sixteen channels of both taps a load where the block has them.
#pragma GCC unroll 8
            for (int k = 0; k + 2 <= K; k += 2) {
                const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wp + 16 * k));
                const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wp + 16 * k + 16));
#pragma GCC unroll 8
                for (int j = 0; j < N; ++j) {
                    const __m128i xa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j * step + 8 * k));
                    const __m128i xb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j * step + 8 * k));
                    const __m256i x0 = _mm256_cvtepi8_epi16(_mm_unpacklo_epi8(xa, xb));
                    const __m256i x1 = _mm256_cvtepi8_epi16(_mm_unpackhi_epi8(xa, xb));
                    s[j][k] = _mm256_add_epi32(s[j][k], _mm256_madd_epi16(x0, y0));
                    s[j][k + 1] = _mm256_add_epi32(s[j][k + 1], _mm256_madd_epi16(x1, y1));
                }
            }
            if constexpr (K % 2 == 1) {
                constexpr int k = K - 1;
                const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wp + 16 * k));
#pragma GCC unroll 8
                for (int j = 0; j < N; ++j) {
                    const __m128i xa = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + j * step + 8 * k));
                    const __m128i xb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + j * step + 8 * k));
                    const __m256i x = _mm256_cvtepi8_epi16(_mm_unpacklo_epi8(xa, xb));
                    s[j][k] = _mm256_add_epi32(s[j][k], _mm256_madd_epi16(x, y));
                }
            }
        }
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j)
#pragma GCC unroll 8
            for (int k = 0; k < K; ++k) acc[j].v[k] = s[j][k];
    }

    // The int8 store for a right shift n >= 2, in fewer steps than the
    // shared rounding: with t = x >> (n - 1), (t + 1) >> 1 is x / 2^n rounded
    // half up (t + 1 cannot overflow); the saturating packs then clamp to
    // [-128, 127] exactly as the clamp would, and a byte maximum raises the
    // low end to 0 under relu.  Sixteen channels a pack.
    template <int L>
    [[gnu::always_inline]] static void StoreInt8(const Acc<L>& a, signed char* out, int n, int32_t lo) {
        const __m128i c1 = _mm_cvtsi32_si128(n - 1);
        const __m256i one = _mm256_set1_epi32(1);
        const auto round = [&](__m256i x) {
            return _mm256_srai_epi32(_mm256_add_epi32(_mm256_sra_epi32(x, c1), one), 1);
        };
        const __m128i floor8 = _mm_set1_epi8(static_cast<char>(lo > -128 ? lo : -128));
        int k = 0;
        for (; k + 2 <= L / 8; k += 2) {
            const __m256i w = _mm256_permute4x64_epi64(_mm256_packs_epi32(round(a.v[k]), round(a.v[k + 1])), 0xD8);
            const __m128i b = _mm_packs_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * k), _mm_max_epi8(b, floor8));
        }
        if (k < L / 8) {
            const __m256i r = round(a.v[k]);
            const __m128i h = _mm_packs_epi32(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * k), _mm_max_epi8(_mm_packs_epi16(h, h), floor8));
        }
    }

    template <int L, class T>
    [[gnu::always_inline]] static void Store(const Acc<L>& a, T* out, const OutRule& q) {
        const int n = -q.shift;
        const bool vector = q.shift < 0;
        if constexpr (sizeof(T) == 1 && L % 8 == 0) {
            if (n >= 2) {
                StoreInt8(a, out, n, q.lo);
                return;
            }
        }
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
