// The GL blit device end to end on a real context: reads against CPU
// references, statuses, host state, asynchronous queues, shutdown, manager.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "algorithm_graph/Advance/blit/LEBlitterImpl.h"
#include "algorithm_graph/Advance/blit/LEGLES20CommandBuffer.h"
#include "algorithm_graph/Advance/blit/LEGLES20Device.h"
#include "algorithm_graph/Advance/blit/LEGLES20Queue.h"
#include "algorithm_graph/Advance/blit/LEGLTexture.h"
#include "foundation/tests/EngineLogCapture.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace Zask {
namespace {

using Pixels = std::vector<uint8_t>;

struct Image {
    int width = 0, height = 0;
    Pixels rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

Image distinctImage(int width, int height, uint32_t seed = 7) {
    Image image{width, height, Pixels(static_cast<size_t>(width) * height * 4)};
    std::mt19937 rng(seed);
    for (auto& v : image.rgba) v = static_cast<uint8_t>(rng());
    // Texel index in the first two channels keeps every texel distinct.
    for (int i = 0; i < width * height; ++i) {
        image.rgba[i * 4] = static_cast<uint8_t>(i);
        image.rgba[i * 4 + 1] = static_cast<uint8_t>(i >> 8);
    }
    return image;
}

// Flip in memory order (1: rows, 2: columns), then quarter turns; one turn
// takes source column W-1-r to output row r.
Image transformReference(const Image& src, int flip, int rotate) {
    Image out = src;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            int sx = (flip & 2) ? src.width - 1 - x : x;
            int sy = (flip & 1) ? src.height - 1 - y : y;
            std::copy_n(src.at(sx, sy), 4, &out.rgba[(static_cast<size_t>(y) * src.width + x) * 4]);
        }
    for (int r = 0; r < rotate; ++r) {
        Image turned{out.height, out.width, Pixels(out.rgba.size())};
        for (int row = 0; row < turned.height; ++row)
            for (int col = 0; col < turned.width; ++col)
                std::copy_n(out.at(out.width - 1 - row, col), 4,
                            &turned.rgba[(static_cast<size_t>(row) * turned.width + col) * 4]);
        out = turned;
    }
    return out;
}

// A smooth 1280 x 720 picture with detail in every channel.
Image gradientImage(int W, int H) {
    Image src{W, H, Pixels(static_cast<size_t>(W) * H * 4)};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = &src.rgba[(static_cast<size_t>(y) * W + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / (W - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (H - 1));
            p[2] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.01 + y * 0.02));
            p[3] = 255;
        }
    return src;
}

// Largest channel difference between a w x h read of the whole source and
// CPU bilinear sampling at the output texel centres, edges clamped.
int worstBilinearError(const Image& src, const Pixels& out, int w, int h) {
    const int W = src.width, H = src.height;
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sx = (x + 0.5) * W / w - 0.5, sy = (y + 0.5) * H / h - 0.5;
            int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            double fx = sx - x0, fy = sy - y0;
            auto texel = [&](int tx, int ty, int c) {
                return src.at(std::clamp(tx, 0, W - 1), std::clamp(ty, 0, H - 1))[c];
            };
            for (int c = 0; c < 4; ++c) {
                double v = (1 - fy) * ((1 - fx) * texel(x0, y0, c) + fx * texel(x0 + 1, y0, c)) +
                           fy * ((1 - fx) * texel(x0, y0 + 1, c) + fx * texel(x0 + 1, y0 + 1, c));
                worst = std::max(worst, std::abs(out[(static_cast<size_t>(y) * w + x) * 4 + c] -
                                                 static_cast<int>(std::lround(v))));
            }
        }
    return worst;
}

double luma(const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

class GlBlitTest : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_blitter = std::make_shared<LEBlitterImpl>(currentBlitterContext());
    }
    void TearDown() override {
        m_blitter.reset();
        GlTest::TearDown();
    }

    _LETexture* upload(const Image& image, LEPixelFormat format = LE_PIXEL_FORMAT_RGBA8) {
        LETextureDescriptor d;
        d.pixelFormat = format;
        d.width = static_cast<uint32_t>(image.width);
        d.height = static_cast<uint32_t>(image.height);
        d.data = image.rgba.data();
        return m_blitter->createTexture(d);
    }

    LETextureReadDescriptor readOf(_LETexture* texture, int x, int y, int w, int h, int outW, int outH,
                                   void* output) {
        LETextureReadDescriptor d;
        d.source = texture;
        d.x = x;
        d.y = y;
        d.width = w;
        d.height = h;
        d.outputWidth = outW;
        d.outputHeight = outH;
        d.outputFormat = LE_PIXEL_FORMAT_RGBA8;
        d.output = output;
        return d;
    }

    static int32_t status(const LEBlitResult& result) {
        return result.commandBuffer ? result.commandBuffer->getBlitStatus() : -1;
    }

    std::shared_ptr<LEBlitterImpl> m_blitter;
};

TEST_F(GlBlitTest, FlipAndRotationTableMatchesTheCpuReference) {
    const Image src = distinctImage(7, 5);
    _LETexture* texture = upload(src);
    ASSERT_NE(texture, nullptr);
    for (int flip = 0; flip < 4; ++flip) {
        for (int rotate = 0; rotate < 4; ++rotate) {
            const Image expected = transformReference(src, flip, rotate);
            Pixels out(expected.rgba.size(), 0);
            auto d = readOf(texture, 0, 0, 7, 5, expected.width, expected.height, out.data());
            d.flip = static_cast<LEFlipMode>(flip);
            d.rotate = static_cast<LERotateMode>(rotate);
            LEBlitResult result = m_blitter->readTextureSync(d);
            EXPECT_EQ(status(result), LE_BLIT_STATUS_COMPLETED);
            EXPECT_EQ(out, expected.rgba) << "flip " << flip << " rotate " << rotate;
        }
    }
}

TEST_F(GlBlitTest, CornerOrdersOfOneTurnAndOneFlip) {
    struct Row {
        LEFlipMode flip;
        LERotateMode rotate;
        float expected[8];
    } rows[] = {
        {LE_FLIP_NONE, LE_ROTATE_90, {-1, 1, -1, -1, 1, -1, 1, 1}},
        {LE_FLIP_VERTICAL, LE_ROTATE_0, {-1, 1, 1, 1, 1, -1, -1, -1}},
    };
    for (const Row& row : rows) {
        float out[8];
        getTransformVertices(out, row.flip, row.rotate);
        EXPECT_TRUE(std::equal(out, out + 8, row.expected));
    }
}

