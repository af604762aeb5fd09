#include "effect/api/YuvConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "effect/api/PixelFormatConvertor2.h"
#include "effect/api/tests/PixelTestUtil.h"

using namespace pixeltest;
using VQE::PixelFormatConvertor2;

namespace {

constexpr int kLayouts[] = {VQE_AI_PIXEL_FORMAT_I420, VQE_AI_PIXEL_FORMAT_NV12,
                            VQE_AI_PIXEL_FORMAT_NV21};

TEST(PixelBufferSize, TableOfFormatsAndSizes) {
    struct Case {
        int format, width, height;
        size_t expected;
    };
    const Case cases[] = {
        {VQE_AI_PIXEL_FORMAT_RGBA, 3, 5, 60},        {VQE_AI_PIXEL_FORMAT_BGRA, 1, 1, 4},
        {VQE_AI_PIXEL_FORMAT_I420, 4, 2, 12},        {VQE_AI_PIXEL_FORMAT_NV12, 1280, 720, 1382400},
        {VQE_AI_PIXEL_FORMAT_NV21, 2, 2, 6},         {VQE_AI_PIXEL_FORMAT_I420, 5, 4, 0},  // odd width
        {VQE_AI_PIXEL_FORMAT_NV12, 4, 3, 0},         {VQE_AI_PIXEL_FORMAT_RGBA, 0, 4, 0},
        {VQE_AI_PIXEL_FORMAT_RGBA, 4, -2, 0},        {2, 4, 4, 0},  // packed formats are refused
        {4, 4, 4, 0},                                {8, 4, 4, 0},
        {VQE_AI_PIXEL_FORMAT_RGBA, 16385, 2, 0},     {VQE_AI_PIXEL_FORMAT_RGBA, 16384, 16384, 1ull << 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VQE::pixelBufferSize(c.format, c.width, c.height), c.expected)
            << c.format << " " << c.width << "x" << c.height;
}

// Run by the test of the same name on the set chosen at load and again on
// the portable kernels.
void yuvToRgbaMatchesFloatFormula() {
    const int w = 38, h = 22;
    for (int layout : kLayouts) {
        const std::vector<uint8_t> yuv = randomYuv(w, h, 7u + layout);
        VQE::Yuv420ConstPlanes planes;
        ASSERT_TRUE(VQE::yuv420Planes(layout, yuv.data(), w, h, &planes));
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        VQE::yuv420ToRgba(planes, w, h, rgba.data(), w * 4);
        // Fixed point may land on the other side of an exact .5 only.
        EXPECT_LE(maxDiff(rgba, referenceRgba(yuv, layout, w, h, yuvToRgb)), 1) << layout;
    }
}

TEST(YuvToRgbaKernel, MatchesFloatFormulaOnRandomFrames) { yuvToRgbaMatchesFloatFormula(); }

void rgbaToYuvMatchesFloatFormulaWithTopLeftChroma() {
    const int w = 30, h = 18;
    std::mt19937 rng(11);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (auto& b : rgba) b = static_cast<uint8_t>(rng() & 0xFF);
    for (int layout : kLayouts) {
        std::vector<uint8_t> yuv(VQE::pixelBufferSize(layout, w, h));
        VQE::Yuv420MutablePlanes planes;
        ASSERT_TRUE(VQE::yuv420Planes(layout, yuv.data(), w, h, &planes));
        VQE::rgbaToYuv420(rgba.data(), w * 4, w, h, planes);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                const Yuv ref = rgbToYuv({p[0], p[1], p[2]});
                const Yuv got = yuvAt(yuv, layout, w, h, x, y);
                worst = std::max(worst, std::abs(ref.y - got.y));
                if (x % 2 == 0 && y % 2 == 0) {
                    worst = std::max(worst, std::abs(ref.u - got.u));
                    worst = std::max(worst, std::abs(ref.v - got.v));
                }
            }
        EXPECT_LE(worst, 1) << layout;
    }
}

TEST(RgbaToYuvKernel, MatchesFloatFormulaAndTakesTopLeftChroma) { rgbaToYuvMatchesFloatFormulaWithTopLeftChroma(); }

void rgbaToYuvExtremesAreExact() {
    struct Case {
        Rgb rgb;
        Yuv yuv;
    };
    // White stays 255 (the luma weights sum to one), greys have zero chroma,
    // saturated blue clamps U instead of wrapping.
    const Case cases[] = {{{255, 255, 255}, {255, 128, 128}}, {{0, 0, 0}, {0, 128, 128}},
                          {{128, 128, 128}, {128, 128, 128}}, {{0, 0, 255}, {29, 255, 107}},
                          {{255, 0, 0}, {76, 85, 255}}};
    for (const Case& c : cases) {
        const uint8_t rgba[16] = {c.rgb.r, c.rgb.g, c.rgb.b, 255, c.rgb.r, c.rgb.g, c.rgb.b, 255,
                                  c.rgb.r, c.rgb.g, c.rgb.b, 255, c.rgb.r, c.rgb.g, c.rgb.b, 255};
        uint8_t yuv[6] = {};
        VQE::Yuv420MutablePlanes planes;
        VQE::yuv420Planes(VQE_AI_PIXEL_FORMAT_I420, yuv, 2, 2, &planes);
        VQE::rgbaToYuv420(rgba, 8, 2, 2, planes);
        EXPECT_EQ(yuv[0], c.yuv.y);
        EXPECT_EQ(yuv[4], c.yuv.u);
        EXPECT_EQ(yuv[5], c.yuv.v);
    }
}

TEST(RgbaToYuvKernel, ExtremesAreExact) { rgbaToYuvExtremesAreExact(); }

TEST(RgbaYuvKernels, RoundTripOfBlockyFramesStaysClose) {
    const int w = 64, h = 32;
    const std::vector<uint8_t> rgba = blockyRgba(w, h, 5);
    for (int layout : kLayouts) {
        std::vector<uint8_t> yuv(VQE::pixelBufferSize(layout, w, h));
        VQE::Yuv420MutablePlanes out;
        VQE::yuv420Planes(layout, yuv.data(), w, h, &out);
        VQE::rgbaToYuv420(rgba.data(), w * 4, w, h, out);
        VQE::Yuv420ConstPlanes in;
        VQE::yuv420Planes(layout, static_cast<const uint8_t*>(yuv.data()), w, h, &in);
        std::vector<uint8_t> back(rgba.size());
        VQE::yuv420ToRgba(in, w, h, back.data(), w * 4);
        EXPECT_LE(maxDiff(back, rgba), 3) << layout;
    }
}

// ---- the two kernel sets ----------------------------------------------------------

// Forces the portable kernels while alive.
class PortableKernels {
public:
    PortableKernels() { VQE::forcePortableYuvKernels(true); }
    ~PortableKernels() { VQE::forcePortableYuvKernels(false); }
    PortableKernels(const PortableKernels&) = delete;
    PortableKernels& operator=(const PortableKernels&) = delete;
};

// A frame with padded rows: every plane's stride is its width plus `pad`
// bytes, filled with a guard value that must survive the conversions.
struct PaddedYuv {
    int layout, width, height, pad;
    std::vector<uint8_t> luma, chroma0, chroma1;  // chroma1 empty for interleaved chroma

