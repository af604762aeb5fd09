#include "effect/api/YuvConvert.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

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

// The portable kernels below are written as plain loops over whole rows that
// the compiler vectorises for the baseline instruction set (this file is
// built with -O3): no calls or branches per pixel, 16-bit lanes where the
// values allow, pointers that cannot alias.  Their bytes are exactly those of
// rounding each pixel's fixed-point sum (kShift bits) to nearest and
// clamping it.  The AVX2 kernels further down compute the same integer sums
// with intrinsics; the conversions call one set or the other through
// function pointers chosen once, when the library loads.
#define CALV_RESTRICT __restrict

// The row loops are inlined into each kernel.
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

void yuv420ToRgbaPlanar(const Yuv420ConstPlanes& src, int width, int height, uint8_t* rgba, size_t rgbaStride) {
    yuv420ToRgbaRows<1>(src, width, height, rgba, rgbaStride);
}

void yuv420ToRgbaInterleaved(const Yuv420ConstPlanes& src, int width, int height, uint8_t* rgba,
                             size_t rgbaStride) {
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

void rgbaToYuv420Planar(const uint8_t* rgba, size_t rgbaStride, int width, int height,
                        const Yuv420MutablePlanes& dst) {
    rgbaToYuv420Rows<1>(rgba, rgbaStride, width, height, dst);
}

void rgbaToYuv420Interleaved(const uint8_t* rgba, size_t rgbaStride, int width, int height,
                             const Yuv420MutablePlanes& dst) {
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

// ---- AVX2 -----------------------------------------------------------------------
//
// Built into this file with the target attribute (no -mavx2 for the file, so
// nothing else here uses AVX2) and called only when the processor has it.
// 32 pixels a step, two rows a pass; a row's last width % 32 pixels take
// the portable loops.  Every sum is the portable kernel's, term for term, in
// 32-bit lanes (madd of 16-bit pairs), so the bytes are the same.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
#define CALV_AVX2_KERNELS 1
#define CALV_AVX2 __attribute__((target("avx2")))

// The weights above 16 bits are split so that every madd weight fits int16:
// k * x == madd part + x shifted (exact in 32-bit lanes).
static_assert(kRV - (1 << 16) > 0 && kRV - (1 << 16) < (1 << 15), "R weight of V: 1 << 16 plus a 16-bit part");
static_assert(kGV + (1 << 16) > 0 && kGV + (1 << 16) < (1 << 15), "G weight of V: -(1 << 16) plus a 16-bit part");
static_assert(kBU - (1 << 17) < 0 && kBU - (1 << 17) >= -(1 << 15), "B weight of U: 1 << 17 plus a 16-bit part");
static_assert(kGU >= -(1 << 15) && kGU < (1 << 15), "G weight of U fits 16 bits");
static_assert(kYG % 2 == 0 && kYG / 2 < (1 << 15) && kYR < (1 << 15) && kYB < (1 << 15),
              "luma weights: green as two equal 16-bit weights");
static_assert(kUB == 1 << 15 && kVR == 1 << 15, "the 0.5 chroma weights are a shift");
static_assert(kUR >= -(1 << 15) && kUG >= -(1 << 15) && kVG >= -(1 << 15) && kVB >= -(1 << 15),
              "the other chroma weights fit 16 bits");

// Two int16 weights as one 32-bit lane: lo multiplies the pair's first value.
constexpr int pairWeights(int lo, int hi) {
    return static_cast<int>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFFu));
}

// Terms of 8 chroma samples from their (u - 128, v - 128) int16 pairs: the
// portable kernel's (k * value + kRound) >> kShift in 32-bit lanes.
struct ChromaTerms8 {
    __m256i r, g, b;
};

