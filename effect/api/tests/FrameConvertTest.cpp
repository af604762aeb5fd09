#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "effect/api/YuvConvert.h"
#include "effect/api/tests/PixelTestUtil.h"
#include "effect/api/vqe_pixel_convert_api.h"

using namespace pixeltest;

namespace {

const Rgb kQuadrantColours[4] = {{230, 20, 20}, {20, 210, 30}, {25, 40, 220}, {240, 240, 60}};

struct FrameCase {
    int layout;
    int srcW, srcH, dstW, dstH;
    int rotation;
    bool mirror;
};

// The output pixel (x, y) of the rotated and mirrored image shows the scaled
// image's pixel returned here (both in dst space before rotation).
void sourcePixel(const FrameCase& c, int x, int y, int* sx, int* sy) {
    const bool quarter = c.rotation == 1 || c.rotation == 3;
    const int outW = quarter ? c.dstH : c.dstW;
    if (c.mirror) x = outW - 1 - x;
    switch (c.rotation) {
        case 1: *sx = y, *sy = c.dstH - 1 - x; break;              // clockwise
        case 2: *sx = c.dstW - 1 - x, *sy = c.dstH - 1 - y; break;
        case 3: *sx = c.dstW - 1 - y, *sy = x; break;              // counter-clockwise
        default: *sx = x, *sy = y; break;
    }
}

class FrameConvertTableTest : public ::testing::TestWithParam<FrameCase> {};

// Four flat quadrants survive scaling, rotation and mirroring: every pixel away
// from the quadrant borders shows its quadrant's colour at the mapped position.
TEST_P(FrameConvertTableTest, QuadrantsLandWhereTheTransformPutsThem) {
    const FrameCase c = GetParam();
    Yuv yuvColours[4];
    for (int i = 0; i < 4; ++i) yuvColours[i] = rgbToYuv(kQuadrantColours[i]);
    const int storedLayout = c.layout == VQE_AI_PIXEL_FORMAT_I420 || c.layout == VQE_AI_PIXEL_FORMAT_NV12
                                 ? c.layout
                                 : VQE_AI_PIXEL_FORMAT_NV21;
    const std::vector<uint8_t> src = quadrantYuv(storedLayout, c.srcW, c.srcH, yuvColours);
    const size_t bytes = static_cast<size_t>(c.dstW) * c.dstH * 4;
    std::vector<uint8_t> dst(bytes + 64, 0xAB);
    ASSERT_EQ(cvt_yuv2rgba(src.data(), dst.data(), c.layout, c.srcW, c.srcH, c.dstW, c.dstH, c.rotation,
                           c.mirror),
              0);
    for (size_t i = bytes; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xAB) << "guard byte " << i;

    const bool quarter = c.rotation == 1 || c.rotation == 3;
    const int outW = quarter ? c.dstH : c.dstW, outH = quarter ? c.dstW : c.dstH;
    int checked = 0;
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            int sx, sy;
            sourcePixel(c, x, y, &sx, &sy);
            // Bilinear scaling blends across the borders; look only at pixels clear of them.
            if (std::abs(2 * sx + 1 - c.dstW) < 8 || std::abs(2 * sy + 1 - c.dstH) < 8) continue;
            const Rgb expected = yuvToRgb(yuvColours[(sy >= c.dstH / 2 ? 2 : 0) + (sx >= c.dstW / 2 ? 1 : 0)]);
            const uint8_t* p = &dst[(static_cast<size_t>(y) * outW + x) * 4];
            ASSERT_NEAR(p[0], expected.r, 1) << "pixel " << x << "," << y;
            ASSERT_NEAR(p[1], expected.g, 1) << "pixel " << x << "," << y;
            ASSERT_NEAR(p[2], expected.b, 1) << "pixel " << x << "," << y;
            ASSERT_EQ(p[3], 255);
            ++checked;
        }
    EXPECT_GT(checked, outW * outH / 4);
}