    PaddedYuv(int layout_, int w, int h, int pad_, std::mt19937& rng, uint8_t guard)
        : layout(layout_), width(w), height(h), pad(pad_) {
        luma.assign(static_cast<size_t>(w + pad) * h, guard);
        const bool planar = layout == VQE_AI_PIXEL_FORMAT_I420;
        const int chromaStride = (planar ? w / 2 : w) + pad;
        chroma0.assign(static_cast<size_t>(chromaStride) * (h / 2), guard);
        if (planar) chroma1.assign(chroma0.size(), guard);
        fill(rng);
    }
    int chromaStride() const { return (layout == VQE_AI_PIXEL_FORMAT_I420 ? width / 2 : width) + pad; }
    // Random samples; every third row is at the extremes, so clamping is exercised.
    void fill(std::mt19937& rng) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                luma[static_cast<size_t>(y) * (width + pad) + x] =
                    y % 3 == 2 ? (rng() & 1 ? 255 : 0) : static_cast<uint8_t>(rng());
        const int cw = layout == VQE_AI_PIXEL_FORMAT_I420 ? width / 2 : width;
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < cw; ++x) {
                const size_t i = static_cast<size_t>(y) * chromaStride() + x;
                chroma0[i] = y % 3 == 1 ? (rng() & 1 ? 255 : 0) : static_cast<uint8_t>(rng());
                if (!chroma1.empty()) chroma1[i] = static_cast<uint8_t>(rng());
            }
    }
    template <class P>
    P planes() {
        P p;
        p.y = luma.data();
        p.yStride = width + pad;
        p.uvStride = chromaStride();
        if (layout == VQE_AI_PIXEL_FORMAT_I420) {
            p.u = chroma0.data();
            p.v = chroma1.data();
            p.uvStep = 1;
        } else {
            p.u = chroma0.data() + (layout == VQE_AI_PIXEL_FORMAT_NV21 ? 1 : 0);
            p.v = chroma0.data() + (layout == VQE_AI_PIXEL_FORMAT_NV21 ? 0 : 1);
            p.uvStep = 2;
        }
        return p;
    }
    bool operator==(const PaddedYuv& o) const {
        return luma == o.luma && chroma0 == o.chroma0 && chroma1 == o.chroma1;
    }
};