TEST_F(GlBlitTest, EveryCropOfAnEightByEightTextureIsExact) {
    const Image src = distinctImage(8, 8, 3);
    _LETexture* texture = upload(src);
    // A flip forces the drawn path; flipping back on the CPU keeps the check exact.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int h = 1; y + h <= 8; ++h)
                for (int w = 1; x + w <= 8; ++w) {
                    Pixels out(static_cast<size_t>(w) * h * 4);
                    auto d = readOf(texture, x, y, w, h, w, h, out.data());
                    d.flip = LE_FLIP_HORIZONTAL;
                    ASSERT_EQ(status(m_blitter->readTextureSync(d)), LE_BLIT_STATUS_COMPLETED);
                    bool same = true;
                    for (int r = 0; r < h && same; ++r)
                        for (int c = 0; c < w && same; ++c)
                            same = std::equal(src.at(x + w - 1 - c, y + r), src.at(x + w - 1 - c, y + r) + 4,
                                              &out[(static_cast<size_t>(r) * w + c) * 4]);
                    ASSERT_TRUE(same) << x << "," << y << " " << w << "x" << h;
                }
    const Image column = distinctImage(1, 8, 5);
    _LETexture* thin = upload(column);
    Pixels out(column.rgba.size());
    auto d = readOf(thin, 0, 0, 1, 8, 1, 8, out.data());
    d.flip = LE_FLIP_HORIZONTAL;
    EXPECT_EQ(status(m_blitter->readTextureSync(d)), LE_BLIT_STATUS_COMPLETED);
    EXPECT_EQ(out, column.rgba);
}

TEST_F(GlBlitTest, LinearDownscaleMatchesCpuBilinear) {
    const int W = 1280, H = 720, w = 320, h = 180;
    const Image src = gradientImage(W, H);
    _LETexture* texture = upload(src);
    Pixels out(static_cast<size_t>(w) * h * 4);
    auto d = readOf(texture, 0, 0, W, H, w, h, out.data());
    d.filter = LE_FILTER_LINEAR;
    ASSERT_EQ(status(m_blitter->readTextureSync(d)), LE_BLIT_STATUS_COMPLETED);
    EXPECT_LE(worstBilinearError(src, out, w, h), 2);
}

TEST_F(GlBlitTest, RedBlueExchangeBetweenFormats) {
    const Image src = distinctImage(4, 4);
    struct Row {
        LEPixelFormat texture, output;
        bool exchanged;
    } rows[] = {{LE_PIXEL_FORMAT_RGBA8, LE_PIXEL_FORMAT_BGRA8, true},
                {LE_PIXEL_FORMAT_BGRA8, LE_PIXEL_FORMAT_RGBA8, true},
                {LE_PIXEL_FORMAT_BGRA8, LE_PIXEL_FORMAT_BGRA8, false}};
    for (const Row& row : rows) {
        _LETexture* texture = upload(src, row.texture);
        Pixels out(src.rgba.size());
        auto d = readOf(texture, 0, 0, 4, 4, 4, 4, out.data());
        d.outputFormat = row.output;
        ASSERT_EQ(status(m_blitter->readTextureSync(d)), LE_BLIT_STATUS_COMPLETED);
        Pixels expected = src.rgba;
        if (row.exchanged)
            for (size_t i = 0; i < expected.size(); i += 4) std::swap(expected[i], expected[i + 2]);
        EXPECT_EQ(out, expected) << row.texture << "->" << row.output;
        m_blitter->destroyTexture(texture);
    }
}

TEST_F(GlBlitTest, GrayPacksLumaOfEachOutputColumn) {
    const Image src = distinctImage(16, 4, 11);
    _LETexture* texture = upload(src);
    Pixels out(16 * 4 * 4, 0);
    auto d = readOf(texture, 0, 0, 16, 4, 16, 4, out.data());
    d.outputFormat = LE_PIXEL_FORMAT_GRAY8;
    ASSERT_EQ(status(m_blitter->readTextureSync(d)), LE_BLIT_STATUS_COMPLETED);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) {
            EXPECT_NEAR(out[static_cast<size_t>(y) * 64 + x], luma(src.at(x, y)), 1.0) << x << "," << y;
        }
    Pixels odd(14 * 4 * 4);
    auto bad = readOf(texture, 0, 0, 14, 4, 14, 4, odd.data());
    bad.outputFormat = LE_PIXEL_FORMAT_GRAY8;
    EXPECT_EQ(status(m_blitter->readTextureSync(bad)), LE_BLIT_STATUS_FAILED);
}

LEImageReadDescriptor imageReadOf(const Image& src, int x, int y, int w, int h, int outW, int outH, void* output) {
    LEImageReadDescriptor d;
    d.source = src.rgba.data();
    d.sourceFormat = LE_PIXEL_FORMAT_RGBA8;
    d.sourceWidth = src.width;
    d.sourceHeight = src.height;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.outputFormat = LE_PIXEL_FORMAT_RGBA8;
    d.outputWidth = outW;
    d.outputHeight = outH;
    d.output = output;
    return d;
}

TEST_F(GlBlitTest, ImageReadsMatchTheCpuReference) {
    // Flip x rotation of caller pixels, exact.
    const Image src = distinctImage(7, 5, 13);
    for (int flip = 0; flip < 4; ++flip)
        for (int rotate = 0; rotate < 4; ++rotate) {
            const Image expected = transformReference(src, flip, rotate);
            Pixels out(expected.rgba.size(), 0);
            auto d = imageReadOf(src, 0, 0, 7, 5, expected.width, expected.height, out.data());
            d.flip = static_cast<LEFlipMode>(flip);
            d.rotate = static_cast<LERotateMode>(rotate);
            ASSERT_EQ(status(m_blitter->readImageSync(d)), LE_BLIT_STATUS_COMPLETED);
            EXPECT_EQ(out, expected.rgba) << "flip " << flip << " rotate " << rotate;
        }
    // A crop at its own size.
    Pixels crop(4 * 3 * 4);
    ASSERT_EQ(status(m_blitter->readImageSync(imageReadOf(src, 2, 1, 4, 3, 4, 3, crop.data()))),
              LE_BLIT_STATUS_COMPLETED);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(std::equal(src.at(2, 1 + r), src.at(2, 1 + r) + 16, &crop[static_cast<size_t>(r) * 16])) << r;
    // 1280 x 720 -> 320 x 180 linear, synchronous and asynchronous.
    const Image big = gradientImage(1280, 720);
    for (bool sync : {true, false}) {
        Pixels out(320 * 180 * 4);
        auto d = imageReadOf(big, 0, 0, 1280, 720, 320, 180, out.data());
        d.filter = LE_FILTER_LINEAR;
        LEBlitResult result = sync ? m_blitter->readImageSync(d) : m_blitter->readImage(d);
        result.waitUntilCompleted();
        ASSERT_EQ(status(result), LE_BLIT_STATUS_COMPLETED) << sync;
        EXPECT_LE(worstBilinearError(big, out, 320, 180), 2) << sync;
    }
    // Red/blue exchange between a BGRA source and an RGBA output.
    Pixels swapped(src.rgba.size());
    auto bgra = imageReadOf(src, 0, 0, 7, 5, 7, 5, swapped.data());
    bgra.sourceFormat = LE_PIXEL_FORMAT_BGRA8;
    ASSERT_EQ(status(m_blitter->readImageSync(bgra)), LE_BLIT_STATUS_COMPLETED);
    Pixels expected = src.rgba;
    for (size_t i = 0; i < expected.size(); i += 4) std::swap(expected[i], expected[i + 2]);
    EXPECT_EQ(swapped, expected);
    // Gray: luma of each output column in the first outputWidth bytes of a row.
    const Image wide = distinctImage(8, 3, 17);
    Pixels gray(8 * 3 * 4, 0);
    auto g = imageReadOf(wide, 0, 0, 8, 3, 8, 3, gray.data());
    g.outputFormat = LE_PIXEL_FORMAT_GRAY8;
    ASSERT_EQ(status(m_blitter->readImageSync(g)), LE_BLIT_STATUS_COMPLETED);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_NEAR(gray[static_cast<size_t>(y) * 32 + x], luma(wide.at(x, y)), 1.0) << x << "," << y;
}

