#pragma once
// The two forms of the value conversion kernels and the per-element rules
// both share, so that the block paths and the tails agree by construction.
#include <cmath>
#include <cstdint>

namespace vorpa {
namespace kernels {

// Block rule of CvtOutputAsUint8: truncation toward zero, NaN and negatives
// give 0, saturation at 255.
inline unsigned char OutputBlockValue(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<unsigned char>(static_cast<int>(v));
}

// Tail rule of CvtOutputAsUint8: 127.5 fixed, round to nearest even.
inline unsigned char OutputTailValue(float in) {
    const float v = in * 127.5f + 127.5f;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<unsigned char>(std::nearbyint(v));
}

// Block rule of the fixed-point converters: saturating shift by 7 - fl,
// 16-bit wrapping addition of 128, unsigned saturation.
inline unsigned char FixedBlockValue(int v, int fl) {
    const int sh = 7 - fl;
    int32_t s;
    if (sh >= 0) {
        if (v == 0) {
            s = 0;
        } else if (sh >= 16) {
            s = v > 0 ? 32767 : -32768;
        } else {
            s = v * (1 << sh);
            s = s > 32767 ? 32767 : (s < -32768 ? -32768 : s);
        }
    } else {
        s = v >> (-sh > 31 ? 31 : -sh);
    }
    const int16_t w = static_cast<int16_t>(static_cast<uint16_t>(s + 128));
    return static_cast<unsigned char>(w < 0 ? 0 : (w > 255 ? 255 : w));
}

// Tail rule of the fixed-point converters: v * 128 / 2^fl + 128, rounded to
// nearest (ties to even), clamped.
inline unsigned char FixedTailValue(int v, int fl) {
    const double r = std::nearbyint(std::ldexp(static_cast<double>(v) * 128.0, -fl) + 128.0);
    if (!(r > 0.0)) return 0;
    return static_cast<unsigned char>(r > 255.0 ? 255.0 : r);
}

// Portable forms.
void SubtractMeanPortable(const unsigned char* in, signed char* out, int count, int mean);
void SubtractMean16Portable(const unsigned char* in, short* out, int count, int mean);
void CvtInputAsFloatPortable(const unsigned char* in, float* out, int count, float m);
void CvtOutputAsUint8Portable(const float* in, unsigned char* out, int count, float s);
void ConvertInt16ToUint8Portable(const short* in, unsigned char* out, int count, int fl);
void ConvertInt8ToUint8Portable(const signed char* in, unsigned char* out, int count, int fl);

// AVX2 forms (defined only in builds with the x86 kernels).
void SubtractMeanAvx2(const unsigned char* in, signed char* out, int count, int mean);
void SubtractMean16Avx2(const unsigned char* in, short* out, int count, int mean);
void CvtInputAsFloatAvx2(const unsigned char* in, float* out, int count, float m);
void CvtOutputAsUint8Avx2(const float* in, unsigned char* out, int count, float s);
void ConvertInt16ToUint8Avx2(const short* in, unsigned char* out, int count, int fl);
void ConvertInt8ToUint8Avx2(const signed char* in, unsigned char* out, int count, int fl);

}  // namespace kernels
}  // namespace vorpa