// Widths around the AVX2 kernels' 32-pixel steps (and their tails).
constexpr int kKernelWidths[] = {2, 4, 30, 32, 34, 62, 64, 66, 96, 126, 160, 1282};
constexpr int kKernelHeights[] = {2, 6};

TEST(YuvKernels, TheSetChosenAtLoadFollowsTheProcessor) {
    EXPECT_STREQ(VQE::yuvKernelSet(), VQE::yuvAvx2KernelsAvailable() ? "avx2" : "portable");
    {
        PortableKernels portable;
        EXPECT_STREQ(VQE::yuvKernelSet(), "portable");
    }
    EXPECT_STREQ(VQE::yuvKernelSet(), VQE::yuvAvx2KernelsAvailable() ? "avx2" : "portable");
}

TEST(YuvKernels, YuvToRgbaGivesThePortableBytes) {
    if (!VQE::yuvAvx2KernelsAvailable()) GTEST_SKIP() << "the processor runs the portable kernels only";
    std::mt19937 rng(21);
    for (int layout : kLayouts)
        for (int w : kKernelWidths)
            for (int h : kKernelHeights)
                for (int pad : {0, 12}) {
                    PaddedYuv frame(layout, w, h, pad, rng, 0);
                    const auto planes = frame.planes<VQE::Yuv420ConstPlanes>();
                    const size_t stride = static_cast<size_t>(w) * 4 + 4 * pad;
                    std::vector<uint8_t> expected(stride * h, 0x5A), actual(stride * h, 0x5A);
                    {
                        PortableKernels portable;
                        VQE::yuv420ToRgba(planes, w, h, expected.data(), stride);
                    }
                    VQE::yuv420ToRgba(planes, w, h, actual.data(), stride);
                    ASSERT_EQ(actual, expected) << "layout " << layout << ", " << w << "x" << h << ", pad " << pad;
                }
}

TEST(YuvKernels, RgbaToYuvGivesThePortableBytes) {
    if (!VQE::yuvAvx2KernelsAvailable()) GTEST_SKIP() << "the processor runs the portable kernels only";
    std::mt19937 rng(22);
    for (int layout : kLayouts)
        for (int w : kKernelWidths)
            for (int h : kKernelHeights)
                for (int pad : {0, 12}) {
                    const size_t stride = static_cast<size_t>(w) * 4 + 4 * pad;
                    std::vector<uint8_t> rgba(stride * h);
                    for (size_t i = 0; i < rgba.size(); ++i) {
                        // Saturated runs among random bytes: the chroma sums reach both clamps.
                        const uint32_t r = rng();
                        rgba[i] = (i / 64) % 4 == 3 ? (r & 1 ? 255 : 0) : static_cast<uint8_t>(r);
                    }
                    PaddedYuv expected(layout, w, h, pad, rng, 0xA5);
                    PaddedYuv actual = expected;
                    {
                        PortableKernels portable;
                        VQE::rgbaToYuv420(rgba.data(), stride, w, h, expected.planes<VQE::Yuv420MutablePlanes>());
                    }
                    VQE::rgbaToYuv420(rgba.data(), stride, w, h, actual.planes<VQE::Yuv420MutablePlanes>());
                    ASSERT_TRUE(actual == expected) << "layout " << layout << ", " << w << "x" << h << ", pad " << pad;
                }
}

