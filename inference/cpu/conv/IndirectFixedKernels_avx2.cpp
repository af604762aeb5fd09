// AVX2 forms of the fixed-point indirect micro-kernels: the eight output
// channels of a block in the lanes, products widened to 32 bits before any
// addition (int8 pairs through _mm256_madd_epi16 of sign-extended bytes), so
// the sums equal the portable forms' modulo 2^32.
#include "inference/cpu/conv/internal/IndirectFixedForms.h"

#if defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

namespace brevalto::kernels {

void Int16Indirect4x8Avx2(size_t mr, size_t nc, size_t kc, size_t ks, const short** indirection, const short* packed,
                          short* output, const int* bias, size_t cm_stride, size_t MR, size_t NR, int relu,
                          int shift) {
    if (NR != 8) {
        Int16Indirect4x8Portable(mr, nc, kc, ks, indirection, packed, output, bias, cm_stride, MR, NR, relu, shift);
        return;
    }
    const size_t taps = ks / MR;
    alignas(32) int32_t sums[8];
    for (size_t p = 0; p < mr; ++p) {
        __m256i acc = _mm256_setzero_si256();
        for (size_t k = 0; k < taps; ++k) {
            const short* a = indirection[k * MR + p];
            const short* w = packed + k * kc * 8;
            size_t c = 0;
            // Two channels a step: (a0, a1) pairs against interleaved weights.
            for (; c + 2 <= kc; c += 2) {
                const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + c * 8));
                const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + c * 8 + 8));
                const __m256i ww = _mm256_set_m128i(_mm_unpackhi_epi16(w0, w1), _mm_unpacklo_epi16(w0, w1));
                const int32_t pair = static_cast<int32_t>(static_cast<uint16_t>(a[c]) |
                                                          (static_cast<uint32_t>(static_cast<uint16_t>(a[c + 1])) << 16));
                acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_set1_epi32(pair), ww));
            }
            for (; c < kc; ++c) {
                const __m256i wv =
                    _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + c * 8)));
                acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(_mm256_set1_epi32(a[c]), wv));
            }
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums), acc);
        for (size_t j = 0; j < nc; ++j) output[p * cm_stride + j] = StoreFixed<short>(sums[j], bias[j], relu, shift);
    }
}

void Int8Indirect2x8Avx2(size_t mr, size_t nc, size_t kc, size_t ks, const signed char** indirection,
                         const signed char* packed, signed char* output, const int* bias, size_t cm_stride, size_t MR,
                         size_t, int relu, int shift) {
    const size_t taps = ks / MR;
    alignas(32) int32_t sums[8];
    for (size_t p = 0; p < mr; ++p) {
        // lo: outputs 0-3, hi: outputs 4-7, each lane one (output, channel pair).
        __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
        for (size_t k = 0; k < taps; ++k) {
            const signed char* a = indirection[k * MR + p];
            for (size_t r = 0; r < kc; r += 8) {
                const signed char* blk = packed + (k * (kc / 8) + r / 8) * 64;
                // Inputs 0-3 repeated for the four outputs, then inputs 4-7.
                int32_t q0, q1;
                __builtin_memcpy(&q0, a + r, 4);
                __builtin_memcpy(&q1, a + r + 4, 4);
                const __m256i x0 = _mm256_cvtepi8_epi16(_mm_set1_epi32(q0));
                const __m256i x1 = _mm256_cvtepi8_epi16(_mm_set1_epi32(q1));
                const __m256i w00 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blk)));
                const __m256i w01 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blk + 16)));
                const __m256i w10 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blk + 32)));
                const __m256i w11 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blk + 48)));
                lo = _mm256_add_epi32(lo, _mm256_add_epi32(_mm256_madd_epi16(x0, w00), _mm256_madd_epi16(x1, w01)));
                hi = _mm256_add_epi32(hi, _mm256_add_epi32(_mm256_madd_epi16(x0, w10), _mm256_madd_epi16(x1, w11)));
            }
        }
        // Lanes 2o, 2o + 1 of lo hold output o's two pair sums (o < 4).
        const __m256i h = _mm256_hadd_epi32(lo, hi);  // per 128: lo0 lo1 hi0 hi1 | lo2 lo3 hi2 hi3
        const __m256i v = _mm256_permute4x64_epi64(h, 0xD8);  // lo0 lo1 lo2 lo3 hi0 hi1 hi2 hi3
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums), v);
        for (size_t j = 0; j < nc; ++j)
            output[p * cm_stride + j] = StoreFixed<signed char>(sums[j], bias[j], relu, shift);
    }
}

}  // namespace brevalto::kernels

#endif
