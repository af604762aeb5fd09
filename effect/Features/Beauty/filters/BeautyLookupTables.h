#pragma once
// Layouts of the beauty look-up images, and tables made from a colour
// transform in them (header-only, so tools/lutgen and tests share it).
//
//  - 8 x 8: 512 x 512 texels, 64 tiles of 64 x 64; tile n (blue n / 63) sits
//    in column n mod 8, row n / 8; red runs along x and green along y, texel
//    t of a tile standing for t / 63.
//  - 4 x 4: 256 x 256 texels, 16 tiles of 64 x 64 (blue n / 15); a colour is
//    looked up at rg x 0.234375 + 0.0078125 inside its tile, so a texel at
//    texture coordinate p (within the tile) stands for (p - 0.0078125) /
//    0.234375, limited to [0, 1].
//  - Grey curve: 256 x 1; the curve of a channel value l is read at (l, 0.5),
//    so texel x stands for (x + 0.5) / 256.
// Images are RGBA8, row 0 first (texture y 0).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace VQE {
namespace BeautyLookupTables {

struct Rgb {
    float r, g, b;
};

inline float clamp01(float v) { return std::min(1.f, std::max(0.f, v)); }
inline uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.f)); }

inline void put(std::vector<uint8_t>& out, int index, Rgb c) {
    out[index * 4 + 0] = toByte(c.r);
    out[index * 4 + 1] = toByte(c.g);
    out[index * 4 + 2] = toByte(c.b);
    out[index * 4 + 3] = 255;
}

template <class Transform>
std::vector<uint8_t> table8x8(Transform transform) {
    std::vector<uint8_t> out(512 * 512 * 4);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const int tile = (y / 64) * 8 + x / 64;
            put(out, y * 512 + x, transform(Rgb{(x % 64) / 63.f, (y % 64) / 63.f, tile / 63.f}));
        }
    return out;
}

template <class Transform>
std::vector<uint8_t> table4x4(Transform transform) {
    std::vector<uint8_t> out(256 * 256 * 4);
    auto level = [](int t) { return clamp01(((t + 0.5f) / 256.f - 0.0078125f) / 0.234375f); };
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int tile = (y / 64) * 4 + x / 64;
            put(out, y * 256 + x, transform(Rgb{level(x % 64), level(y % 64), tile / 15.f}));
        }
    return out;
}

template <class Curve>
std::vector<uint8_t> grayCurve(Curve curve) {
    std::vector<uint8_t> out(256 * 4);
    for (int x = 0; x < 256; ++x) {
        const float l = (x + 0.5f) / 256.f;
        put(out, x, Rgb{curve(l), curve(l), curve(l)});
    }
    return out;
}

inline Rgb identity(Rgb c) { return c; }
inline float identityCurve(float l) { return l; }

}  // namespace BeautyLookupTables
}  // namespace VQE