// The checks of the kernel tests above, on the portable kernels.
TEST(YuvKernels, PortableKernelsMatchTheFormulas) {
    PortableKernels portable;
    ASSERT_STREQ(VQE::yuvKernelSet(), "portable");
    yuvToRgbaMatchesFloatFormula();
    rgbaToYuvMatchesFloatFormulaWithTopLeftChroma();
    rgbaToYuvExtremesAreExact();
}

// The converter's CPU helpers.

TEST(PixelFormatConvertorCpu, NV12ReorderingsPlaceEveryByte) {
    // 4x2 NV12: luma 0..7, chroma pairs (U0,V0) (U1,V1).
    const std::vector<uint8_t> nv12 = {0, 1, 2, 3, 4, 5, 6, 7, 10, 20, 11, 21};
    std::vector<uint8_t> nv21(12 + 4, 0xAB), i420(12 + 4, 0xAB);
    ASSERT_EQ(PixelFormatConvertor2::cvtNV12ToNV21(4, 2, nv12.data(), 12, nv21.data(), 12), 0);
    ASSERT_EQ(PixelFormatConvertor2::cvtNV12ToI420(4, 2, nv12.data(), 12, i420.data(), 12), 0);
    EXPECT_EQ(nv21, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 20, 10, 21, 11, 0xAB, 0xAB, 0xAB, 0xAB}));
    EXPECT_EQ(i420, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 20, 21, 0xAB, 0xAB, 0xAB, 0xAB}));

    std::vector<uint8_t> inPlace = nv12;
    ASSERT_EQ(PixelFormatConvertor2::cvtNV12ToNV21(4, 2, inPlace.data(), 12, inPlace.data(), 12), 0);
    EXPECT_EQ(inPlace, std::vector<uint8_t>(nv21.begin(), nv21.begin() + 12));
}

TEST(PixelFormatConvertorCpu, NV12ToRgbaUsesTheFormula) {
    const int w = 16, h = 8;
    const std::vector<uint8_t> nv12 = randomYuv(w, h, 3);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    ASSERT_EQ(PixelFormatConvertor2::cvtNV12ToRGBA_CPU(w, h, nv12.data(), nv12.size(), rgba.data(),
                                                       rgba.size()),
              0);
    EXPECT_LE(maxDiff(rgba, referenceRgba(nv12, VQE_AI_PIXEL_FORMAT_NV12, w, h, yuvToRgb)), 1);
}

TEST(PixelFormatConvertorCpu, RgbaToYuvLayoutsOfA4x2Frame) {
    // Distinct colours per pixel, so every chroma byte tells where it came from.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 8; ++i) rgba.insert(rgba.end(), {uint8_t(30 * i), uint8_t(200 - 20 * i), uint8_t(17 * i), 255});
    const Yuv tl0 = rgbToYuv({rgba[0], rgba[1], rgba[2]});
    const Yuv tl1 = rgbToYuv({rgba[8], rgba[9], rgba[10]});
    struct Case {
        int type;
        std::vector<uint8_t> chroma;  // bytes 8..11
    };
    const Case cases[] = {
        {PixelFormatConvertor2::RGBA_TO_I420, {tl0.u, tl1.u, tl0.v, tl1.v}},
        {PixelFormatConvertor2::RGBA_TO_NV12, {tl0.u, tl0.v, tl1.u, tl1.v}},
        {PixelFormatConvertor2::RGBA_TO_NV21, {tl0.v, tl0.u, tl1.v, tl1.u}},
    };
    for (const Case& c : cases) {
        PixelFormatConvertor2 conv(c.type);
        std::vector<uint8_t> out(12 + 8, 0xAB);
        ASSERT_EQ(conv.cvtRGBAToYUV_CPU(4, 2, rgba.data(), rgba.size(), out.data(), 12), 0);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(out[i], rgbToYuv({rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]}).y, 1);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[8 + i], c.chroma[i], 1) << c.type << " byte " << 8 + i;
        for (size_t i = 12; i < out.size(); ++i) EXPECT_EQ(out[i], 0xAB) << "guard byte " << i;
    }
}

