#include "platform/text/Coverage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/text/GlyphRaster.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// The blur's hot loop, along columns: output row y is the kernel-weighted sum
// of rows y - reach .. y + reach of `src` (rows outside read as empty), every
// row `width` floats.  Rows along the inner loop keep it contiguous, so the
// other direction runs the same pass over the transposed plane.
using ColumnPass = void (*)(const float* src, float* dst, int width, int height, const float* kernel, int reach);

void columnPassPortable(const float* src, float* dst, int width, int height, const float* kernel, int reach) {
    for (int y = 0; y < height; ++y) {
        float* out = dst + static_cast<size_t>(y) * width;
        std::fill(out, out + width, 0.0f);
        const int lo = std::max(0, y - reach), hi = std::min(height - 1, y + reach);
        for (int r = lo; r <= hi; ++r) {
            const float k = kernel[r - y + reach];
            const float* in = src + static_cast<size_t>(r) * width;
            for (int x = 0; x < width; ++x) out[x] += k * in[x];
        }
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CALV_TEXT_AVX2_KERNELS 1

// 8 columns a step with fused multiply-adds; the last width % 8 columns as above.
__attribute__((target("avx2,fma"))) void columnPassAvx2(const float* src, float* dst, int width, int height,
                                                        const float* kernel, int reach) {
    for (int y = 0; y < height; ++y) {
        float* out = dst + static_cast<size_t>(y) * width;
        std::fill(out, out + width, 0.0f);
        const int lo = std::max(0, y - reach), hi = std::min(height - 1, y + reach);
        for (int r = lo; r <= hi; ++r) {
            const float k = kernel[r - y + reach];
            const __m256 kv = _mm256_set1_ps(k);
            const float* in = src + static_cast<size_t>(r) * width;
            int x = 0;
            for (; x + 8 <= width; x += 8)
                _mm256_storeu_ps(out + x, _mm256_fmadd_ps(kv, _mm256_loadu_ps(in + x), _mm256_loadu_ps(out + x)));
            for (; x < width; ++x) out[x] += k * in[x];
        }
    }
}
#endif

ColumnPass bestColumnPass() {
#ifdef CALV_TEXT_AVX2_KERNELS
    __builtin_cpu_init();  // may run before the runtime's own initialisers
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return columnPassAvx2;
#endif
    return columnPassPortable;
}

// Chosen when the library loads.
const ColumnPass kBestColumnPass = bestColumnPass();
std::atomic<bool> g_portable{false};

ColumnPass columnPass() { return g_portable.load(std::memory_order_relaxed) ? columnPassPortable : kBestColumnPass; }

void transpose(const float* src, float* dst, int width, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) dst[static_cast<size_t>(x) * height + y] = src[static_cast<size_t>(y) * width + x];
}

}  // namespace

const char* blurKernelSet() { return columnPass() == columnPassPortable ? "portable" : "avx2"; }

bool blurAvx2Available() { return kBestColumnPass != columnPassPortable; }

void forcePortableBlur(bool portable) { g_portable.store(portable, std::memory_order_relaxed); }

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
    const std::vector<float> kernel = gaussianKernel(radius * 0.5f);
    const int reach = static_cast<int>(kernel.size() / 2);
    // Only the ink's box, widened by the kernel's reach, can change.
    int x0 = plane.width, y0 = plane.height, x1 = -1, y1 = -1;
    for (int y = 0; y < plane.height; ++y) {
        const uint8_t* row = plane.data + static_cast<size_t>(y) * plane.width;
        for (int x = 0; x < plane.width; ++x)
            if (row[x]) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return;
    x0 = std::max(0, x0 - reach), y0 = std::max(0, y0 - reach);
    x1 = std::min(plane.width - 1, x1 + reach), y1 = std::min(plane.height - 1, y1 + reach);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    const size_t count = static_cast<size_t>(w) * h;
    std::vector<float> a(count), b(count);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a[static_cast<size_t>(y) * w + x] = plane.data[static_cast<size_t>(y + y0) * plane.width + x + x0];
    const ColumnPass pass = columnPass();
    pass(a.data(), b.data(), w, h, kernel.data(), reach);  // along y
    transpose(b.data(), a.data(), w, h);                   // a: w rows of h
    pass(a.data(), b.data(), h, w, kernel.data(), reach);  // along x
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            plane.data[static_cast<size_t>(y + y0) * plane.width + x + x0] = static_cast<uint8_t>(
                std::clamp(static_cast<int>(std::lround(b[static_cast<size_t>(x) * h + y])), 0, 255));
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