CALV_AVX2 inline ChromaTerms8 chromaTerms8(__m256i uv) {
    const __m256i round = _mm256_set1_epi32(kRound);
    // v << 16 and u << 17, exactly, from the pairs' 32-bit lanes.
    const __m256i v16 = _mm256_and_si256(uv, _mm256_set1_epi32(static_cast<int>(0xFFFF0000u)));
    const __m256i u17 = _mm256_slli_epi32(uv, 17);
    ChromaTerms8 t;
    t.r = _mm256_add_epi32(_mm256_madd_epi16(uv, _mm256_set1_epi32(pairWeights(0, kRV - (1 << 16)))), v16);
    t.g = _mm256_sub_epi32(_mm256_madd_epi16(uv, _mm256_set1_epi32(pairWeights(kGU, kGV + (1 << 16)))), v16);
    t.b = _mm256_add_epi32(_mm256_madd_epi16(uv, _mm256_set1_epi32(pairWeights(kBU - (1 << 17), 0))), u17);
    t.r = _mm256_srai_epi32(_mm256_add_epi32(t.r, round), kShift);
    t.g = _mm256_srai_epi32(_mm256_add_epi32(t.g, round), kShift);
    t.b = _mm256_srai_epi32(_mm256_add_epi32(t.b, round), kShift);
    return t;
}

// 32 RGBA pixels of one row from 32 luma bytes and the per-pixel terms
// (lo: pixels 0..15, hi: 16..31).
CALV_AVX2 inline void storeRgba32(const uint8_t* y, __m256i rLo, __m256i rHi, __m256i gLo, __m256i gHi,
                                  __m256i bLo, __m256i bHi, uint8_t* out) {
    const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
    const __m256i yLo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(luma));
    const __m256i yHi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(luma, 1));
    // Saturation to 0..255 is the portable clamp; bytes in lane order
    // (pixels 0-7, 16-23 | 8-15, 24-31).
    const __m256i r = _mm256_packus_epi16(_mm256_add_epi16(yLo, rLo), _mm256_add_epi16(yHi, rHi));
    const __m256i g = _mm256_packus_epi16(_mm256_add_epi16(yLo, gLo), _mm256_add_epi16(yHi, gHi));
    const __m256i b = _mm256_packus_epi16(_mm256_add_epi16(yLo, bLo), _mm256_add_epi16(yHi, bHi));
    const __m256i a = _mm256_set1_epi8(static_cast<char>(0xFF));
    const __m256i rgLo = _mm256_unpacklo_epi8(r, g), rgHi = _mm256_unpackhi_epi8(r, g);
    const __m256i baLo = _mm256_unpacklo_epi8(b, a), baHi = _mm256_unpackhi_epi8(b, a);
    const __m256i p0 = _mm256_unpacklo_epi16(rgLo, baLo);  // pixels 0-3 | 8-11
    const __m256i p1 = _mm256_unpackhi_epi16(rgLo, baLo);  // 4-7 | 12-15
    const __m256i p2 = _mm256_unpacklo_epi16(rgHi, baHi);  // 16-19 | 24-27
    const __m256i p3 = _mm256_unpackhi_epi16(rgHi, baHi);  // 20-23 | 28-31
    auto* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
}

// 16 (u, v) byte pairs, in order, of one chroma row.
enum class ChromaLayout { PLANAR, UV, VU };

template <ChromaLayout kLayout>
CALV_AVX2 inline __m256i loadChromaPairs(const uint8_t* u, const uint8_t* v) {
    if (kLayout == ChromaLayout::PLANAR) {
        const __m128i uu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
        const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
        return _mm256_set_m128i(_mm_unpackhi_epi8(uu, vv), _mm_unpacklo_epi8(uu, vv));
    }
    const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLayout == ChromaLayout::UV ? u : v));
    if (kLayout == ChromaLayout::UV) return pairs;
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7,
                                          6, 9, 8, 11, 10, 13, 12, 15, 14);
    return _mm256_shuffle_epi8(pairs, swap);
}

