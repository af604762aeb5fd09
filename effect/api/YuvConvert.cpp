#include "effect/api/YuvConvert.h"

#include <algorithm>
#include <cstring>

#include "effect/api/vqe_pixel_format.h"

namespace VQE {

namespace {

// 16-bit fixed point; the RGB-to-Y weights sum to exactly 1.0 so white stays 255.
constexpr int kShift = 16;
constexpr int kRound = 1 << (kShift - 1);

constexpr int fixed(float c) {
    return static_cast<int>(c * (1 << kShift) + (c >= 0.0f ? 0.5f : -0.5f));
}

constexpr int kYR = fixed(yuvcoef::kYR), kYG = fixed(yuvcoef::kYG), kYB = fixed(yuvcoef::kYB);
constexpr int kUR = fixed(yuvcoef::kUR), kUG = fixed(yuvcoef::kUG), kUB = fixed(yuvcoef::kUB);
constexpr int kVR = fixed(yuvcoef::kVR), kVG = fixed(yuvcoef::kVG), kVB = fixed(yuvcoef::kVB);
constexpr int kRV = fixed(yuvcoef::kRV), kGU = fixed(yuvcoef::kGU), kGV = fixed(yuvcoef::kGV),
              kBU = fixed(yuvcoef::kBU);
static_assert(kYR + kYG + kYB == 1 << kShift, "luma weights must sum to one");

constexpr int kChromaOffset = (yuvcoef::kChromaZero << kShift) + kRound;

template <class T, class B>
bool planesOf(int format, B* base, int width, int height, Yuv420Planes<T>* out) {
    if (!out) return false;
    const size_t lumaSize = static_cast<size_t>(width) * height;
    Yuv420Planes<T> p;
    p.y = base;
    p.yStride = width;
    switch (format) {
        case VQE_AI_PIXEL_FORMAT_I420:
            p.u = base + lumaSize;
            p.v = p.u + lumaSize / 4;
            p.uvStride = width / 2;
            p.uvStep = 1;
            break;
        case VQE_AI_PIXEL_FORMAT_NV12:
            p.u = base + lumaSize;
            p.v = p.u + 1;
            p.uvStride = width;
            p.uvStep = 2;
            break;
        case VQE_AI_PIXEL_FORMAT_NV21:
            p.v = base + lumaSize;
            p.u = p.v + 1;
            p.uvStride = width;
            p.uvStep = 2;
            break;
        default:
            return false;
    }
    *out = p;
    return true;
}

}  // namespace

bool isYuv420Format(int format) {
    return format == VQE_AI_PIXEL_FORMAT_I420 || format == VQE_AI_PIXEL_FORMAT_NV12 ||
           format == VQE_AI_PIXEL_FORMAT_NV21;
}

size_t pixelBufferSize(int format, int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxFrameDimension || height > kMaxFrameDimension)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (format == VQE_AI_PIXEL_FORMAT_RGBA || format == VQE_AI_PIXEL_FORMAT_BGRA) return pixels * 4;
    if (isYuv420Format(format)) {
        if ((width & 1) || (height & 1)) return 0;
        return pixels * 3 / 2;
    }
    return 0;
}

bool yuv420Planes(int format, const uint8_t* base, int width, int height, Yuv420ConstPlanes* out) {
    return planesOf(format, base, width, height, out);
}

bool yuv420Planes(int format, uint8_t* base, int width, int height, Yuv420MutablePlanes* out) {
    return planesOf(format, base, width, height, out);
}