INSTANTIATE_TEST_SUITE_P(
    CpuFrames, FrameConvertTableTest,
    ::testing::Values(FrameCase{VQE_AI_PIXEL_FORMAT_I420, 64, 48, 64, 48, 0, false},
                      FrameCase{VQE_AI_PIXEL_FORMAT_NV12, 64, 48, 64, 48, 0, true},
                      FrameCase{VQE_AI_PIXEL_FORMAT_NV21, 64, 48, 64, 48, 1, false},
                      FrameCase{VQE_AI_PIXEL_FORMAT_I420, 64, 48, 64, 48, 2, false},
                      FrameCase{VQE_AI_PIXEL_FORMAT_I420, 64, 48, 64, 48, 3, false},
                      FrameCase{VQE_AI_PIXEL_FORMAT_NV12, 64, 48, 64, 48, 1, true},
                      FrameCase{VQE_AI_PIXEL_FORMAT_NV21, 64, 48, 64, 48, 3, true},
                      FrameCase{VQE_AI_PIXEL_FORMAT_I420, 128, 96, 64, 36, 0, false},   // down-scale
                      FrameCase{VQE_AI_PIXEL_FORMAT_NV12, 40, 32, 120, 64, 2, true},    // up-scale
                      FrameCase{VQE_AI_PIXEL_FORMAT_I420, 160, 90, 64, 36, 1, false},
                      FrameCase{42, 64, 48, 32, 24, 3, false},                          // unknown: NV21
                      FrameCase{VQE_AI_PIXEL_FORMAT_I420, 64, 48, 64, 48, 9, false}),   // unknown rotation: none
    [](const ::testing::TestParamInfo<FrameCase>& info) {
        const FrameCase& c = info.param;
        return "layout" + std::to_string(c.layout) + "_" + std::to_string(c.srcW) + "x" +
               std::to_string(c.srcH) + "_to_" + std::to_string(c.dstW) + "x" + std::to_string(c.dstH) +
               "_rot" + std::to_string(c.rotation) + (c.mirror ? "_mirror" : "");
    });

TEST(CpuFrames, PlainConversionIsTheCpuFormula) {
    const int w = 46, h = 30;
    for (int layout : {VQE_AI_PIXEL_FORMAT_I420, VQE_AI_PIXEL_FORMAT_NV12, VQE_AI_PIXEL_FORMAT_NV21}) {
        const std::vector<uint8_t> src = randomYuv(w, h, 40u + layout);
        std::vector<uint8_t> dst(static_cast<size_t>(w) * h * 4);
        ASSERT_EQ(cvt_yuv2rgba(src.data(), dst.data(), layout, w, h, w, h, 0, false), 0);
        EXPECT_LE(maxDiff(dst, referenceRgba(src, layout, w, h, yuvToRgb)), 1) << layout;
    }
}

// Every pixel of random content lands exactly where the transform puts it:
// the quadrant test above cannot see a shift by one pixel.
TEST(CpuFrames, TransformsPlaceEveryPixelExactly) {
    const int w = 22, h = 14;
    for (int layout : {VQE_AI_PIXEL_FORMAT_I420, VQE_AI_PIXEL_FORMAT_NV21}) {
        const std::vector<uint8_t> src = randomYuv(w, h, 60u + layout);
        std::vector<uint8_t> plain(static_cast<size_t>(w) * h * 4);
        ASSERT_EQ(cvt_yuv2rgba(src.data(), plain.data(), layout, w, h, w, h, 0, false), 0);
        for (int rotation = 0; rotation < 4; ++rotation)
            for (bool mirror : {false, true}) {
                const FrameCase c{layout, w, h, w, h, rotation, mirror};
                std::vector<uint8_t> dst(plain.size());
                ASSERT_EQ(cvt_yuv2rgba(src.data(), dst.data(), layout, w, h, w, h, rotation, mirror), 0);
                const bool quarter = rotation == 1 || rotation == 3;
                const int outW = quarter ? h : w, outH = quarter ? w : h;
                int wrong = 0;
                for (int y = 0; y < outH; ++y)
                    for (int x = 0; x < outW; ++x) {
                        int sx, sy;
                        sourcePixel(c, x, y, &sx, &sy);
                        wrong += !std::equal(&dst[(static_cast<size_t>(y) * outW + x) * 4],
                                             &dst[(static_cast<size_t>(y) * outW + x) * 4 + 4],
                                             &plain[(static_cast<size_t>(sy) * w + sx) * 4]);
                    }
                EXPECT_EQ(wrong, 0) << "layout " << layout << " rotation " << rotation << " mirror " << mirror;
            }
    }
}