template <ChromaLayout kLayout>
CALV_AVX2 void yuv420ToRgbaAvx2(const Yuv420ConstPlanes& src, int width, int height, uint8_t* rgba,
                                size_t rgbaStride) {
    constexpr int kStep = kLayout == ChromaLayout::PLANAR ? 1 : 2;
    const int pairs = width / 2;
    const int vectorPairs = pairs - pairs % 16;
    const __m256i zero = _mm256_set1_epi16(yuvcoef::kChromaZero);
    for (int row = 0; row < height; row += 2) {
        const uint8_t* y0 = src.y + static_cast<size_t>(row) * src.yStride;
        const uint8_t* y1 = y0 + src.yStride;
        const size_t chroma = static_cast<size_t>(row / 2) * src.uvStride;
        const uint8_t* u = src.u + chroma;
        const uint8_t* v = src.v + chroma;
        uint8_t* out0 = rgba + static_cast<size_t>(row) * rgbaStride;
        uint8_t* out1 = out0 + rgbaStride;
        for (int k = 0; k < vectorPairs; k += 16) {
            const __m256i bytes = loadChromaPairs<kLayout>(u + k * kStep, v + k * kStep);
            // Samples 0-7 and 8-15 as centred int16 pairs.
            const __m256i uv0 = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)), zero);
            const __m256i uv1 = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)), zero);
            const ChromaTerms8 t0 = chromaTerms8(uv0), t1 = chromaTerms8(uv1);
            // int16 samples in lane order (0-3, 8-11 | 4-7, 12-15); each
            // repeated for its two pixels gives pixels 0-15 and 16-31.
            const __m256i r = _mm256_packs_epi32(t0.r, t1.r);
            const __m256i g = _mm256_packs_epi32(t0.g, t1.g);
            const __m256i b = _mm256_packs_epi32(t0.b, t1.b);
            const __m256i rLo = _mm256_unpacklo_epi16(r, r), rHi = _mm256_unpackhi_epi16(r, r);
            const __m256i gLo = _mm256_unpacklo_epi16(g, g), gHi = _mm256_unpackhi_epi16(g, g);
            const __m256i bLo = _mm256_unpacklo_epi16(b, b), bHi = _mm256_unpackhi_epi16(b, b);
            storeRgba32(y0 + 2 * k, rLo, rHi, gLo, gHi, bLo, bHi, out0 + 8 * k);
            storeRgba32(y1 + 2 * k, rLo, rHi, gLo, gHi, bLo, bHi, out1 + 8 * k);
        }
        if (vectorPairs < pairs) {
            rgbaRowPair<kStep>(y0 + 2 * vectorPairs, y1 + 2 * vectorPairs, u + vectorPairs * kStep,
                               v + vectorPairs * kStep, pairs - vectorPairs, out0 + 8 * vectorPairs,
                               out1 + 8 * vectorPairs);
        }
    }
}

// Luma of 8 RGBA pixels in 32-bit lanes: red and blue weighted as a pair,
// green's weight split in halves over a (green, green) pair.
CALV_AVX2 inline __m256i luma8(__m256i px) {
    const __m256i rb = _mm256_and_si256(px, _mm256_set1_epi32(0x00FF00FF));
    const __m256i gg = _mm256_shuffle_epi8(px, _mm256_setr_epi8(1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13,
                                                                -1, 1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13,
                                                                -1, 13, -1));
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(rb, _mm256_set1_epi32(pairWeights(kYR, kYB))),
                                         _mm256_madd_epi16(gg, _mm256_set1_epi32(pairWeights(kYG / 2, kYG / 2))));
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(kRound)), kShift);
}

// 32 values of 32-bit lanes (pixels 0-7, 8-15, 16-23, 24-31) as 32 bytes in
// pixel order; every value is within 0..255 or clamped to it.
CALV_AVX2 inline __m256i packBytes32(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

CALV_AVX2 inline void lumaRow32(const uint8_t* in, uint8_t* y) {
    const auto* p = reinterpret_cast<const __m256i*>(in);
    const __m256i bytes = packBytes32(luma8(_mm256_loadu_si256(p)), luma8(_mm256_loadu_si256(p + 1)),
                                      luma8(_mm256_loadu_si256(p + 2)), luma8(_mm256_loadu_si256(p + 3)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y), bytes);
}

// U and V (32-bit lanes) of 8 top-left pixels, before clamping.
CALV_AVX2 inline void chroma8(__m256i px, __m256i* u, __m256i* v) {
    const __m256i rg = _mm256_shuffle_epi8(px, _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13,
                                                                -1, 0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12,
                                                                -1, 13, -1));
    const __m256i gb = _mm256_shuffle_epi8(px, _mm256_setr_epi8(1, -1, 2, -1, 5, -1, 6, -1, 9, -1, 10, -1, 13, -1,
                                                                14, -1, 1, -1, 2, -1, 5, -1, 6, -1, 9, -1, 10, -1,
                                                                13, -1, 14, -1));
    const __m256i b15 = _mm256_srli_epi32(_mm256_and_si256(px, _mm256_set1_epi32(0x00FF0000)), 1);
    const __m256i r15 = _mm256_slli_epi32(_mm256_and_si256(px, _mm256_set1_epi32(0xFF)), 15);
    const __m256i offset = _mm256_set1_epi32(kChromaOffset);
    const __m256i us = _mm256_add_epi32(_mm256_madd_epi16(rg, _mm256_set1_epi32(pairWeights(kUR, kUG))), b15);
    const __m256i vs = _mm256_add_epi32(_mm256_madd_epi16(gb, _mm256_set1_epi32(pairWeights(kVG, kVB))), r15);
    *u = _mm256_srai_epi32(_mm256_add_epi32(us, offset), kShift);
    *v = _mm256_srai_epi32(_mm256_add_epi32(vs, offset), kShift);
}