TEST_F(GlBlitTest, ImageReadFailures) {
    const Image src = distinctImage(4, 4);
    Pixels out(src.rgba.size());
    calv_testing::EngineLogCapture log;
    auto noSource = imageReadOf(src, 0, 0, 4, 4, 4, 4, out.data());
    noSource.source = nullptr;
    EXPECT_EQ(status(m_blitter->readImageSync(noSource)), LE_BLIT_STATUS_FAILED);
    auto badSource = imageReadOf(src, 0, 0, 4, 4, 4, 4, out.data());
    badSource.sourceFormat = static_cast<LEPixelFormat>(2);
    EXPECT_EQ(status(m_blitter->readImageSync(badSource)), LE_BLIT_STATUS_FAILED);
    auto invalidOutput = imageReadOf(src, 0, 0, 4, 4, 4, 4, out.data());
    invalidOutput.outputFormat = LE_PIXEL_FORMAT_INVALID;
    EXPECT_EQ(status(m_blitter->readImageSync(invalidOutput)), LE_BLIT_STATUS_FAILED);
    EXPECT_EQ(status(m_blitter->readImageSync(imageReadOf(src, 0, 0, 4, 4, 4, 0, out.data()))),
              LE_BLIT_STATUS_FAILED);
    auto oddGray = imageReadOf(src, 0, 0, 4, 4, 6, 4, out.data());
    oddGray.outputFormat = LE_PIXEL_FORMAT_GRAY8;
    EXPECT_EQ(status(m_blitter->readImageSync(oddGray)), LE_BLIT_STATUS_FAILED);
    auto async = imageReadOf(src, 0, 0, 4, 4, 4, 4, nullptr);
    LEBlitResult result = m_blitter->readImage(async);
    result.waitUntilCompleted();
    EXPECT_EQ(status(result), LE_BLIT_STATUS_FAILED);
}

