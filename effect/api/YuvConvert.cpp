#include "effect/api/YuvConvert.h"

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

inline uint8_t clamp8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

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

void yuv420ToRgba(const Yuv420ConstPlanes& src, int width, int height, uint8_t* rgba,
                  size_t rgbaStride) {
    const int pairs = width / 2;
    for (int row = 0; row < height; ++row) {
        const uint8_t* y = src.y + static_cast<size_t>(row) * src.yStride;
        const uint8_t* u = src.u + static_cast<size_t>(row / 2) * src.uvStride;
        const uint8_t* v = src.v + static_cast<size_t>(row / 2) * src.uvStride;
        uint8_t* out = rgba + static_cast<size_t>(row) * rgbaStride;
        for (int k = 0; k < pairs; ++k) {
            const int uu = u[k * src.uvStep] - yuvcoef::kChromaZero;
            const int vv = v[k * src.uvStep] - yuvcoef::kChromaZero;
            const int dr = kRV * vv + kRound;
            const int dg = kGU * uu + kGV * vv + kRound;
            const int db = kBU * uu + kRound;
            for (int i = 0; i < 2; ++i) {
                const int yy = y[2 * k + i] << kShift;
                uint8_t* px = out + 8 * k + 4 * i;
                px[0] = clamp8((yy + dr) >> kShift);
                px[1] = clamp8((yy + dg) >> kShift);
                px[2] = clamp8((yy + db) >> kShift);
                px[3] = 255;
            }
        }
    }
}

void rgbaToYuv420(const uint8_t* rgba, size_t rgbaStride, int width, int height,
                  const Yuv420MutablePlanes& dst) {
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = rgba + static_cast<size_t>(row) * rgbaStride;
        uint8_t* y = dst.y + static_cast<size_t>(row) * dst.yStride;
        for (int col = 0; col < width; ++col) {
            const uint8_t* px = in + 4 * col;
            y[col] = clamp8((kYR * px[0] + kYG * px[1] + kYB * px[2] + kRound) >> kShift);
        }
        if (row & 1) continue;
        uint8_t* u = dst.u + static_cast<size_t>(row / 2) * dst.uvStride;
        uint8_t* v = dst.v + static_cast<size_t>(row / 2) * dst.uvStride;
        for (int k = 0; k < width / 2; ++k) {
            const uint8_t* px = in + 8 * k;
            u[k * dst.uvStep] = clamp8((kUR * px[0] + kUG * px[1] + kUB * px[2] + kChromaOffset) >> kShift);
            v[k * dst.uvStep] = clamp8((kVR * px[0] + kVG * px[1] + kVB * px[2] + kChromaOffset) >> kShift);
        }
    }
}

void packYuvxTo420(const uint8_t* yuvx, int width, int height, const Yuv420MutablePlanes& dst) {
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = yuvx + static_cast<size_t>(row) * width * 4;
        uint8_t* y = dst.y + static_cast<size_t>(row) * dst.yStride;
        for (int col = 0; col < width; ++col) y[col] = in[4 * col];
        if (row & 1) continue;
        uint8_t* u = dst.u + static_cast<size_t>(row / 2) * dst.uvStride;
        uint8_t* v = dst.v + static_cast<size_t>(row / 2) * dst.uvStride;
        for (int k = 0; k < width / 2; ++k) {
            u[k * dst.uvStep] = in[8 * k + 1];
            v[k * dst.uvStep] = in[8 * k + 2];
        }
    }
}

}  // namespace VQE