// The even pixels of 16 (two vectors), in order.
CALV_AVX2 inline __m256i evenPixels(__m256i a, __m256i b) {
    const __m256i even = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    return _mm256_permute4x64_epi64(even, _MM_SHUFFLE(3, 1, 2, 0));
}

// Stores the U (low half) and V (high half) bytes of 16 blocks.
template <ChromaLayout kLayout>
CALV_AVX2 inline void storeChroma16(__m256i uv, uint8_t* u, uint8_t* v) {
    if (kLayout == ChromaLayout::PLANAR) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u), _mm256_castsi256_si128(uv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v), _mm256_extracti128_si256(uv, 1));
        return;
    }
    const __m128i first = kLayout == ChromaLayout::UV ? _mm256_castsi256_si128(uv) : _mm256_extracti128_si256(uv, 1);
    const __m128i second = kLayout == ChromaLayout::UV ? _mm256_extracti128_si256(uv, 1) : _mm256_castsi256_si128(uv);
    uint8_t* pairs = kLayout == ChromaLayout::UV ? u : v;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs), _mm_unpacklo_epi8(first, second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs + 16), _mm_unpackhi_epi8(first, second));
}

template <ChromaLayout kLayout>
CALV_AVX2 void rgbaToYuv420Avx2(const uint8_t* rgba, size_t rgbaStride, int width, int height,
                                const Yuv420MutablePlanes& dst) {
    constexpr int kStep = kLayout == ChromaLayout::PLANAR ? 1 : 2;
    const int vectorWidth = width - width % 32;
    for (int row = 0; row < height; row += 2) {
        const uint8_t* in0 = rgba + static_cast<size_t>(row) * rgbaStride;
        const uint8_t* in1 = in0 + rgbaStride;
        uint8_t* y0 = dst.y + static_cast<size_t>(row) * dst.yStride;
        uint8_t* y1 = y0 + dst.yStride;
        const size_t chroma = static_cast<size_t>(row / 2) * dst.uvStride;
        uint8_t* u = dst.u + chroma;
        uint8_t* v = dst.v + chroma;
        for (int x = 0; x < vectorWidth; x += 32) {
            // The even row's pixels give its luma and the blocks' chroma.
            const auto* p = reinterpret_cast<const __m256i*>(in0 + 4 * x);
            const __m256i p0 = _mm256_loadu_si256(p), p1 = _mm256_loadu_si256(p + 1);
            const __m256i p2 = _mm256_loadu_si256(p + 2), p3 = _mm256_loadu_si256(p + 3);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + x),
                                packBytes32(luma8(p0), luma8(p1), luma8(p2), luma8(p3)));
            __m256i u0, v0, u1, v1;
            chroma8(evenPixels(p0, p1), &u0, &v0);
            chroma8(evenPixels(p2, p3), &u1, &v1);
            storeChroma16<kLayout>(packBytes32(u0, u1, v0, v1), u + x / 2 * kStep, v + x / 2 * kStep);
            lumaRow32(in1 + 4 * x, y1 + x);
        }
        if (vectorWidth < width) {
            const int rest = width - vectorWidth;
            lumaRow(in0 + 4 * vectorWidth, rest, y0 + vectorWidth);
            lumaRow(in1 + 4 * vectorWidth, rest, y1 + vectorWidth);
            chromaRow<kStep>(in0 + 4 * vectorWidth, rest / 2, u + vectorWidth / 2 * kStep,
                             v + vectorWidth / 2 * kStep);
        }
    }
}

