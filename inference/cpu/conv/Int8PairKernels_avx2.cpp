// AVX2 form of the int8 pair product (Int8PairKernels.h): R rows by one or
// two panels of eight channels, one 16-bit pair multiply-add a lane per depth
// pair, and the requantisation of the common case (a rounding right shift,
// clamp, ReLU) eight channels at a time.  Left shifts and the hard sigmoid
// take the shared scalar requantisation.
#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "inference/cpu/conv/Int8PairKernels.h"
#include "inference/cpu/conv/internal/FixedRequant.h"

namespace brevalto::kernels {

namespace {

constexpr int kRows = 4;

struct Requant {
    Requant(int shift, int act, int fa) : shift(shift), act(act), fa(fa), vector(act != 2 && shift < 0) {
        const int n = shift < -64 ? 64 : -shift;  // every shift past 32 gives the same
        if (vector) {
            count = _mm_cvtsi32_si128(n);
            count_half = _mm_cvtsi32_si128(n - 1);
        }
        lo = _mm256_set1_epi32(act != 0 ? 0 : -128);
        hi = _mm256_set1_epi32(127);
    }

    // Channels [n, n + width) of one row from their sums (bias not added).
    void Store(__m256i sum, const int* bias, int width, signed char* out) const {
        __m256i b;
        if (width == 8) {
            b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bias));
        } else {
            alignas(32) int32_t t[8] = {};
            std::memcpy(t, bias, sizeof(int32_t) * width);
            b = _mm256_load_si256(reinterpret_cast<const __m256i*>(t));
        }
        const __m256i v = _mm256_add_epi32(sum, b);
        __m128i bytes;
        if (vector) {
            // floor(v / 2^n) plus the bit below the cut: the half rounded up,
            // with no intermediate that could leave 32 bits.
            const __m256i q = _mm256_sra_epi32(v, count);
            const __m256i r = _mm256_and_si256(_mm256_sra_epi32(v, count_half), _mm256_set1_epi32(1));
            const __m256i u = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(q, r), lo), hi);
            const __m128i s16 = _mm_packs_epi32(_mm256_castsi256_si128(u), _mm256_extracti128_si256(u, 1));
            bytes = _mm_packs_epi16(s16, s16);
        } else {
            alignas(32) int32_t t[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(t), v);
            alignas(16) signed char o[16] = {};
            for (int l = 0; l < 8; ++l)
                o[l] = static_cast<signed char>(fixed::Requantise(t[l], shift, act, fa, false, -128, 127));
            bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(o));
        }
        if (width == 8) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
        } else {
            alignas(16) signed char o[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(o), bytes);
            std::memcpy(out, o, static_cast<size_t>(width));
        }
    }

    int shift, act, fa;
    bool vector;
    __m128i count{}, count_half{};
    __m256i lo, hi;
};

inline __m256i Broadcast(const short* pair) {
    return _mm256_castps_si256(_mm256_broadcast_ss(reinterpret_cast<const float*>(pair)));
}

// R widened rows (x, row stride xs shorts) against P panels from w (panel
// stride kp * 16 shorts), channels n0 on.
template <int R, int P>
void Tile(const short* x, int64_t xs, int kp, const short* w, int n0, int N, const int* bias, const Requant& rq,
          signed char* out) {
    // The accumulators must stay in registers: the small loops are unrolled.
    __m256i acc[R][P];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 2
        for (int q = 0; q < P; ++q) acc[r][q] = _mm256_setzero_si256();
    const int64_t ps = int64_t{kp} * 16;
    for (int j = 0; j < kp; ++j) {
        __m256i wv[P];
#pragma GCC unroll 2
        for (int q = 0; q < P; ++q) wv[q] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + q * ps + j * 16));
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            const __m256i b = Broadcast(x + r * xs + 2 * j);
#pragma GCC unroll 2
            for (int q = 0; q < P; ++q) acc[r][q] = _mm256_add_epi32(acc[r][q], _mm256_madd_epi16(wv[q], b));
        }
    }
    for (int r = 0; r < R; ++r)
        for (int q = 0; q < P; ++q) {
            const int n = n0 + q * 8;
            const int width = N - n < 8 ? N - n : 8;
            rq.Store(acc[r][q], bias + n, width, out + int64_t{r} * N + n);
        }
}

