// AVX2 bodies of the fixed-point GEMM kernels.  int16 products go through
// 16-bit multiply-add into 32-bit lanes (two products a lane; the lane sums
// wrap exactly like the 32-bit sums they feed), int8 values are sign-extended
// to 16 bits first, so their pair sums are exact.  Sums are handed to the
// same scalar requantisation as the portable forms.
#include <immintrin.h>

#include <cstdint>

#include "inference/cpu/conv/internal/FixedRequant.h"
#include "inference/cpu/conv/internal/GemmFixedForms.h"

namespace brevalto::kernels {

namespace {

constexpr int kChunk = 512;

inline short Out16(int64_t acc, int shift, int act, int fa, bool wide64) {
    return static_cast<short>(fixed::Requantise(acc, shift, act, fa, wide64, -2047, 2047));
}

inline int32_t Pair(short lo, short hi) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(lo)) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16));
}

inline int32_t HorizontalSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xb1));
    return _mm_cvtsi128_si32(s);
}

// R rows x one 16-channel panel over depths [k0, k1) (k1 - k0 even except at
// the end of the depth), added to acc[r][16] in channel order.
template <int R>
void PanelSpan(const short* const* rows, const short* w, int k0, int k1, int32_t (*acc)[16]) {
    __m256i lo[R], hi[R];
    for (int r = 0; r < R; ++r) lo[r] = hi[r] = _mm256_setzero_si256();
    int k = k0;
    for (; k + 1 < k1; k += 2) {
        const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + int64_t{k} * 16));
        const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + int64_t{k + 1} * 16));
        const __m256i wl = _mm256_unpacklo_epi16(w0, w1);  // channels 0-3 | 8-11
        const __m256i wh = _mm256_unpackhi_epi16(w0, w1);  // channels 4-7 | 12-15
        for (int r = 0; r < R; ++r) {
            const __m256i x = _mm256_set1_epi32(Pair(rows[r][k], rows[r][k + 1]));
            lo[r] = _mm256_add_epi32(lo[r], _mm256_madd_epi16(wl, x));
            hi[r] = _mm256_add_epi32(hi[r], _mm256_madd_epi16(wh, x));
        }
    }
    if (k < k1) {
        const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + int64_t{k} * 16));
        const __m256i z = _mm256_setzero_si256();
        const __m256i wl = _mm256_unpacklo_epi16(w0, z);
        const __m256i wh = _mm256_unpackhi_epi16(w0, z);
        for (int r = 0; r < R; ++r) {
            const __m256i x = _mm256_set1_epi32(Pair(rows[r][k], 0));
            lo[r] = _mm256_add_epi32(lo[r], _mm256_madd_epi16(wl, x));
            hi[r] = _mm256_add_epi32(hi[r], _mm256_madd_epi16(wh, x));
        }
    }
    for (int r = 0; r < R; ++r) {
        alignas(32) int32_t v[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(v), _mm256_permute2x128_si256(lo[r], hi[r], 0x20));
        _mm256_store_si256(reinterpret_cast<__m256i*>(v + 8), _mm256_permute2x128_si256(lo[r], hi[r], 0x31));
        for (int l = 0; l < 16; ++l) acc[r][l] = v[l];
    }
}

template <int R>
void PanelRows(const short* in, short* out, const short* W, const int* bias, int shift, int act, int m0, int K,
               int N, int n0, int panels, int fa, bool chunked) {
    const short* rows[R];
    for (int r = 0; r < R; ++r) rows[r] = in + int64_t{m0 + r} * K;
    for (int p = 0; p < panels; ++p) {
        const short* w = W + int64_t{p} * 16 * K;
        const int nb = n0 + p * 16;
        int32_t part[R][16];
        if (!chunked) {
            PanelSpan<R>(rows, w, 0, K, part);
            for (int r = 0; r < R; ++r)
                for (int l = 0; l < 16; ++l)
                    out[int64_t{m0 + r} * N + nb + l] =
                        Out16(fixed::Add32(part[r][l], bias[nb + l]), shift, act, fa, false);
            continue;
        }
        int64_t total[R][16] = {};
        for (int k0 = 0; k0 < K; k0 += kChunk) {
            PanelSpan<R>(rows, w, k0, K - k0 > kChunk ? k0 + kChunk : K, part);
            for (int r = 0; r < R; ++r)
                for (int l = 0; l < 16; ++l) total[r][l] += part[r][l];
        }
        for (int r = 0; r < R; ++r)
            for (int l = 0; l < 16; ++l)
                out[int64_t{m0 + r} * N + nb + l] = Out16(total[r][l] + bias[nb + l], shift, act, fa, true);
    }
}

}  // namespace

