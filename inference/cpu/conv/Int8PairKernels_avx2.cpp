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
#include "inference/cpu/conv/internal/FixedRequantAvx2.h"

namespace brevalto::kernels {

namespace {

constexpr int kRows = 4;

// The first width bytes of b.
inline void StoreFirst(__m128i b, int width, signed char* out) {
    alignas(16) signed char o[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(o), b);
    std::memcpy(out, o, static_cast<size_t>(width));
}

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

    __m256i Lanes(__m256i v) const { return fixed::RoundShiftClamp(v, count, count_half, lo, hi); }

    void Scalar(__m256i v, signed char* o) const {
        alignas(32) int32_t t[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(t), v);
        for (int l = 0; l < 8; ++l)
            o[l] = static_cast<signed char>(fixed::Requantise(t[l], shift, act, fa, false, -128, 127));
    }

    // Sixteen channels of one row from their sums (bias included); the first
    // width of them are written.
    void Store2(__m256i v0, __m256i v1, int width, signed char* out) const {
        __m128i bytes;
        if (vector) {
            const __m256i p = _mm256_permute4x64_epi64(_mm256_packs_epi32(Lanes(v0), Lanes(v1)), 0xd8);
            bytes = _mm_packs_epi16(_mm256_castsi256_si128(p), _mm256_extracti128_si256(p, 1));
        } else {
            alignas(16) signed char o[16];
            Scalar(v0, o);
            Scalar(v1, o + 8);
            bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(o));
        }
        if (width == 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        else
            StoreFirst(bytes, width, out);
    }

    // Eight channels, the first width of them written.
    void Store1(__m256i v, int width, signed char* out) const {
        __m128i bytes;
        if (vector) {
            const __m256i u = Lanes(v);
            const __m128i s16 = _mm_packs_epi32(_mm256_castsi256_si128(u), _mm256_extracti128_si256(u, 1));
            bytes = _mm_packs_epi16(s16, s16);
        } else {
            alignas(16) signed char o[16] = {};
            Scalar(v, o);
            bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(o));
        }
        if (width == 8)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
        else
            StoreFirst(bytes, width, out);
    }

    int shift, act, fa;
    bool vector;
    __m128i count{}, count_half{};
    __m256i lo, hi;
};

// The bias of channels [0, width) of eight; the sums start from it (the
// wrapping sum is the same in any order).
inline __m256i Bias(const int* bias, int width) {
    if (width >= 8) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bias));
    alignas(32) int32_t t[8] = {};
    if (width > 0) std::memcpy(t, bias, sizeof(int32_t) * width);
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(t));
}

inline __m256i Broadcast(const short* pair) {
    return _mm256_castps_si256(_mm256_broadcast_ss(reinterpret_cast<const float*>(pair)));
}

// R widened rows (x, row stride xs shorts) against P panels from w (panel
// stride kp * 16 shorts), channels n0 on.
template <int R, int P>
void Tile(const short* x, int64_t xs, int kp, const short* w, int n0, int N, const int* bias, const Requant& rq,
          signed char* out) {
    // The accumulators must stay in registers: the small loops are unrolled.
    const int width0 = N - n0 < 8 ? N - n0 : 8, width1 = N - n0 - 8 < 8 ? N - n0 - 8 : 8;
    const __m256i b0 = Bias(bias + n0, width0), b1 = P == 2 ? Bias(bias + n0 + 8, width1) : b0;
    __m256i acc[R][P];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 2
        for (int q = 0; q < P; ++q) acc[r][q] = q == 0 ? b0 : b1;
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
    for (int r = 0; r < R; ++r) {
        if (P == 2)
            rq.Store2(acc[r][0], acc[r][P - 1], 8 + width1, out + int64_t{r} * N + n0);
        else
            rq.Store1(acc[r][0], width0, out + int64_t{r} * N + n0);
    }
}

// The main tile, four rows by sixteen channels, written out so that the
// eight sums stay in registers.
void Tile4x2(const short* x, int64_t xs, int kp, const short* w, int n0, int N, const int* bias, const Requant& rq,
             signed char* out) {
    const int width1 = N - n0 - 8 < 8 ? N - n0 - 8 : 8;
    const __m256i b0 = Bias(bias + n0, 8), b1 = Bias(bias + n0 + 8, width1);
    __m256i a00 = b0, a01 = b1, a10 = b0, a11 = b1, a20 = b0, a21 = b1, a30 = b0, a31 = b1;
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
    rq.Store2(a00, a01, 8 + width1, out + n0);
    rq.Store2(a10, a11, 8 + width1, out + N + n0);
    rq.Store2(a20, a21, 8 + width1, out + 2 * int64_t{N} + n0);
    rq.Store2(a30, a31, 8 + width1, out + 3 * int64_t{N} + n0);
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
