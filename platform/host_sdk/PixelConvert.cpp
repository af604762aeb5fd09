#include "platform/host_sdk/PixelConvert.h"

#include <cstdint>
#include <limits>

namespace tavro::media {
namespace {

// Plane sizes are kept below 2^31 so every index fits an int on the engine side too.
constexpr size_t kMaxBytes = static_cast<size_t>(std::numeric_limits<int32_t>::max());

uint8_t clamp8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

size_t i420Size(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    if (w > kMaxBytes / h) return 0;
    const size_t luma = w * h;
    const size_t chroma = ((w + 1) / 2) * ((h + 1) / 2);
    const size_t total = luma + 2 * chroma;
    return total > kMaxBytes ? 0 : total;
}

size_t rgbaSize(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    if (w > kMaxBytes / 4 / h) return 0;
    return w * h * 4;
}

bool i420ToRgba(const uint8_t* i420, int width, int height, uint8_t* rgba) {
    if (!i420 || !rgba || !i420Size(width, height) || !rgbaSize(width, height)) return false;
    const size_t w = width, h = height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    const uint8_t* yp = i420;
    const uint8_t* up = yp + w * h;
    const uint8_t* vp = up + cw * ch;
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const int c = 298 * (yp[y * w + x] - 16);
            const int d = up[(y / 2) * cw + x / 2] - 128;
            const int e = vp[(y / 2) * cw + x / 2] - 128;
            uint8_t* o = rgba + (y * w + x) * 4;
            o[0] = clamp8((c + 409 * e + 128) >> 8);
            o[1] = clamp8((c - 100 * d - 208 * e + 128) >> 8);
            o[2] = clamp8((c + 516 * d + 128) >> 8);
            o[3] = 255;
        }
    }
    return true;
}

bool rgbaToI420(const uint8_t* rgba, int width, int height, uint8_t* i420) {
    if (!i420 || !rgba || !i420Size(width, height) || !rgbaSize(width, height)) return false;
    const size_t w = width, h = height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    uint8_t* yp = i420;
    uint8_t* up = yp + w * h;
    uint8_t* vp = up + cw * ch;
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* p = rgba + (y * w + x) * 4;
            yp[y * w + x] = clamp8(((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16);
        }
    }
    // Chroma from the average of each 2×2 block (fewer pixels at odd edges).
    for (size_t cy = 0; cy < ch; ++cy) {
        for (size_t cx = 0; cx < cw; ++cx) {
            int r = 0, g = 0, b = 0, n = 0;
            for (size_t dy = 0; dy < 2 && cy * 2 + dy < h; ++dy) {
                for (size_t dx = 0; dx < 2 && cx * 2 + dx < w; ++dx) {
                    const uint8_t* p = rgba + ((cy * 2 + dy) * w + cx * 2 + dx) * 4;
                    r += p[0];
                    g += p[1];
                    b += p[2];
                    ++n;
                }
            }
            r = (r + n / 2) / n;
            g = (g + n / 2) / n;
            b = (b + n / 2) / n;
            up[cy * cw + cx] = clamp8(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            vp[cy * cw + cx] = clamp8(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
    return true;
}

}  // namespace tavro::media