namespace {

// The kernels below are written as plain loops over whole rows that the
// compiler vectorises (this file is built with -O3): no calls or branches per
// pixel, 16-bit lanes where the values allow, pointers that cannot alias.
// Their bytes are exactly those of rounding each pixel's fixed-point sum
// (kShift bits) to nearest and clamping it.
#define CALV_RESTRICT __restrict

// On x86-64 the row kernels are built twice, for AVX2 and for the baseline,
// and the loader picks the one the processor runs.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define CALV_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef CALV_ROW_KERNEL
#define CALV_ROW_KERNEL
#endif
// The row loops must be inlined into each build of a kernel to take its
// instruction set.
#if defined(__GNUC__)
#define CALV_ROW_LOOP inline __attribute__((always_inline))
#else
#define CALV_ROW_LOOP inline
#endif

// Byte positions inside a 32-bit load of one RGBA pixel.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr int kRShift = 24, kGShift = 16, kBShift = 8, kAShift = 0;
#else
constexpr int kRShift = 0, kGShift = 8, kBShift = 16, kAShift = 24;
#endif

CALV_ROW_LOOP uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

CALV_ROW_LOOP uint8_t clampInt16(int16_t v) {
    v = v < 0 ? 0 : v;
    v = v > 255 ? 255 : v;
    return static_cast<uint8_t>(v);
}

CALV_ROW_LOOP uint8_t clampInt(int v) { return static_cast<uint8_t>(std::min(std::max(v, 0), 255)); }

// Chroma samples per pass of the YUV-to-RGBA rows: the per-pixel chroma terms
// of one pass (3 x 2 x kChunk int16) stay in L1.
constexpr int kChunk = 256;

// Chroma terms of n samples, each repeated for the two pixels it covers.
// ((y << 16) + c) >> 16 == y + (c >> 16) for an arithmetic shift, so a term
// added to luma gives exactly the fixed-point value before clamping; luma plus
// any term lies within -226..481 and fits 16-bit lanes.
template <int kStep>
CALV_ROW_LOOP void chromaTerms(const uint8_t* CALV_RESTRICT u, const uint8_t* CALV_RESTRICT v, int n,
                        int16_t* CALV_RESTRICT dr, int16_t* CALV_RESTRICT dg,
                        int16_t* CALV_RESTRICT db) {
    for (int k = 0; k < n; ++k) {
        const int uu = u[k * kStep] - yuvcoef::kChromaZero;
        const int vv = v[k * kStep] - yuvcoef::kChromaZero;
        const auto r = static_cast<int16_t>((kRV * vv + kRound) >> kShift);
        const auto g = static_cast<int16_t>((kGU * uu + kGV * vv + kRound) >> kShift);
        const auto b = static_cast<int16_t>((kBU * uu + kRound) >> kShift);
        dr[2 * k] = r;
        dr[2 * k + 1] = r;
        dg[2 * k] = g;
        dg[2 * k + 1] = g;
        db[2 * k] = b;
        db[2 * k + 1] = b;
    }
}

// n pixels of one RGBA row from luma and the per-pixel chroma terms.
CALV_ROW_LOOP void rgbaFromTerms(const uint8_t* CALV_RESTRICT y, const int16_t* CALV_RESTRICT dr,
                          const int16_t* CALV_RESTRICT dg, const int16_t* CALV_RESTRICT db, int n,
                          uint8_t* CALV_RESTRICT out) {
    for (int i = 0; i < n; ++i) {
        const int16_t yy = y[i];
        const uint32_t px = uint32_t{clampInt16(static_cast<int16_t>(yy + dr[i]))} << kRShift |
                            uint32_t{clampInt16(static_cast<int16_t>(yy + dg[i]))} << kGShift |
                            uint32_t{clampInt16(static_cast<int16_t>(yy + db[i]))} << kBShift |
                            uint32_t{255} << kAShift;
        std::memcpy(out + 4 * i, &px, 4);
    }
}

// Two RGBA rows sharing one chroma row.
template <int kStep>
CALV_ROW_LOOP void rgbaRowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                        int pairs, uint8_t* out0, uint8_t* out1) {
    int16_t dr[2 * kChunk], dg[2 * kChunk], db[2 * kChunk];
    for (int k = 0; k < pairs; k += kChunk) {
        const int n = std::min(kChunk, pairs - k);
        chromaTerms<kStep>(u + k * kStep, v + k * kStep, n, dr, dg, db);
        rgbaFromTerms(y0 + 2 * k, dr, dg, db, 2 * n, out0 + 8 * k);
        rgbaFromTerms(y1 + 2 * k, dr, dg, db, 2 * n, out1 + 8 * k);
    }
}

template <int kStep>
CALV_ROW_LOOP void yuv420ToRgbaRows(const Yuv420ConstPlanes& src, int width, int height, uint8_t* rgba,
                             size_t rgbaStride) {
    for (int row = 0; row < height; row += 2) {
        const uint8_t* y = src.y + static_cast<size_t>(row) * src.yStride;
        const size_t chroma = static_cast<size_t>(row / 2) * src.uvStride;
        uint8_t* out = rgba + static_cast<size_t>(row) * rgbaStride;
        rgbaRowPair<kStep>(y, y + src.yStride, src.u + chroma, src.v + chroma, width / 2, out,
                           out + rgbaStride);
    }
}

CALV_ROW_KERNEL void yuv420ToRgbaPlanar(const Yuv420ConstPlanes& src, int width, int height,
                                        uint8_t* rgba, size_t rgbaStride) {
    yuv420ToRgbaRows<1>(src, width, height, rgba, rgbaStride);
}

CALV_ROW_KERNEL void yuv420ToRgbaInterleaved(const Yuv420ConstPlanes& src, int width, int height,
                                             uint8_t* rgba, size_t rgbaStride) {
    yuv420ToRgbaRows<2>(src, width, height, rgba, rgbaStride);
}

