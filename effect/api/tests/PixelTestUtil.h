#pragma once
// Reference colour formulas (plain floating point) and frame builders for the
// pixel conversion tests.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "effect/api/vqe_pixel_format.h"

namespace pixeltest {

inline uint8_t clampRound(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

struct Yuv {
    uint8_t y, u, v;
};
struct Rgb {
    uint8_t r, g, b;
};

// BT.601 full range, the engine's documented coefficients.
inline Yuv rgbToYuv(Rgb c) {
    return {clampRound(0.299 * c.r + 0.587 * c.g + 0.114 * c.b),
            clampRound(-0.1687 * c.r - 0.3313 * c.g + 0.5 * c.b + 128.0),
            clampRound(0.5 * c.r - 0.4187 * c.g - 0.0813 * c.b + 128.0)};
}

inline Rgb yuvToRgb(Yuv c) {
    const double u = c.u - 128.0, v = c.v - 128.0;
    return {clampRound(c.y + 1.4 * v), clampRound(c.y - 0.343 * u - 0.711 * v),
            clampRound(c.y + 1.765 * u)};
}

// The video-range matrix of the NV12 video converter.
inline Rgb videoYuvToRgb(Yuv c) {
    const double y = c.y - 16.0, u = c.u - 128.0, v = c.v - 128.0;
    return {clampRound(1.164 * y + 1.793 * v), clampRound(1.164 * y - 0.213 * u - 0.533 * v),
            clampRound(1.164 * y + 2.112 * u)};
}

// Byte offsets of the U and V samples of chroma block (bx, by).
inline void chromaOffsets(int layout, int w, int h, int bx, int by, size_t* u, size_t* v) {
    const size_t luma = static_cast<size_t>(w) * h;
    if (layout == VQE_AI_PIXEL_FORMAT_I420) {
        *u = luma + static_cast<size_t>(by) * (w / 2) + bx;
        *v = luma + luma / 4 + static_cast<size_t>(by) * (w / 2) + bx;
    } else {
        const size_t pair = luma + static_cast<size_t>(by) * w + 2 * bx;
        *u = layout == VQE_AI_PIXEL_FORMAT_NV21 ? pair + 1 : pair;
        *v = layout == VQE_AI_PIXEL_FORMAT_NV21 ? pair : pair + 1;
    }
}

inline Yuv yuvAt(const std::vector<uint8_t>& f, int layout, int w, int h, int x, int y) {
    size_t u, v;
    chromaOffsets(layout, w, h, x / 2, y / 2, &u, &v);
    return {f[static_cast<size_t>(y) * w + x], f[u], f[v]};
}

// Reference RGBA of a whole YUV frame.
template <class F>
std::vector<uint8_t> referenceRgba(const std::vector<uint8_t>& f, int layout, int w, int h, F formula) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = formula(yuvAt(f, layout, w, h, x, y));
            uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    return out;
}

// Random luma per pixel, random chroma per 2x2 block.
inline std::vector<uint8_t> randomYuv(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> f(static_cast<size_t>(w) * h * 3 / 2);
    for (auto& b : f) b = static_cast<uint8_t>(rng() & 0xFF);
    return f;
}

// Frame of flat 2x2 blocks of random colours, so chroma sub-sampling loses nothing.
inline std::vector<uint8_t> blockyRgba(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> f(static_cast<size_t>(w) * h * 4);
    for (int by = 0; by < h / 2; ++by)
        for (int bx = 0; bx < w / 2; ++bx) {
            const uint32_t c = rng();
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    uint8_t* p = &f[((static_cast<size_t>(2 * by + dy)) * w + 2 * bx + dx) * 4];
                    p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF, p[3] = 255;
                }
        }
    return f;
}

// A YUV frame of four flat quadrants: colours[0] top-left, [1] top-right,
// [2] bottom-left, [3] bottom-right.  Width and height multiples of 4.
inline std::vector<uint8_t> quadrantYuv(int layout, int w, int h, const Yuv colours[4]) {
    std::vector<uint8_t> f(static_cast<size_t>(w) * h * 3 / 2);
    auto quadrant = [&](int x, int y) { return (y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f[static_cast<size_t>(y) * w + x] = colours[quadrant(x, y)].y;
    for (int by = 0; by < h / 2; ++by)
        for (int bx = 0; bx < w / 2; ++bx) {
            size_t u, v;
            chromaOffsets(layout, w, h, bx, by, &u, &v);
            f[u] = colours[quadrant(2 * bx, 2 * by)].u;
            f[v] = colours[quadrant(2 * bx, 2 * by)].v;
        }
    return f;
}

// Largest channel difference between two equally sized byte images.
inline int maxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int worst = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

}  // namespace pixeltest