TEST_F(GlBlitTest, TextureBlitsDrawIntoTheDestinationTexture) {
    const Image src = distinctImage(7, 5, 23);
    _LETexture* source = upload(src);
    auto readBack = [&](_LETexture* texture, int w, int h) {
        Pixels out(static_cast<size_t>(w) * h * 4);
        EXPECT_EQ(status(m_blitter->readTextureSync(readOf(texture, 0, 0, w, h, w, h, out.data()))),
                  LE_BLIT_STATUS_COMPLETED);
        return out;
    };
    // Plain blits of the whole source with every turn, synchronous and not.
    for (int rotate = 0; rotate < 4; ++rotate) {
        const Image expected = transformReference(src, 1, rotate);
        LETextureDescriptor d;
        d.pixelFormat = LE_PIXEL_FORMAT_RGBA8;
        d.width = static_cast<uint32_t>(expected.width);
        d.height = static_cast<uint32_t>(expected.height);
        _LETexture* destination = m_blitter->createTexture(d);
        for (bool sync : {true, false}) {
            LEBlitResult result =
                sync ? m_blitter->blitTextureSync(source, destination, LE_PIXEL_FORMAT_RGBA8, LE_FLIP_VERTICAL,
                                                  static_cast<LERotateMode>(rotate), LE_FILTER_NEAREST)
                     : m_blitter->blitTexture(source, destination, LE_PIXEL_FORMAT_RGBA8, LE_FLIP_VERTICAL,
                                              static_cast<LERotateMode>(rotate), LE_FILTER_NEAREST);
            result.waitUntilCompleted();
            EXPECT_EQ(status(result), LE_BLIT_STATUS_COMPLETED) << rotate << sync;
            EXPECT_EQ(readBack(destination, expected.width, expected.height), expected.rgba) << rotate << sync;
        }
        m_blitter->destroyTexture(destination);
    }

    // A crop into a viewport of a cleared 8 x 8 texture: only the viewport changes.
    const Pixels zeros(8 * 8 * 4, 0);
    LETextureDescriptor clear;
    clear.pixelFormat = LE_PIXEL_FORMAT_RGBA8;
    clear.width = clear.height = 8;
    clear.data = zeros.data();
    _LETexture* canvas = m_blitter->createTexture(clear);
    LETexureBlitDescriptor into;
    into.source = source;
    into.destination = canvas;
    into.x = 1;
    into.y = 1;
    into.width = 4;
    into.height = 3;
    into.viewportX = 2;
    into.viewportY = 3;
    into.viewportWidth = 4;
    into.viewportHeight = 3;
    ASSERT_EQ(status(m_blitter->blitTextureSync(into)), LE_BLIT_STATUS_COMPLETED);
    const Pixels painted = readBack(canvas, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 6;
            const uint8_t* expected = inside ? src.at(x - 2 + 1, y - 3 + 1) : zeros.data();
            EXPECT_TRUE(std::equal(expected, expected + 4, &painted[(static_cast<size_t>(y) * 8 + x) * 4]))
                << x << "," << y;
        }

    // A BGRA destination takes the channels exchanged; a gray one packs luma.
    LETextureDescriptor bgra;
    bgra.pixelFormat = LE_PIXEL_FORMAT_BGRA8;
    bgra.width = 7;
    bgra.height = 5;
    _LETexture* swapped = m_blitter->createTexture(bgra);
    ASSERT_EQ(status(m_blitter->blitTextureSync(source, swapped, LE_PIXEL_FORMAT_BGRA8, LE_FLIP_NONE, LE_ROTATE_0,
                                                LE_FILTER_NEAREST)),
              LE_BLIT_STATUS_COMPLETED);
    Pixels exchanged = src.rgba;
    for (size_t i = 0; i < exchanged.size(); i += 4) std::swap(exchanged[i], exchanged[i + 2]);
    Pixels asStored(exchanged.size());
    auto raw = readOf(swapped, 0, 0, 7, 5, 7, 5, asStored.data());
    raw.outputFormat = LE_PIXEL_FORMAT_BGRA8;  // same order: read as stored
    ASSERT_EQ(status(m_blitter->readTextureSync(raw)), LE_BLIT_STATUS_COMPLETED);
    EXPECT_EQ(asStored, exchanged);
    const Image wide = distinctImage(8, 2, 29);
    _LETexture* wideSource = upload(wide);
    LETextureDescriptor grayDescriptor;
    grayDescriptor.pixelFormat = LE_PIXEL_FORMAT_GRAY8;
    grayDescriptor.width = 8;
    grayDescriptor.height = 2;
    _LETexture* gray = m_blitter->createTexture(grayDescriptor);
    ASSERT_EQ(status(m_blitter->blitTextureSync(wideSource, gray, LE_PIXEL_FORMAT_GRAY8, LE_FLIP_NONE, LE_ROTATE_0,
                                                LE_FILTER_NEAREST)),
              LE_BLIT_STATUS_COMPLETED);
    const Pixels packed = readBack(gray, 8, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_NEAR(packed[static_cast<size_t>(y) * 32 + x], luma(wide.at(x, y)), 1.0) << x << "," << y;

    // A plain blit whose format is not the destination's is refused and fails.
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(status(m_blitter->blitTextureSync(source, canvas, LE_PIXEL_FORMAT_BGRA8, LE_FLIP_NONE, LE_ROTATE_0,
                                                LE_FILTER_NEAREST)),
              LE_BLIT_STATUS_FAILED);
    EXPECT_EQ(log.count("dstTexture->pixelFormat == dstPixelFormat"), 1);
    EXPECT_EQ(readBack(canvas, 8, 8), painted);
    // A gray destination viewport whose width is not a multiple of 4 fails.
    into.destination = gray;
    into.viewportX = into.viewportY = 0;
    into.viewportWidth = 6;
    into.viewportHeight = 2;
    EXPECT_EQ(status(m_blitter->blitTextureSync(into)), LE_BLIT_STATUS_FAILED);
    for (_LETexture* t : {canvas, swapped, gray, wideSource}) m_blitter->destroyTexture(t);
}

TEST_F(GlBlitTest, SameSizeReadDoesNotDraw) {
    const Image src = distinctImage(6, 3);
    _LETexture* texture = upload(src);
    Pixels out(src.rgba.size());
    LEBlitResult result = m_blitter->readTextureSync(readOf(texture, 0, 0, 6, 3, 6, 3, out.data()));
    ASSERT_EQ(status(result), LE_BLIT_STATUS_COMPLETED);
    EXPECT_EQ(out, src.rgba);
    EXPECT_EQ(static_cast<LEGLES20CommandBuffer*>(result.commandBuffer.get())->drawCount(), 0u);
}

TEST_F(GlBlitTest, StatusRows) {
    const Image src = distinctImage(4, 4);
    _LETexture* texture = upload(src);
    Pixels out(src.rgba.size());
    calv_testing::EngineLogCapture log;
    struct Row {
        const char* name;
        LEPixelFormat format;
        int outW;
        bool output;
        int32_t expected;
    } rows[] = {
        {"completed", LE_PIXEL_FORMAT_RGBA8, 4, true, LE_BLIT_STATUS_COMPLETED},
        {"unmapped format", static_cast<LEPixelFormat>(2), 4, true, LE_BLIT_STATUS_FAILED},
        {"zero output", LE_PIXEL_FORMAT_RGBA8, 0, true, LE_BLIT_STATUS_FAILED},
        {"null output", LE_PIXEL_FORMAT_RGBA8, 4, false, LE_BLIT_STATUS_FAILED},
    };
    for (const Row& row : rows) {
        auto d = readOf(texture, 0, 0, 4, 4, row.outW, 4, row.output ? out.data() : nullptr);
        d.outputFormat = row.format;
        d.flip = LE_FLIP_VERTICAL;
        EXPECT_EQ(status(m_blitter->readTextureSync(d)), row.expected) << row.name;
    }
    // No env: the buffer fails and runs nothing.
    LEGLES20CommandBuffer alone(0, false);
    alone.execute();
    EXPECT_EQ(alone.getBlitStatus(), LE_BLIT_STATUS_FAILED);

    // A synchronous queue on the current context refuses another context.
    auto other = platform::GLContext::create(platform::GLApi::ES3, m_context->shareGroup());
    platform::GLContext::setCurrent(other.get());
    LEBlitResult refused = m_blitter->readTextureSync(readOf(texture, 0, 0, 4, 4, 4, 4, out.data()));
    platform::GLContext::setCurrent(m_context.get());
    EXPECT_EQ(status(refused), LE_BLIT_STATUS_FAILED);
    EXPECT_EQ(log.count("LEGLESContext::checkValid(currentContext)"), 1);

    // A buffer of another queue is not run; it fails, synchronous or not,
    // and a waiter on it returns.
    LEDevice* device = m_blitter->device();
    for (bool sync : {true, false}) {
        LEGPUQueue* a = device->createGPUQueue(sync, 1);
        LEGPUQueue* b = device->createGPUQueue(sync, 1);
        a->start();
        b->start();
        Pixels untouched(src.rgba.size(), 0xab);
        std::shared_ptr<LECommandBuffer> buffer = a->createCommandBuffer();
        auto encoder = buffer->createEncoder();
        encoder->readTexture(readOf(texture, 0, 0, 4, 4, 4, 4, untouched.data()));
        encoder->endEncoding();
        if (sync) {
            // A synchronous buffer never blocks its waiter: its status is final once submit returns.
            b->submit(buffer);
            EXPECT_EQ(buffer->getBlitStatus(), LE_BLIT_STATUS_FAILED);
        } else {
            auto waiter = std::async(std::launch::async, [&] {
                buffer->waitUntilCompleted();
                return buffer->getBlitStatus();
            });
            b->submit(buffer);
            const std::future_status waited = waiter.wait_for(std::chrono::seconds(10));
            // Released by hand when the queue did not, so a failure cannot hang the suite.
            if (waited != std::future_status::ready) static_cast<LEGLES20CommandBuffer*>(buffer.get())->fail();
            ASSERT_EQ(waited, std::future_status::ready);
            EXPECT_EQ(waiter.get(), LE_BLIT_STATUS_FAILED);
        }
        EXPECT_EQ(untouched, Pixels(src.rgba.size(), 0xab)) << sync;
        device->destroyBlitQueue(a);
        device->destroyBlitQueue(b);
    }
    EXPECT_EQ(log.count("commandBuffer->queueId() == m_queueId"), 2);
}

TEST_F(GlBlitTest, FailureRows) {
    const Image src = distinctImage(4, 4);
    _LETexture* texture = upload(src);
    Pixels out(src.rgba.size());
    calv_testing::EngineLogCapture log;

    // Format -1 is recorded and fails rather than completing with nothing read.
    auto invalid = readOf(texture, 0, 0, 4, 4, 4, 4, out.data());
    invalid.outputFormat = LE_PIXEL_FORMAT_INVALID;
    EXPECT_EQ(status(m_blitter->readTextureSync(invalid)), LE_BLIT_STATUS_FAILED);

    // An empty source rectangle, in each kind of command.
    Pixels untouched(src.rgba.size(), 0xcd);
    auto emptyRead = readOf(texture, 0, 0, 0, 4, 4, 4, untouched.data());
    EXPECT_EQ(status(m_blitter->readTextureSync(emptyRead)), LE_BLIT_STATUS_FAILED);
    LEImageReadDescriptor emptyImage;
    emptyImage.source = src.rgba.data();
    emptyImage.sourceFormat = emptyImage.outputFormat = LE_PIXEL_FORMAT_RGBA8;
    emptyImage.sourceWidth = emptyImage.sourceHeight = emptyImage.width = 4;
    emptyImage.outputWidth = emptyImage.outputHeight = 4;
    emptyImage.output = untouched.data();
    EXPECT_EQ(status(m_blitter->readImageSync(emptyImage)), LE_BLIT_STATUS_FAILED);
    EXPECT_EQ(untouched, Pixels(src.rgba.size(), 0xcd));
    LETexureBlitDescriptor emptyBlit;
    emptyBlit.source = emptyBlit.destination = texture;
    emptyBlit.viewportWidth = emptyBlit.viewportHeight = 4;
    EXPECT_EQ(status(m_blitter->blitTextureSync(emptyBlit)), LE_BLIT_STATUS_FAILED);

    // A negative output size.
    auto negative = readOf(texture, 0, 0, 4, 4, -4, 4, out.data());
    negative.flip = LE_FLIP_VERTICAL;
    EXPECT_EQ(status(m_blitter->readTextureSync(negative)), LE_BLIT_STATUS_FAILED);

    // An incomplete framebuffer: a caller texture without storage, read
    // directly and through a draw.
    GLuint empty = 0;
    glGenTextures(1, &empty);
    LEExternalTextureDescriptor external;
    external.textureId = empty;
    external.pixelFormat = LE_PIXEL_FORMAT_RGBA8;
    external.width = external.height = 4;
    _LETexture* hollow = m_blitter->createTexture(external);
    ASSERT_NE(hollow, nullptr);
    EXPECT_EQ(status(m_blitter->readTextureSync(readOf(hollow, 0, 0, 4, 4, 4, 4, out.data()))),
              LE_BLIT_STATUS_FAILED);
    LETexureBlitDescriptor into;
    into.source = texture;
    into.destination = hollow;
    into.width = into.height = into.viewportWidth = into.viewportHeight = 4;
    EXPECT_EQ(status(m_blitter->blitTextureSync(into)), LE_BLIT_STATUS_FAILED);

    // A GL error caused by the command on a complete framebuffer: a caller
    // texture of another target cannot be bound as the 2D source of the draw.
    GLuint cube = 0;
    glGenTextures(1, &cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    external.textureId = cube;
    _LETexture* wrongTarget = m_blitter->createTexture(external);
    glGetError();  // the wrapping's own query of the texture
    auto wrong = readOf(wrongTarget, 0, 0, 4, 4, 4, 4, out.data());
    wrong.flip = LE_FLIP_VERTICAL;
    EXPECT_EQ(status(m_blitter->readTextureSync(wrong)), LE_BLIT_STATUS_FAILED);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the blit's own error is consumed";

    // An env whose programs did not build fails its buffer.
    GLES20Env broken;
    broken.valid = false;
    LEGLES20CommandBuffer buffer(0, true);
    buffer.setEnv(&broken);
    buffer.execute();
    EXPECT_EQ(buffer.getBlitStatus(), LE_BLIT_STATUS_FAILED);

    m_blitter->destroyTexture(hollow);
    m_blitter->destroyTexture(wrongTarget);
    glDeleteTextures(1, &empty);
    glDeleteTextures(1, &cube);
}

TEST_F(GlBlitTest, HostErrorsSurviveASyncBlitAndAreNotBlamedOnIt) {
    const Image src = distinctImage(4, 4);
    _LETexture* texture = upload(src);
    Pixels out(src.rgba.size());
    struct Row {
        const char* name;
        GLenum code;
        std::function<void()> cause;
    } rows[] = {
        {"invalid enum", GL_INVALID_ENUM, [] { glEnable(0x1234); }},
        {"invalid value", GL_INVALID_VALUE, [] { glLineWidth(-2.f); }},
        {"invalid operation", GL_INVALID_OPERATION, [] { glUniform1f(0, 1.f); }},
        {"invalid framebuffer operation", GL_INVALID_FRAMEBUFFER_OPERATION,
         [] {
             GLuint fb = 0;
             glGenFramebuffers(1, &fb);
             glBindFramebuffer(GL_FRAMEBUFFER, fb);
             glClear(GL_COLOR_BUFFER_BIT);
             glBindFramebuffer(GL_FRAMEBUFFER, 0);
             glDeleteFramebuffers(1, &fb);
         }},
    };
    for (const Row& row : rows) {
        for (bool drawn : {false, true}) {
            row.cause();
            auto d = readOf(texture, 0, 0, 4, 4, 4, 4, out.data());
            if (drawn) d.flip = LE_FLIP_VERTICAL;
            EXPECT_EQ(status(m_blitter->readTextureSync(d)), LE_BLIT_STATUS_COMPLETED) << row.name;
            EXPECT_EQ(glGetError(), row.code) << row.name;
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << row.name;
        }
    }
    // A failing blit on top of a host error: the buffer fails, and the host
    // still finds its own error, not the blit's.
    glEnable(0x1234);
    auto bad = readOf(texture, 0, 0, 4, 4, 4, 4, out.data());
    bad.outputFormat = static_cast<LEPixelFormat>(2);
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(status(m_blitter->readTextureSync(bad)), LE_BLIT_STATUS_FAILED);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlBlitTest, SyncReadOnTheHostContextKeepsTheHostState) {
    const Image src = distinctImage(8, 8);
    _LETexture* texture = upload(src);
    // A host world: its own target, program, texture, buffer and attributes.
    Target target = makeTarget(16, 16);
    GLuint hostTexture = 0, hostBuffer = 0;
    glGenTextures(1, &hostTexture);
    glGenBuffers(1, &hostBuffer);
    GLuint hostProgram = glCreateProgram();
    glActiveTexture(GL_TEXTURE3);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, hostTexture);
    glActiveTexture(GL_TEXTURE3);
    glBindBuffer(GL_ARRAY_BUFFER, hostBuffer);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, reinterpret_cast<void*>(4));
    glEnableVertexAttribArray(0);
    static const float clientData[8] = {};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, clientData);
    glDisableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, hostBuffer);
    glViewport(1, 2, 3, 4);
    glEnable(GL_BLEND);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);

    Pixels out(5 * 5 * 4);
    auto d = readOf(texture, 1, 1, 5, 5, 5, 5, out.data());
    d.rotate = LE_ROTATE_90;
    ASSERT_EQ(status(m_blitter->readTextureSync(d)), LE_BLIT_STATUS_COMPLETED);

    auto integer = [](GLenum name) {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return v;
    };
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target.framebuffer));
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);  // a program never linked cannot be current
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(hostTexture));
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(hostBuffer));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 3, 4}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DITHER));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && !mask[3]);
    EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 8);
    GLint enabled = 0, size = 0, stride = 0, buffer = 0;
    void* pointer = nullptr;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(stride, 12);
    EXPECT_EQ(buffer, static_cast<GLint>(hostBuffer));
    EXPECT_EQ(pointer, reinterpret_cast<void*>(4));
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(pointer, static_cast<const void*>(clientData));

    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &hostBuffer);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &hostTexture);
    glDeleteProgram(hostProgram);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    destroyTarget(target);
}