CALV_ROW_LOOP void lumaRow(const uint8_t* CALV_RESTRICT in, int width, uint8_t* CALV_RESTRICT y) {
    for (int i = 0; i < width; ++i) {
        const uint32_t px = load32(in + 4 * i);
        const int r = (px >> kRShift) & 0xFF, g = (px >> kGShift) & 0xFF, b = (px >> kBShift) & 0xFF;
        // The luma weights sum to one: never above 255.
        y[i] = static_cast<uint8_t>((kYR * r + kYG * g + kYB * b + kRound) >> kShift);
    }
}

// Chroma of the top-left pixel of each block along one even row.
template <int kStep>
CALV_ROW_LOOP void chromaRow(const uint8_t* CALV_RESTRICT in, int pairs, uint8_t* CALV_RESTRICT u,
                      uint8_t* CALV_RESTRICT v) {
    for (int k = 0; k < pairs; ++k) {
        const uint32_t px = load32(in + 8 * k);
        const int r = (px >> kRShift) & 0xFF, g = (px >> kGShift) & 0xFF, b = (px >> kBShift) & 0xFF;
        u[k * kStep] = clampInt((kUR * r + kUG * g + kUB * b + kChromaOffset) >> kShift);
        v[k * kStep] = clampInt((kVR * r + kVG * g + kVB * b + kChromaOffset) >> kShift);
    }
}

template <int kStep>
CALV_ROW_LOOP void rgbaToYuv420Rows(const uint8_t* rgba, size_t rgbaStride, int width, int height,
                             const Yuv420MutablePlanes& dst) {
    for (int row = 0; row < height; row += 2) {
        const uint8_t* in = rgba + static_cast<size_t>(row) * rgbaStride;
        uint8_t* y = dst.y + static_cast<size_t>(row) * dst.yStride;
        lumaRow(in, width, y);
        lumaRow(in + rgbaStride, width, y + dst.yStride);
        const size_t chroma = static_cast<size_t>(row / 2) * dst.uvStride;
        chromaRow<kStep>(in, width / 2, dst.u + chroma, dst.v + chroma);
    }
}

CALV_ROW_KERNEL void rgbaToYuv420Planar(const uint8_t* rgba, size_t rgbaStride, int width,
                                        int height, const Yuv420MutablePlanes& dst) {
    rgbaToYuv420Rows<1>(rgba, rgbaStride, width, height, dst);
}

CALV_ROW_KERNEL void rgbaToYuv420Interleaved(const uint8_t* rgba, size_t rgbaStride, int width,
                                             int height, const Yuv420MutablePlanes& dst) {
    rgbaToYuv420Rows<2>(rgba, rgbaStride, width, height, dst);
}

template <int kStep>
inline void packYuvxRows(const uint8_t* yuvx, int width, int height, const Yuv420MutablePlanes& dst) {
    const size_t inStride = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        const uint8_t* CALV_RESTRICT in = yuvx + row * inStride;
        uint8_t* CALV_RESTRICT y = dst.y + static_cast<size_t>(row) * dst.yStride;
        for (int col = 0; col < width; ++col) y[col] = in[4 * col];
        if (row & 1) continue;
        uint8_t* CALV_RESTRICT u = dst.u + static_cast<size_t>(row / 2) * dst.uvStride;
        uint8_t* CALV_RESTRICT v = dst.v + static_cast<size_t>(row / 2) * dst.uvStride;
        for (int k = 0; k < width / 2; ++k) {
            u[k * kStep] = in[8 * k + 1];
            v[k * kStep] = in[8 * k + 2];
        }
    }
}

}  // namespace

void yuv420ToRgba(const Yuv420ConstPlanes& src, int width, int height, uint8_t* rgba,
                  size_t rgbaStride) {
    if (src.uvStep == 2)
        yuv420ToRgbaInterleaved(src, width, height, rgba, rgbaStride);
    else
        yuv420ToRgbaPlanar(src, width, height, rgba, rgbaStride);
}

void rgbaToYuv420(const uint8_t* rgba, size_t rgbaStride, int width, int height,
                  const Yuv420MutablePlanes& dst) {
    if (dst.uvStep == 2)
        rgbaToYuv420Interleaved(rgba, rgbaStride, width, height, dst);
    else
        rgbaToYuv420Planar(rgba, rgbaStride, width, height, dst);
}

void packYuvxTo420(const uint8_t* yuvx, int width, int height, const Yuv420MutablePlanes& dst) {
    if (dst.uvStep == 2)
        packYuvxRows<2>(yuvx, width, height, dst);
    else
        packYuvxRows<1>(yuvx, width, height, dst);
}

}  // namespace VQE