TEST(CpuFrames, QuarterTurnOf640x360FillsTheSameBufferAs360x640) {
    Yuv yuvColours[4];
    for (int i = 0; i < 4; ++i) yuvColours[i] = rgbToYuv(kQuadrantColours[i]);
    const std::vector<uint8_t> src = quadrantYuv(VQE_AI_PIXEL_FORMAT_I420, 640, 360, yuvColours);
    std::vector<uint8_t> dst(640 * 360 * 4);
    ASSERT_EQ(cvt_yuv2rgba(src.data(), dst.data(), VQE_AI_PIXEL_FORMAT_I420, 640, 360, 640, 360, 1, false), 0);
    // 360 pixels per row now.  Turned clockwise, the source's left column is the
    // top row: its top-left corner ends top-right, its bottom-left corner top-left.
    const Rgb topLeftColour = yuvToRgb(yuvColours[0]);
    const Rgb bottomLeftColour = yuvToRgb(yuvColours[2]);
    const uint8_t* topRight = &dst[359 * 4];
    const uint8_t* topLeft = &dst[0];
    EXPECT_NEAR(topRight[0], topLeftColour.r, 1);
    EXPECT_NEAR(topRight[2], topLeftColour.b, 1);
    EXPECT_NEAR(topLeft[0], bottomLeftColour.r, 1);
    EXPECT_NEAR(topLeft[2], bottomLeftColour.b, 1);
    // The last output row (row 639) ends at the buffer's end.
    const Rgb bottomRightColour = yuvToRgb(yuvColours[3]);
    EXPECT_NEAR(dst[(639 * 360) * 4 + 0], bottomRightColour.r, 1);
}

TEST(CpuFrames, Nv21AndUnknownLayoutsAgree) {
    const int w = 16, h = 8;
    const std::vector<uint8_t> src = randomYuv(w, h, 5);
    std::vector<uint8_t> a(static_cast<size_t>(w) * h * 4), b(a.size());
    ASSERT_EQ(cvt_yuv2rgba(src.data(), a.data(), VQE_AI_PIXEL_FORMAT_NV21, w, h, w, h, 0, false), 0);
    ASSERT_EQ(cvt_yuv2rgba(src.data(), b.data(), 17, w, h, w, h, 0, false), 0);
    EXPECT_EQ(a, b);
}