// Nearest upscale by two: output texel (x, y) is source texel (x / 2, y / 2).
Image doubled(const Image& src) {
    Image out{src.width * 2, src.height * 2, Pixels(src.rgba.size() * 4)};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            std::copy_n(src.at(x / 2, y / 2), 4, &out.rgba[(static_cast<size_t>(y) * out.width + x) * 4]);
    return out;
}

TEST_F(GlBlitTest, SyncBlitsOnAnEs3HostKeepItsPixelStoreAndBindings) {
    const Image src = distinctImage(4, 4, 21);
    _LETexture* texture = upload(src);
    ASSERT_NE(texture, nullptr);
    // Everything ES3 adds that a read, an upload or a draw depends on, set
    // to values that would spoil the blit if it were used as found.
    Target draw = makeTarget(8, 8);
    Target read = makeTarget(8, 8);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw.framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read.framebuffer);
    GLuint buffers[3] = {}, vertexArray = 0, sampler = 0, hostTexture = 0;
    glGenBuffers(3, buffers);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[0]);
    glBufferData(GL_PIXEL_PACK_BUFFER, 64, nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[1]);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STREAM_DRAW);
    glVertexAttribDivisor(1, 3);  // in the default vertex array
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindSampler(0, sampler);
    glGenTextures(1, &hostTexture);
    glBindTexture(GL_TEXTURE_2D, hostTexture);
    glEnable(GL_RASTERIZER_DISCARD);
    const std::pair<GLenum, GLint> store[] = {
        {GL_PACK_ALIGNMENT, 8},        {GL_PACK_ROW_LENGTH, 13},   {GL_PACK_SKIP_ROWS, 2},
        {GL_PACK_SKIP_PIXELS, 3},      {GL_UNPACK_ALIGNMENT, 8},   {GL_UNPACK_ROW_LENGTH, 7},
        {GL_UNPACK_IMAGE_HEIGHT, 5},   {GL_UNPACK_SKIP_ROWS, 1},   {GL_UNPACK_SKIP_PIXELS, 1},
        {GL_UNPACK_SKIP_IMAGES, 1},
    };
    for (const auto& entry : store) glPixelStorei(entry.first, entry.second);

    // A drawn read (nearest upscale: a linear sampler would blend), a direct
    // read, an image read (an upload) and a texture update, each exact.
    const Image big = doubled(src);
    Pixels out(big.rgba.size());
    ASSERT_EQ(status(m_blitter->readTextureSync(readOf(texture, 0, 0, 4, 4, 8, 8, out.data()))),
              LE_BLIT_STATUS_COMPLETED);
    EXPECT_EQ(out, big.rgba);
    Pixels same(src.rgba.size());
    ASSERT_EQ(status(m_blitter->readTextureSync(readOf(texture, 0, 0, 4, 4, 4, 4, same.data()))),
              LE_BLIT_STATUS_COMPLETED);
    EXPECT_EQ(same, src.rgba);
    LEImageReadDescriptor image;
    image.source = src.rgba.data();
    image.sourceFormat = LE_PIXEL_FORMAT_RGBA8;
    image.sourceWidth = image.sourceHeight = image.width = image.height = 4;
    image.outputFormat = LE_PIXEL_FORMAT_RGBA8;
    image.outputWidth = image.outputHeight = 8;
    image.output = out.data();
    std::fill(out.begin(), out.end(), 0);
    ASSERT_EQ(status(m_blitter->readImageSync(image)), LE_BLIT_STATUS_COMPLETED);
    EXPECT_EQ(out, big.rgba);
    const Image patch = distinctImage(2, 2, 99);
    ASSERT_TRUE(m_blitter->updateTexture(texture, 1, 1, 2, 2, LE_PIXEL_FORMAT_RGBA8, patch.rgba.data()));
    ASSERT_EQ(status(m_blitter->readTextureSync(readOf(texture, 1, 1, 2, 2, 2, 2, same.data()))),
              LE_BLIT_STATUS_COMPLETED);
    EXPECT_EQ(Pixels(same.begin(), same.begin() + 16), patch.rgba);

    auto integer = [](GLenum name) {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return v;
    };
    for (const auto& entry : store) EXPECT_EQ(integer(entry.first), entry.second) << std::hex << entry.first;
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(draw.framebuffer));
    EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(read.framebuffer));
    EXPECT_EQ(integer(GL_PIXEL_PACK_BUFFER_BINDING), static_cast<GLint>(buffers[0]));
    EXPECT_EQ(integer(GL_PIXEL_UNPACK_BUFFER_BINDING), static_cast<GLint>(buffers[1]));
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(vertexArray));
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[2]));
    EXPECT_EQ(integer(GL_SAMPLER_BINDING), static_cast<GLint>(sampler));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(hostTexture));
    EXPECT_TRUE(glIsEnabled(GL_RASTERIZER_DISCARD));
    GLint enabled = 0, attributeBuffer = 0, divisor = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &attributeBuffer);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(attributeBuffer, static_cast<GLint>(buffers[2]));
    glBindVertexArray(0);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
    EXPECT_EQ(divisor, 3);
    CALV_EXPECT_NO_GL_ERROR();

    glVertexAttribDivisor(1, 0);
    glDisable(GL_RASTERIZER_DISCARD);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (size_t i = 1; i < std::size(store); ++i)
        if (store[i].first != GL_UNPACK_ALIGNMENT) glPixelStorei(store[i].first, 0);
    glBindSampler(0, 0);
    glDeleteSamplers(1, &sampler);
    glDeleteVertexArrays(1, &vertexArray);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(3, buffers);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &hostTexture);
    destroyTarget(draw);
    destroyTarget(read);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(GlBlitTest, AsyncReadsCompleteInSubmissionOrder) {
    const Image src = distinctImage(64, 64);
    _LETexture* texture = upload(src);
    std::vector<Pixels> outputs(16, Pixels(32 * 32 * 4));
    std::vector<LEBlitResult> results;
    for (auto& out : outputs) {
        auto d = readOf(texture, 0, 0, 64, 64, 32, 32, out.data());
        d.filter = LE_FILTER_LINEAR;
        results.push_back(m_blitter->readTexture(d));
    }
    results.back().waitUntilCompleted();
    // One worker runs the FIFO in order: when the last is done, all are.
    for (auto& result : results) EXPECT_EQ(status(result), LE_BLIT_STATUS_COMPLETED);
    for (auto& out : outputs) EXPECT_EQ(out, outputs.front());
}