// The interleaved layouts: u < v is NV12 (U first in each pair), else NV21.
CALV_AVX2 void yuv420ToRgbaInterleavedAvx2(const Yuv420ConstPlanes& src, int width, int height, uint8_t* rgba,
                                           size_t rgbaStride) {
    if (src.u < src.v)
        yuv420ToRgbaAvx2<ChromaLayout::UV>(src, width, height, rgba, rgbaStride);
    else
        yuv420ToRgbaAvx2<ChromaLayout::VU>(src, width, height, rgba, rgbaStride);
}

CALV_AVX2 void rgbaToYuv420InterleavedAvx2(const uint8_t* rgba, size_t rgbaStride, int width, int height,
                                           const Yuv420MutablePlanes& dst) {
    if (dst.u < dst.v)
        rgbaToYuv420Avx2<ChromaLayout::UV>(rgba, rgbaStride, width, height, dst);
    else
        rgbaToYuv420Avx2<ChromaLayout::VU>(rgba, rgbaStride, width, height, dst);
}

#undef CALV_AVX2
#endif  // AVX2 kernels

// ---- dispatch ---------------------------------------------------------------------

struct Kernels {
    const char* name;
    void (*toRgbaPlanar)(const Yuv420ConstPlanes&, int, int, uint8_t*, size_t);
    void (*toRgbaInterleaved)(const Yuv420ConstPlanes&, int, int, uint8_t*, size_t);
    void (*toYuvPlanar)(const uint8_t*, size_t, int, int, const Yuv420MutablePlanes&);
    void (*toYuvInterleaved)(const uint8_t*, size_t, int, int, const Yuv420MutablePlanes&);
};

constexpr Kernels kPortableKernels = {"portable", yuv420ToRgbaPlanar, yuv420ToRgbaInterleaved, rgbaToYuv420Planar,
                                      rgbaToYuv420Interleaved};
#ifdef CALV_AVX2_KERNELS
constexpr Kernels kAvx2Kernels = {"avx2", yuv420ToRgbaAvx2<ChromaLayout::PLANAR>, yuv420ToRgbaInterleavedAvx2,
                                  rgbaToYuv420Avx2<ChromaLayout::PLANAR>, rgbaToYuv420InterleavedAvx2};
#endif

bool processorHasAvx2() {
#ifdef CALV_AVX2_KERNELS
    __builtin_cpu_init();  // may run before the runtime's own initialisers
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// The processor's best set, decided on first use.
const Kernels& bestKernels() {
#ifdef CALV_AVX2_KERNELS
    static const Kernels& best = processorHasAvx2() ? kAvx2Kernels : kPortableKernels;
    return best;
#else
    return kPortableKernels;
#endif
}

// First use is when the library loads.
[[maybe_unused]] const Kernels& kChosenAtLoad = bestKernels();

std::atomic<bool> g_forcePortable{false};

const Kernels& kernels() {
    return g_forcePortable.load(std::memory_order_relaxed) ? kPortableKernels : bestKernels();
}

}  // namespace

const char* yuvKernelSet() { return kernels().name; }

bool yuvAvx2KernelsAvailable() { return &bestKernels() != &kPortableKernels; }

void forcePortableYuvKernels(bool portable) { g_forcePortable.store(portable, std::memory_order_relaxed); }

void yuv420ToRgba(const Yuv420ConstPlanes& src, int width, int height, uint8_t* rgba,
                  size_t rgbaStride) {
    const Kernels& k = kernels();
    if (src.uvStep == 2)
        k.toRgbaInterleaved(src, width, height, rgba, rgbaStride);
    else
        k.toRgbaPlanar(src, width, height, rgba, rgbaStride);
}

void rgbaToYuv420(const uint8_t* rgba, size_t rgbaStride, int width, int height,
                  const Yuv420MutablePlanes& dst) {
    const Kernels& k = kernels();
    if (dst.uvStep == 2)
        k.toYuvInterleaved(rgba, rgbaStride, width, height, dst);
    else
        k.toYuvPlanar(rgba, rgbaStride, width, height, dst);
}

void packYuvxTo420(const uint8_t* yuvx, int width, int height, const Yuv420MutablePlanes& dst) {
    if (dst.uvStep == 2)
        packYuvxRows<2>(yuvx, width, height, dst);
    else
        packYuvxRows<1>(yuvx, width, height, dst);
}

}  // namespace VQE