// The main tile, four rows by sixteen channels, written out so that the
// eight sums stay in registers.
void Tile4x2(const short* x, int64_t xs, int kp, const short* w, int n0, int N, const int* bias, const Requant& rq,
             signed char* out) {
    __m256i a00 = _mm256_setzero_si256(), a01 = a00, a10 = a00, a11 = a00, a20 = a00, a21 = a00, a30 = a00,
            a31 = a00;
    const short* w1 = w + int64_t{kp} * 16;
    const short *x0 = x, *x1 = x + xs, *x2 = x + 2 * xs, *x3 = x + 3 * xs;
    for (int j = 0; j < kp; ++j) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + j * 16));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w1 + j * 16));
        __m256i b = Broadcast(x0 + 2 * j);
        a00 = _mm256_add_epi32(a00, _mm256_madd_epi16(v0, b));
        a01 = _mm256_add_epi32(a01, _mm256_madd_epi16(v1, b));
        b = Broadcast(x1 + 2 * j);
        a10 = _mm256_add_epi32(a10, _mm256_madd_epi16(v0, b));
        a11 = _mm256_add_epi32(a11, _mm256_madd_epi16(v1, b));
        b = Broadcast(x2 + 2 * j);
        a20 = _mm256_add_epi32(a20, _mm256_madd_epi16(v0, b));
        a21 = _mm256_add_epi32(a21, _mm256_madd_epi16(v1, b));
        b = Broadcast(x3 + 2 * j);
        a30 = _mm256_add_epi32(a30, _mm256_madd_epi16(v0, b));
        a31 = _mm256_add_epi32(a31, _mm256_madd_epi16(v1, b));
    }
    const int width1 = N - n0 - 8 < 8 ? N - n0 - 8 : 8;
    rq.Store(a00, bias + n0, 8, out + n0);
    rq.Store(a01, bias + n0 + 8, width1, out + n0 + 8);
    rq.Store(a10, bias + n0, 8, out + N + n0);
    rq.Store(a11, bias + n0 + 8, width1, out + N + n0 + 8);
    rq.Store(a20, bias + n0, 8, out + 2 * int64_t{N} + n0);
    rq.Store(a21, bias + n0 + 8, width1, out + 2 * int64_t{N} + n0 + 8);
    rq.Store(a30, bias + n0, 8, out + 3 * int64_t{N} + n0);
    rq.Store(a31, bias + n0 + 8, width1, out + 3 * int64_t{N} + n0 + 8);
}

template <int R>
void Rows(const short* x, int64_t xs, int kp, const short* packed, int N, const int* bias, const Requant& rq,
          signed char* out) {
    const int panels = (N + 7) / 8;
    int p = 0;
    for (; p + 2 <= panels; p += 2) {
        if (R == 4)
            Tile4x2(x, xs, kp, packed + int64_t{p} * kp * 16, p * 8, N, bias, rq, out);
        else
            Tile<R, 2>(x, xs, kp, packed + int64_t{p} * kp * 16, p * 8, N, bias, rq, out);
    }
    if (p < panels) Tile<R, 1>(x, xs, kp, packed + int64_t{p} * kp * 16, p * 8, N, bias, rq, out);
}
// Row a of depth K as kp int16 pairs (the odd depth's partner zero).
void Widen(const signed char* a, int K, int kp, short* dst) {
    int k = 0;
    for (; k + 16 <= K; k += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k),
                            _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k))));
    for (; k < K; ++k) dst[k] = a[k];
    for (; k < 2 * kp; ++k) dst[k] = 0;
}

}  // namespace

void Int8PairsAvx2(const signed char* in, signed char* out, const short* packed, const int* bias, int shift, int act,
                   int M, int K, int N, int fa) {
    const int depth = K > 0 ? K : 0, kp = (depth + 1) / 2;
    const int64_t xs = int64_t{kp} * 2;
    // Grown once per thread to the widest block it has seen.
    thread_local std::vector<short> widened;
    if (widened.size() < static_cast<size_t>(kRows * xs)) widened.resize(static_cast<size_t>(kRows * xs));
    const Requant rq(shift, act, fa);
    for (int m = 0; m < M; m += kRows) {
        const int rows = M - m < kRows ? M - m : kRows;
        for (int r = 0; r < rows; ++r) Widen(in + int64_t{m + r} * depth, depth, kp, widened.data() + r * xs);
        signed char* o = out + int64_t{m} * N;
        switch (rows) {
            case 4: Rows<4>(widened.data(), xs, kp, packed, N, bias, rq, o); break;
            case 3: Rows<3>(widened.data(), xs, kp, packed, N, bias, rq, o); break;
            case 2: Rows<2>(widened.data(), xs, kp, packed, N, bias, rq, o); break;
            default: Rows<1>(widened.data(), xs, kp, packed, N, bias, rq, o); break;
        }
    }
}

}  // namespace brevalto::kernels