TEST(CpuFrames, RefusedCallsLeaveTheDestinationUntouched) {
    const std::vector<uint8_t> src(64 * 48 * 4, 100);
    std::vector<uint8_t> dst(64 * 48 * 4, 0xAB);
    struct Case {
        const char* what;
        int rc;
        int expected;
    };
    const Case cases[] = {
        {"packed layout", cvt_yuv2rgba(src.data(), dst.data(), VQE_AI_PIXEL_FORMAT_RGBA, 8, 8, 8, 8, 0, false), -1},
        {"layout 4", cvt_yuv2rgba(src.data(), dst.data(), 4, 8, 8, 8, 8, 0, false), -1},
        {"odd source", cvt_yuv2rgba(src.data(), dst.data(), VQE_AI_PIXEL_FORMAT_I420, 7, 8, 8, 8, 0, false), -1},
        {"odd destination", cvt_yuv2rgba(src.data(), dst.data(), VQE_AI_PIXEL_FORMAT_I420, 8, 8, 8, 5, 0, false), -1},
        {"zero destination", cvt_yuv2rgba(src.data(), dst.data(), VQE_AI_PIXEL_FORMAT_I420, 8, 8, 0, 8, 0, false), -1},
        {"null source", cvt_yuv2rgba(nullptr, dst.data(), VQE_AI_PIXEL_FORMAT_I420, 8, 8, 8, 8, 0, false), -47},
        {"rgba2yuv odd", cvt_rgba2yuv(src.data(), dst.data(), VQE_AI_PIXEL_FORMAT_NV12, 9, 8), -1},
        {"rgba2yuv packed", cvt_rgba2yuv(src.data(), dst.data(), VQE_AI_PIXEL_FORMAT_BGRA, 8, 8), -1},
        {"rgba2yuv null", cvt_rgba2yuv(src.data(), nullptr, VQE_AI_PIXEL_FORMAT_NV12, 8, 8), -47},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rc, c.expected) << c.what;
    EXPECT_EQ(dst, std::vector<uint8_t>(64 * 48 * 4, 0xAB));
    EXPECT_EQ(cvt_resize(nullptr, 4, 4, 2, 2), nullptr);
    EXPECT_EQ(cvt_resize(src.data(), 4, 4, 0, 2), nullptr);
    EXPECT_EQ(cvt_resize(src.data(), -4, 4, 2, 2), nullptr);
}

TEST(CpuFrames, RgbaToYuvRoundTripsAndConvertsInPlace) {
    const int w = 40, h = 20;
    const std::vector<uint8_t> rgba = blockyRgba(w, h, 8);
    for (int layout : {VQE_AI_PIXEL_FORMAT_I420, VQE_AI_PIXEL_FORMAT_NV12, VQE_AI_PIXEL_FORMAT_NV21}) {
        const size_t yuvSize = VQE::pixelBufferSize(layout, w, h);
        std::vector<uint8_t> yuv(yuvSize + 16, 0xAB);
        ASSERT_EQ(cvt_rgba2yuv(rgba.data(), yuv.data(), layout, w, h), 0);
        for (size_t i = yuvSize; i < yuv.size(); ++i) ASSERT_EQ(yuv[i], 0xAB);
        std::vector<uint8_t> back(rgba.size());
        ASSERT_EQ(cvt_yuv2rgba(yuv.data(), back.data(), layout, w, h, w, h, 0, false), 0);
        EXPECT_LE(maxDiff(back, rgba), 3) << layout;

        // The host adapter converts in one buffer: both directions must work in place.
        std::vector<uint8_t> shared = rgba;
        ASSERT_EQ(cvt_rgba2yuv(shared.data(), shared.data(), layout, w, h), 0);
        EXPECT_TRUE(std::equal(yuv.begin(), yuv.begin() + yuvSize, shared.begin())) << layout;
        ASSERT_EQ(cvt_yuv2rgba(shared.data(), shared.data(), layout, w, h, w, h, 0, false), 0);
        EXPECT_EQ(shared, back) << layout;
    }
}

TEST(CpuFrames, ResizeKeepsFlatColoursAndItsResultPerThread) {
    std::vector<uint8_t> red(8 * 6 * 4), blue(8 * 6 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255, red[i + 3] = 255;
        blue[i + 2] = 255, blue[i + 3] = 255;
    }
    const unsigned char* small = cvt_resize(red.data(), 8, 6, 4, 2);
    ASSERT_NE(small, nullptr);
    const std::vector<uint8_t> expected = {255, 0, 0, 255};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(std::vector<uint8_t>(small + 4 * i, small + 4 * i + 4), expected);

    // Another thread's resize does not disturb this thread's result.
    std::thread other([&] { EXPECT_NE(cvt_resize(blue.data(), 8, 6, 16, 12), nullptr); });
    other.join();
    EXPECT_EQ(std::vector<uint8_t>(small, small + 4), expected);

    const unsigned char* large = cvt_resize(blue.data(), 8, 6, 17, 13);  // odd sizes are fine for RGBA
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large[17 * 13 * 4 - 2], 255);
}

}  // namespace
