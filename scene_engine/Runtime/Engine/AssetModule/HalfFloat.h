#pragma once
// 16-bit half floats for the volume images.  Float2Half rounds half up,
// keeps a zero a zero of its sign, and gives 0 for anything whose exponent overflows (infinity, NaN, 65520 and
// up); numbers below the normal half range are not converted correctly, so
// callers lift tiny magnitudes first.

#include <cstdint>
#include <cstring>

namespace LustrinEngine {

inline uint16_t Float2Half(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    // The bit formula below would turn a zero into 2.0: a zero keeps its sign and stays zero.
    if ((b & 0x7FFFFFFFu) == 0) return uint16_t(b >> 16);
    // From 2^16 up (infinity and NaN too) the formula's exponent wraps into
    // garbage instead of the overflow pattern: they are out of range, 0.
    if (((b >> 23) & 0xFFu) >= 127u + 16u) return 0;
    const uint32_t s = (b >> 16) & 0x8000u;
    const uint32_t m = (b >> 13) & 0x3FFu;
    const uint32_t e = ((b >> 13) & 0xFC00u) + 0x4000u;
    const uint16_t h = uint16_t((s | m | e) + ((b >> 12) & 1u));
    return (h & 0x7C00u) == 0x7C00u ? uint16_t(0) : h;
}

// The inverse for normal halves; a zero pattern gives a zero of its sign.
inline float Half2Float(uint16_t bits) {
    const uint32_t sign = uint32_t(bits & 0x8000u) << 16;
    if ((bits & 0x7FFFu) == 0) {
        float zero;
        std::memcpy(&zero, &sign, sizeof zero);
        return zero;
    }
    const int exponent = (bits >> 10) & 0x1F;
    const int mantissa = bits & 0x3FF;
    // 2^(exponent - 25) * (1024 + mantissa)
    float v = float(1024 + mantissa);
    int shift = exponent - 25;
    while (shift > 0) v *= 2.0f, --shift;
    while (shift < 0) v *= 0.5f, ++shift;
    return sign ? -v : v;
}

}  // namespace LustrinEngine
