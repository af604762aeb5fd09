#include "platform/text/Coverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/text/GlyphRaster.h"

namespace platform::text {

namespace {

inline int channel(uint32_t rgba, int shift) { return static_cast<int>((rgba >> shift) & 0xFF); }

// (a * b) / 255 rounded, for a, b in [0, 255].
inline int mul255(int a, int b) {
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

std::vector<float> gaussianKernel(float sigma) {
    const int reach = std::max(1, static_cast<int>(std::ceil(3.0f * sigma)));
    std::vector<float> k(static_cast<size_t>(2 * reach + 1));
    float sum = 0.0f;
    for (int i = -reach; i <= reach; ++i) {
        const float v = std::exp(-0.5f * static_cast<float>(i * i) / (sigma * sigma));
        k[static_cast<size_t>(i + reach)] = v;
        sum += v;
    }
    for (float& v : k) v /= sum;
    return k;
}

// One pass of the separable blur: n samples at `stride` apart, `count` lines
// `lineStride` apart; edges read as empty.
void blurPass(const std::vector<float>& src, std::vector<float>& dst, int n, int stride, int count,
              int lineStride, const std::vector<float>& kernel) {
    const int reach = static_cast<int>(kernel.size() / 2);
    for (int line = 0; line < count; ++line) {
        const size_t base = static_cast<size_t>(line) * lineStride;
        for (int i = 0; i < n; ++i) {
            const int lo = std::max(0, i - reach), hi = std::min(n - 1, i + reach);
            float acc = 0.0f;
            for (int j = lo; j <= hi; ++j) acc += kernel[static_cast<size_t>(j - i + reach)] * src[base + static_cast<size_t>(j) * stride];
            dst[base + static_cast<size_t>(i) * stride] = acc;
        }
    }
}

}  // namespace

void stampGlyph(CoveragePlane plane, const GlyphImage& image, int x, int baselineY) {
    const int x0 = x + image.left, y0 = baselineY - image.top;
    const int c0 = std::max(0, -x0), c1 = std::min(image.width, plane.width - x0);
    if (c0 >= c1) return;
    for (int r = std::max(0, -y0); r < image.height && y0 + r < plane.height; ++r) {
        uint8_t* dst = plane.data + static_cast<size_t>(y0 + r) * plane.width + x0;
        const uint8_t* src = image.coverage.data() + static_cast<size_t>(r) * image.width;
        for (int c = c0; c < c1; ++c) dst[c] = std::max(dst[c], src[c]);
    }
}

void blurCoverage(CoveragePlane plane, float radius) {
    radius = std::min(radius, kMaxShadowRadius);
    if (!(radius >= 0.5f) || plane.width <= 0 || plane.height <= 0) return;
    const size_t count = static_cast<size_t>(plane.width) * plane.height;
    std::vector<float> a(count), b(count);
    for (size_t i = 0; i < count; ++i) a[i] = plane.data[i];
    const std::vector<float> kernel = gaussianKernel(radius * 0.5f);
    blurPass(a, b, plane.width, 1, plane.height, plane.width, kernel);   // rows
    blurPass(b, a, plane.height, plane.width, plane.width, 1, kernel);   // columns
    for (size_t i = 0; i < count; ++i)
        plane.data[i] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(a[i])), 0, 255));
}

void shiftCoverage(CoveragePlane plane, int dx, int dy) {
    const int w = plane.width, h = plane.height;
    if (w <= 0 || h <= 0 || (dx == 0 && dy == 0)) return;
    std::vector<uint8_t> src(plane.data, plane.data + static_cast<size_t>(w) * h);
    std::memset(plane.data, 0, src.size());
    for (int y = std::max(0, dy); y < h && y - dy < h; ++y) {
        const int x0 = std::max(0, dx), x1 = std::min(w, w + dx);
        if (x0 >= x1) break;
        std::memcpy(plane.data + static_cast<size_t>(y) * w + x0, src.data() + static_cast<size_t>(y - dy) * w + (x0 - dx),
                    static_cast<size_t>(x1 - x0));
    }
}

void fillAlpha(uint8_t* alpha, int width, int height, uint32_t rgba) {
    std::memset(alpha, channel(rgba, 0), static_cast<size_t>(width) * height);
}

void fillPremultiplied(uint8_t* pixels, int width, int height, uint32_t rgba) {
    const size_t count = static_cast<size_t>(width) * height;
    const int a = channel(rgba, 0);
    if (a == 0) {
        std::memset(pixels, 0, count * 4);
        return;
    }
    const uint8_t px[4] = {static_cast<uint8_t>(mul255(channel(rgba, 24), a)),
                           static_cast<uint8_t>(mul255(channel(rgba, 16), a)),
                           static_cast<uint8_t>(mul255(channel(rgba, 8), a)), static_cast<uint8_t>(a)};
    for (size_t i = 0; i < count; ++i) std::memcpy(pixels + 4 * i, px, 4);
}

namespace {

// Text covers a small part of its bitmap: runs of 8 empty coverage bytes are
// skipped with one test, and `paint` sees only the covered pixels.
template <class Paint>
void forCovered(const uint8_t* coverage, size_t count, Paint&& paint) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t block;
        std::memcpy(&block, coverage + i, 8);
        if (!block) continue;
        for (size_t j = i; j < i + 8; ++j)
            if (coverage[j]) paint(j, coverage[j]);
    }
    for (; i < count; ++i)
        if (coverage[i]) paint(i, coverage[i]);
}

}  // namespace

void paintAlpha(uint8_t* alpha, const uint8_t* coverage, int width, int height, uint32_t rgba) {
    const int a = channel(rgba, 0);
    forCovered(coverage, static_cast<size_t>(width) * height, [&](size_t i, int cov) {
        const int s = mul255(a, cov);
        alpha[i] = static_cast<uint8_t>(s + mul255(alpha[i], 255 - s));
    });
}

void paintPremultiplied(uint8_t* pixels, const uint8_t* coverage, int width, int height, uint32_t rgba) {
    // The premultiplied source for every coverage value.
    uint8_t source[256][4];
    const int a = channel(rgba, 0);
    for (int cov = 0; cov < 256; ++cov) {
        const int sa = mul255(a, cov);
        source[cov][0] = static_cast<uint8_t>(mul255(channel(rgba, 24), sa));
        source[cov][1] = static_cast<uint8_t>(mul255(channel(rgba, 16), sa));
        source[cov][2] = static_cast<uint8_t>(mul255(channel(rgba, 8), sa));
        source[cov][3] = static_cast<uint8_t>(sa);
    }
    forCovered(coverage, static_cast<size_t>(width) * height, [&](size_t i, int cov) {
        const uint8_t* s = source[cov];
        uint8_t* p = pixels + 4 * i;
        uint32_t dst;
        std::memcpy(&dst, p, 4);
        // Over nothing, or opaque: the source itself.
        if (dst == 0 || s[3] == 255) {
            std::memcpy(p, s, 4);
            return;
        }
        const int inv = 255 - s[3];
        for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(s[c] + mul255(p[c], inv));
    });
}

}  // namespace platform::text