void Int16Panels16Avx2(const short* in, short* out, const short* W, const int* bias, int shift, int act, int M, int K,
                       int N, int n0, int panels, int fa, bool chunked) {
    if (K < 0) K = 0;
    int m = 0;
    for (; m + 4 <= M; m += 4) PanelRows<4>(in, out, W, bias, shift, act, m, K, N, n0, panels, fa, chunked);
    for (; m < M; ++m) PanelRows<1>(in, out, W, bias, shift, act, m, K, N, n0, panels, fa, chunked);
}

void Int16PlainAvx2(const short* in, short* out, const short* W, const int* bias, int shift, int act, int M, int K,
                    int N, int fa, bool lanes4) {
    const int depth = K > 0 ? K : 0;
    for (int m = 0; m < M; ++m) {
        const short* a = in + int64_t{m} * depth;
        for (int n = 0; n < N; ++n) {
            const short* w = W + int64_t{n} * depth;
            int64_t acc;
            if (lanes4) {
                // Lane l of the 8-wide products holds depth k + l: lanes l and
                // l + 4 belong to the same k mod 4.
                __m256i s = _mm256_setzero_si256();
                int k = 0;
                for (; k + 8 <= depth; k += 8) {
                    const __m256i x = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)));
                    const __m256i y = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k)));
                    s = _mm256_add_epi32(s, _mm256_mullo_epi32(x, y));
                }
                alignas(32) int32_t v[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(v), s);
                int32_t part[4];
                for (int l = 0; l < 4; ++l) part[l] = fixed::Add32(v[l], v[l + 4]);
                for (; k < depth; ++k) part[k % 4] = fixed::Add32(part[k % 4], int32_t{a[k]} * w[k]);
                acc = int64_t{part[0]} + part[1] + part[2] + part[3] + bias[n];
            } else {
                __m256i s = _mm256_setzero_si256();
                int k = 0;
                for (; k + 16 <= depth; k += 16)
                    s = _mm256_add_epi32(
                        s, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + k)),
                                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + k))));
                int32_t sum = HorizontalSum(s);
                for (; k < depth; ++k) sum = fixed::Add32(sum, int32_t{a[k]} * w[k]);
                acc = fixed::Add32(sum, bias[n]);
            }
            out[int64_t{m} * N + n] = Out16(acc, shift, act, fa, lanes4);
        }
    }
}

void Int8DotAvx2(const signed char* in, signed char* out, const signed char* W, const int* bias, int shift, int act,
                 int M, int K, int N, int fa, bool grouped) {
    const int depth = K > 0 ? K : 0;
    const int chunks = depth / 16;
    const int chunk_stride = grouped ? 128 : 16;
    // Row layouts take an 8-byte step after the 16-byte chunks.
    const bool half = !grouped && depth - chunks * 16 >= 8;
    const int done = chunks * 16 + (half ? 8 : 0);
    for (int m = 0; m < M; ++m) {
        const signed char* a = in + int64_t{m} * depth;
        // Four channels at a time share each widened input chunk.
        for (int n = 0; n < N; n += 4) {
            const int count = N - n < 4 ? N - n : 4;
            const signed char* w[4];
            for (int c = 0; c < 4; ++c) {
                const int ch = n + (c < count ? c : 0);
                w[c] = grouped ? W + int64_t{ch / 8} * 8 * depth + (ch % 8) * 16 : W + int64_t{ch} * depth;
            }
            __m256i s[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                            _mm256_setzero_si256()};
            for (int j = 0; j < chunks; ++j) {
                const __m256i x =
                    _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j * 16)));
                for (int c = 0; c < 4; ++c) {
                    const __m256i y = _mm256_cvtepi8_epi16(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(w[c] + int64_t{j} * chunk_stride)));
                    s[c] = _mm256_add_epi32(s[c], _mm256_madd_epi16(x, y));
                }
            }
            if (half) {
                const __m128i x =
                    _mm_cvtepi8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + chunks * 16)));
                for (int c = 0; c < 4; ++c) {
                    const __m128i y =
                        _mm_cvtepi8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w[c] + chunks * 16)));
                    s[c] = _mm256_add_epi32(s[c], _mm256_zextsi128_si256(_mm_madd_epi16(x, y)));
                }
            }
            // The four sums side by side: lanes c of both halves belong to channel c.
            const __m256i h = _mm256_hadd_epi32(_mm256_hadd_epi32(s[0], s[1]), _mm256_hadd_epi32(s[2], s[3]));
            alignas(16) int32_t sums[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(sums),
                            _mm_add_epi32(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1)));
            for (int c = 0; c < count; ++c) {
                int32_t sum = fixed::Add32(sums[c], bias[n + c]);
                for (int k = done; k < depth; ++k) {
                    const signed char wv = grouped ? w[c][(k / 16) * 128 + k % 16] : w[c][k];
                    sum = fixed::Add32(sum, int32_t{a[k]} * wv);
                }
                out[int64_t{m} * N + n + c] =
                    static_cast<signed char>(fixed::Requantise(sum, shift, act, fa, false, -128, 127));
            }
        }
    }
}

