// AVX2 forms of the value conversions; each gives the bytes of its portable
// form (the tails run the same per-element rules).
#include <immintrin.h>

#include <cstdint>

#include "vision/core/internal/ValueKernels.h"

namespace vorpa {
namespace kernels {

void SubtractMeanAvx2(const unsigned char* in, signed char* out, int count, int mean) {
    const __m256i m = _mm256_set1_epi8(static_cast<char>(static_cast<uint8_t>(mean)));
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_sub_epi8(v, m));
    }
    SubtractMeanPortable(in + i, out + i, count - i, mean);
}

void SubtractMean16Avx2(const unsigned char* in, short* out, int count, int mean) {
    const __m256i m = _mm256_set1_epi16(static_cast<short>(static_cast<uint16_t>(mean)));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_sub_epi16(v, m));
    }
    SubtractMean16Portable(in + i, out + i, count - i, mean);
}

void CvtInputAsFloatAvx2(const unsigned char* in, float* out, int count, float m) {
    const float inv = 1.0f / m;
    const __m256 vm = _mm256_set1_ps(m), vinv = _mm256_set1_ps(inv);
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
        const __m128i parts[4] = {b0, _mm_srli_si128(b0, 8), b1, _mm_srli_si128(b1, 8)};
        for (int k = 0; k < 4; ++k) {
            const __m256 f = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(parts[k]));
            _mm256_storeu_ps(out + i + 8 * k, _mm256_mul_ps(_mm256_sub_ps(f, vm), vinv));
        }
    }
    for (; i < count; ++i) out[i] = (static_cast<float>(in[i]) - m) * inv;
}

void CvtOutputAsUint8Avx2(const float* in, unsigned char* out, int count, float s) {
    const __m256 vs = _mm256_set1_ps(s), top = _mm256_set1_ps(255.0f);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        __m256i q[4];
        for (int k = 0; k < 4; ++k) {
            const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(in + i + 8 * k), vs), vs);
            // min keeps a NaN (its second operand), which truncates to the
            // integer indefinite: negative like every value below 0, so the
            // unsigned packs below turn all of them into 0.
            q[k] = _mm256_cvttps_epi32(_mm256_min_ps(top, v));
        }
        const __m256i p = _mm256_packus_epi16(_mm256_packus_epi32(q[0], q[1]), _mm256_packus_epi32(q[2], q[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(p, order));
    }
    for (; i < count; ++i) out[i] = OutputTailValue(in[i]);
}

namespace {

// 16 values of the fixed-point block rule.
inline __m256i FixedBlock16(__m256i x, int fl) {
    const int sh = 7 - fl;
    __m256i s;
    if (sh >= 0) {
        // Shifting by 15 saturates every non-zero value exactly as any
        // larger shift would.
        const int k = sh > 15 ? 15 : sh;
        const __m256i hi = _mm256_set1_epi16(static_cast<short>(32767 >> k));
        const __m256i lo = _mm256_set1_epi16(static_cast<short>(-32768 >> k));
        s = _mm256_sll_epi16(x, _mm_cvtsi32_si128(k));
        s = _mm256_blendv_epi8(s, _mm256_set1_epi16(32767), _mm256_cmpgt_epi16(x, hi));
        s = _mm256_blendv_epi8(s, _mm256_set1_epi16(-32768), _mm256_cmpgt_epi16(lo, x));
    } else {
        const int k = -sh > 15 ? 15 : -sh;
        s = _mm256_sra_epi16(x, _mm_cvtsi32_si128(k));
    }
    return _mm256_add_epi16(s, _mm256_set1_epi16(128));
}

inline void StoreBytes(unsigned char* out, __m256i a, __m256i b) {
    const __m256i p = _mm256_packus_epi16(a, b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(p, 0xD8));
}

}  // namespace

void ConvertInt16ToUint8Avx2(const short* in, unsigned char* out, int count, int fl) {
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16));
        StoreBytes(out + i, FixedBlock16(a, fl), FixedBlock16(b, fl));
    }
    for (; i < count; ++i) out[i] = FixedTailValue(in[i], fl);
}

void ConvertInt8ToUint8Avx2(const signed char* in, unsigned char* out, int count, int fl) {
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i a = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
        const __m256i b = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16)));
        StoreBytes(out + i, FixedBlock16(a, fl), FixedBlock16(b, fl));
    }
    for (; i < count; ++i) out[i] = FixedTailValue(in[i], fl);
}

}  // namespace kernels
}  // namespace vorpa