TEST_F(GlBlitTest, StopReleasesWaitersWithFailure) {
    // A buffer waiting in a FIFO that another thread stops.
    LECommandQueue fifo;
    auto buffer = std::make_shared<LEGLES20CommandBuffer>(0, false);
    fifo.put(buffer);
    auto waiter = std::async(std::launch::async, [&] {
        buffer->waitUntilCompleted();
        return buffer->getBlitStatus();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::thread stopper([&] { fifo.stop(); });
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    stopper.join();
    EXPECT_EQ(waiter.get(), LE_BLIT_STATUS_FAILED);
    auto late = std::make_shared<LEGLES20CommandBuffer>(0, false);
    fifo.put(late);
    EXPECT_EQ(late->getBlitStatus(), LE_BLIT_STATUS_FAILED);

    // A real queue stopped under a burst: every waiter returns, done or failed.
    LEDevice* device = m_blitter->device();
    auto* queue = static_cast<LEGLES20Queue*>(device->createGPUQueue(false, 1));
    queue->start();
    EXPECT_EQ(queue->runningWorkers(), 1u);
    const Image src = distinctImage(256, 256);
    _LETexture* texture = upload(src);
    std::vector<Pixels> outputs(24, Pixels(128 * 128 * 4));
    std::vector<std::shared_ptr<LECommandBuffer>> buffers;
    for (auto& out : outputs) {
        auto b = queue->createCommandBuffer();
        auto e = b->createEncoder();
        auto d = readOf(texture, 0, 0, 256, 256, 128, 128, out.data());
        d.filter = LE_FILTER_LINEAR;
        e->readTexture(d);
        e->endEncoding();
        queue->submit(b);
        buffers.push_back(b);
    }
    auto lastWaiter = std::async(std::launch::async, [&] { buffers.back()->waitUntilCompleted(); });
    queue->stop();
    ASSERT_EQ(lastWaiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(queue->runningWorkers(), 0u);
    for (auto& b : buffers) {
        int32_t s = b->getBlitStatus();
        EXPECT_TRUE(s == LE_BLIT_STATUS_COMPLETED || s == LE_BLIT_STATUS_FAILED) << s;
    }
    // Restarted with a new thread that runs new work.
    EXPECT_EQ(queue->threadsStarted(), 1u);
    queue->start();
    EXPECT_EQ(queue->runningWorkers(), 1u);
    EXPECT_EQ(queue->threadsStarted(), 2u);
    auto b = queue->createCommandBuffer();
    auto e = b->createEncoder();
    e->readTexture(readOf(texture, 0, 0, 256, 256, 128, 128, outputs[0].data()));
    e->endEncoding();
    queue->submit(b);
    b->waitUntilCompleted();
    EXPECT_EQ(b->getBlitStatus(), LE_BLIT_STATUS_COMPLETED);
    device->destroyBlitQueue(queue);
}

TEST_F(GlBlitTest, ShutdownDeletesOwnedTexturesOnly) {
    LEBlitGLESiOSInitConfig config;
    config.api = 3;
    LEGLES30Device device(config);
    std::vector<GLuint> owned;
    for (int i = 0; i < 5; ++i) {
        LETextureDescriptor d;
        d.pixelFormat = LE_PIXEL_FORMAT_RGBA8;
        d.width = d.height = 4;
        auto* t = dynamic_cast<LEGLTexture*>(device.createTexture(d));
        ASSERT_NE(t, nullptr);
        owned.push_back(t->glName);
    }
    GLuint caller = 0;
    glGenTextures(1, &caller);
    glBindTexture(GL_TEXTURE_2D, caller);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    LEExternalTextureDescriptor external;
    external.textureId = caller;
    external.pixelFormat = LE_PIXEL_FORMAT_RGBA8;
    external.width = external.height = 4;
    ASSERT_NE(device.createTexture(external), nullptr);
    device.createGPUQueue(false, 1)->start();
    device.createGPUQueue(true, 1)->start();
    device.shutdown();
    for (GLuint name : owned) EXPECT_FALSE(glIsTexture(name)) << name;
    EXPECT_TRUE(glIsTexture(caller));
    device.shutdown();  // a second one does nothing
    glDeleteTextures(1, &caller);
}

TEST_F(GlBlitTest, EncoderEndsOnceAndForeignTexturesAreRefused) {
    const Image src = distinctImage(4, 4);
    _LETexture* texture = upload(src);
    LEDevice* device = m_blitter->device();
    auto* queue = static_cast<LEGLES20Queue*>(device->createGPUQueue(true, 1));
    auto* next = static_cast<LEGLES20Queue*>(device->createGPUQueue(true, 1));
    EXPECT_EQ(next->queueId(), queue->queueId() + 1);
    queue->start();
    Pixels first(src.rgba.size(), 0), late(src.rgba.size(), 0);
    std::shared_ptr<LECommandBuffer> buffer = queue->createCommandBuffer();
    auto encoder = buffer->createEncoder();
    encoder->readTexture(readOf(texture, 0, 0, 4, 4, 4, 4, first.data()));
    encoder->endEncoding();
    // Recording after the end, and a second end, hand nothing over.
    encoder->readTexture(readOf(texture, 0, 0, 4, 4, 4, 4, late.data()));
    encoder->endEncoding();
    queue->submit(buffer);
    EXPECT_EQ(buffer->getBlitStatus(), LE_BLIT_STATUS_COMPLETED);
    EXPECT_EQ(first, src.rgba);
    EXPECT_EQ(late, Pixels(src.rgba.size(), 0));
    device->destroyBlitQueue(queue);
    device->destroyBlitQueue(next);

    // A texture of another blitter is not this one's.
    calv_testing::EngineLogCapture log;
    LEBlitterImpl other(currentBlitterContext());
    EXPECT_EQ(other.getWidth(texture), 0u);
    EXPECT_EQ(other.getPixelFormat(texture), LE_PIXEL_FORMAT_INVALID);
    EXPECT_EQ(log.count("m_blitDevice->hasTexture(texture)"), 2);
    EXPECT_EQ(m_blitter->getWidth(texture), 4u);
}

TEST_F(GlBlitTest, ABlitterUsedAwayFromItsContextLeavesOtherGroupsAlone) {
    m_blitter.reset();
    // A blitter on this context with an owned texture and a synchronous env.
    auto blitter = std::make_shared<LEBlitterImpl>(currentBlitterContext());
    const Image src = distinctImage(4, 4);
    LETextureDescriptor d;
    d.pixelFormat = LE_PIXEL_FORMAT_RGBA8;
    d.width = d.height = 4;
    d.data = src.rgba.data();
    _LETexture* owned = blitter->createTexture(d);
    ASSERT_NE(owned, nullptr);
    Pixels out(src.rgba.size());
    auto read = readOf(owned, 0, 0, 4, 4, 4, 4, out.data());
    read.flip = LE_FLIP_VERTICAL;
    ASSERT_EQ(status(blitter->readTextureSync(read)), LE_BLIT_STATUS_COMPLETED);

    // A context of another group, whose objects carry the same names.
    auto other = platform::GLContext::create(platform::GLApi::ES3);
    platform::GLContext::setCurrent(other.get());
    GLuint textures[8] = {};
    glGenTextures(8, textures);
    for (GLuint t : textures) glBindTexture(GL_TEXTURE_2D, t);
    glBindTexture(GL_TEXTURE_2D, 0);
    std::vector<GLuint> programs;
    for (int i = 0; i < 8; ++i) programs.push_back(glCreateProgram());
    const Pixels patch(16, 9);
    {
        calv_testing::EngineLogCapture log;
        EXPECT_EQ(blitter->createTexture(d), nullptr);
        EXPECT_FALSE(blitter->updateTexture(owned, 0, 0, 2, 2, LE_PIXEL_FORMAT_RGBA8, patch.data()));
        blitter->destroyTexture(owned);
        blitter.reset();
        EXPECT_GE(log.count("away from its context"), 4);
    }
    for (GLuint t : textures) EXPECT_TRUE(glIsTexture(t)) << t;
    for (GLuint p : programs) EXPECT_TRUE(glIsProgram(p)) << p;
    CALV_EXPECT_NO_GL_ERROR();
    glDeleteTextures(8, textures);
    for (GLuint p : programs) glDeleteProgram(p);
    platform::GLContext::setCurrent(m_context.get());
    other.reset();
    platform::GLContext::setCurrent(m_context.get());
    // What the blitter left in its own group dies with the group; here the
    // fixture's leak check wants it gone.
    for (GLuint name = 1; name < 64; ++name) {
        if (glIsTexture(name)) glDeleteTextures(1, &name);
        if (glIsProgram(name)) glDeleteProgram(name);
    }
}

TEST_F(GlBlitTest, ManagerKeepsOneBlitterPerContext) {
    ZaskBlitterManagerImpl manager;
    LEBlitterDescriptor es3 = currentBlitterContext();
    EXPECT_EQ(es3.type, 2);
    manager.reset(es3);
    auto first = manager.getBlitter();
    manager.reset(es3);
    EXPECT_EQ(manager.getBlitter(), first);

    auto es2Context = platform::GLContext::create(platform::GLApi::ES2);
    platform::GLContext::setCurrent(es2Context.get());
    LEBlitterDescriptor es2 = currentBlitterContext();
    EXPECT_EQ(es2.type, 1);
    manager.reset(es2);
    EXPECT_NE(manager.getBlitter(), first);
    auto* es2Device = static_cast<LEBlitterImpl*>(manager.getBlitter().get())->device();
    EXPECT_NE(es2Device, nullptr);
    EXPECT_EQ(dynamic_cast<LEGLES30Device*>(es2Device), nullptr);
    platform::GLContext::setCurrent(m_context.get());
    manager.reset(es3);
    EXPECT_NE(dynamic_cast<LEGLES30Device*>(static_cast<LEBlitterImpl*>(manager.getBlitter().get())->device()),
              nullptr);
    first.reset();

    auto* logSystem = LustrinEngine::LELogSystem::instance();
    const int savedLevel = logSystem->GetLogLevel();
    logSystem->SetLogLevel(0, LustrinEngine::LE_LOG_DEBUG);
    for (int type : {4, 7}) {
        calv_testing::EngineLogCapture log;
        manager.reset(LEBlitterDescriptor{type, 0, 0});
        auto blitter = manager.getBlitter();
        ASSERT_NE(blitter, nullptr);
        EXPECT_EQ(log.count("unsupport backend"), type == 7 ? 1 : 0);
        LETextureDescriptor d;
        EXPECT_EQ(blitter->createTexture(d), nullptr);
        EXPECT_EQ(log.count("m_blitDevice"), 1);
        EXPECT_EQ(blitter->readTexture(LETextureReadDescriptor{}).commandBuffer, nullptr);
        EXPECT_EQ(blitter->getWidth(nullptr), 0u);
    }
    logSystem->SetLogLevel(0, savedLevel);
    manager.reset(LEBlitterDescriptor{});
    EXPECT_EQ(manager.getBlitter(), nullptr);
    EXPECT_EQ(manager.getBlitterDesc(), LEBlitterDescriptor{});
}

}  // namespace
}  // namespace Zask
