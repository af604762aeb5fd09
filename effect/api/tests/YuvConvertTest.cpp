#include "effect/api/YuvConvert.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(YuvToRgbaKernel, MatchesFloatFormulaOnRandomFrames) {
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

TEST(RgbaToYuvKernel, MatchesFloatFormulaAndTakesTopLeftChroma) {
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

TEST(RgbaToYuvKernel, ExtremesAreExact) {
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