TEST(PixelFormatConvertorCpu, InPlaceConversionMatchesSeparateBuffers) {
    constexpr int w = 16, h = 8;
    std::vector<uint8_t> rgba(w * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37 + 11);
    for (int type : {PixelFormatConvertor2::RGBA_TO_I420, PixelFormatConvertor2::RGBA_TO_NV12}) {
        PixelFormatConvertor2 conv(type);
        std::vector<uint8_t> separate(w * h * 3 / 2);
        ASSERT_EQ(conv.cvtRGBAToYUV_CPU(w, h, rgba.data(), rgba.size(), separate.data(), separate.size()), 0);
        std::vector<uint8_t> inPlace = rgba;
        ASSERT_EQ(conv.cvtRGBAToYUV_CPU(w, h, inPlace.data(), inPlace.size(), inPlace.data(), inPlace.size()), 0);
        EXPECT_TRUE(std::equal(separate.begin(), separate.end(), inPlace.begin())) << "type " << type;
    }
}

TEST(PixelFormatConvertorCpu, RefusalsLeaveTheOutputUntouched) {
    const std::vector<uint8_t> rgba(4 * 6 * 4, 100);
    const std::vector<uint8_t> nv12(64, 50);
    PixelFormatConvertor2 toI420(PixelFormatConvertor2::RGBA_TO_I420);
    PixelFormatConvertor2 fromNV12(PixelFormatConvertor2::NV12_TO_RGBA);
    PixelFormatConvertor2 unsupported(4);
    struct Case {
        const char* what;
        int rc;
        int expected;
    };
    std::vector<uint8_t> out(256, 0xAB);
    const Case cases[] = {
        {"odd width", toI420.cvtRGBAToYUV_CPU(3, 4, rgba.data(), rgba.size(), out.data(), out.size()), -1},
        {"small output", toI420.cvtRGBAToYUV_CPU(4, 6, rgba.data(), rgba.size(), out.data(), 35), -1},
        {"small input", toI420.cvtRGBAToYUV_CPU(4, 6, rgba.data(), 95, out.data(), out.size()), -1},
        {"null input", toI420.cvtRGBAToYUV_CPU(4, 6, nullptr, 96, out.data(), out.size()), -47},
        {"null output", toI420.cvtRGBAToYUV_CPU(4, 6, rgba.data(), 96, nullptr, 36), -47},
        {"wrong direction", fromNV12.cvtRGBAToYUV_CPU(4, 6, rgba.data(), 96, out.data(), out.size()), -1},
        {"unsupported type", unsupported.cvtRGBAToYUV_CPU(4, 6, rgba.data(), 96, out.data(), out.size()), -1},
        {"nv12 odd height", PixelFormatConvertor2::cvtNV12ToRGBA_CPU(4, 3, nv12.data(), nv12.size(), out.data(), out.size()), -1},
        {"nv12 in place to i420", PixelFormatConvertor2::cvtNV12ToI420(4, 2, out.data(), 12, out.data(), 12), -1},
        {"negative size", PixelFormatConvertor2::cvtNV12ToNV21(-4, 2, nv12.data(), nv12.size(), out.data(), out.size()), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rc, c.expected) << c.what;
    EXPECT_EQ(out, std::vector<uint8_t>(256, 0xAB));
    EXPECT_FALSE(unsupported.isSupportedType());
    EXPECT_EQ(unsupported.setupProgram(), -1);
}

}  // namespace