// Narrow panels (8 or 4 channels): depth pairs interleaved per channel and
// multiplied against the broadcast input pair, R rows at a time.
template <int B, int R>
void NarrowRows(const short* in, short* out, const short* W, const int* bias, int shift, int act, int m0, int K,
                int N, int n0, int fa) {
    __m128i acc[R][B / 4];
    for (int r = 0; r < R; ++r)
        for (int g = 0; g < B / 4; ++g) acc[r][g] = _mm_setzero_si128();
    int k = 0;
    for (; k < K; k += 2) {
        __m128i w0, w1;
        if (B == 8) {
            w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(W + int64_t{k} * 8));
            w1 = k + 1 < K ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(W + int64_t{k + 1} * 8))
                           : _mm_setzero_si128();
        } else {
            w0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(W + int64_t{k} * 4));
            w1 = k + 1 < K ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(W + int64_t{k + 1} * 4))
                           : _mm_setzero_si128();
        }
        const __m128i lo = _mm_unpacklo_epi16(w0, w1);  // channels 0-3
        const __m128i hi = _mm_unpackhi_epi16(w0, w1);  // channels 4-7
        for (int r = 0; r < R; ++r) {
            const short* a = in + int64_t{m0 + r} * K;
            const __m128i x = _mm_set1_epi32(Pair(a[k], k + 1 < K ? a[k + 1] : 0));
            acc[r][0] = _mm_add_epi32(acc[r][0], _mm_madd_epi16(lo, x));
            if (B == 8) acc[r][B / 4 - 1] = _mm_add_epi32(acc[r][B / 4 - 1], _mm_madd_epi16(hi, x));
        }
    }
    for (int r = 0; r < R; ++r) {
        alignas(16) int32_t v[8];
        for (int g = 0; g < B / 4; ++g) _mm_store_si128(reinterpret_cast<__m128i*>(v + 4 * g), acc[r][g]);
        for (int l = 0; l < B; ++l)
            out[int64_t{m0 + r} * N + n0 + l] = Out16(fixed::Add32(v[l], bias[n0 + l]), shift, act, fa, false);
    }
}

void Int16PanelsNarrowAvx2(const short* in, short* out, const short* W, const int* bias, int shift, int act, int M,
                           int K, int N, int n0, int width, int fa) {
    if (K < 0) K = 0;
    int m = 0;
    if (width == 8) {
        for (; m + 4 <= M; m += 4) NarrowRows<8, 4>(in, out, W, bias, shift, act, m, K, N, n0, fa);
        for (; m < M; ++m) NarrowRows<8, 1>(in, out, W, bias, shift, act, m, K, N, n0, fa);
    } else {
        for (; m + 4 <= M; m += 4) NarrowRows<4, 4>(in, out, W, bias, shift, act, m, K, N, n0, fa);
        for (; m < M; ++m) NarrowRows<4, 1>(in, out, W, bias, shift, act, m, K, N, n0, fa);
    }
}

}  // namespace brevalto::kernels
