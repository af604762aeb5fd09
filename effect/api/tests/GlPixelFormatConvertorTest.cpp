#include "effect/api/PixelFormatConvertor2.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <memory>
#include <ostream>
#include <string>

#include "effect/api/YuvConvert.h"
#include "effect/api/tests/PixelTestUtil.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"

using namespace pixeltest;
using VQE::PixelFormatConvertor2;

namespace {

class GlPixelConvertTest : public platform::testing::GlTest {
protected:
    // Reads an RGBA texture back through a converter of any type.
    std::vector<uint8_t> readTexture(unsigned int texture, int w, int h) {
        PixelFormatConvertor2 reader(PixelFormatConvertor2::RGBA_TO_I420);
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
        EXPECT_EQ(reader.cvtTextureToBuf(w, h, texture, VQE_AI_PIXEL_FORMAT_RGBA, out.data(), out.size()), 0);
        return out;
    }

    void expectImage(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int w,
                     int h, int tolerance, const std::string& name) {
        const auto result = platform::testing::compareRgba(actual, expected, w, h, tolerance, name);
        EXPECT_TRUE(result.match) << name << ": max diff " << result.maxDiff << ", "
                                  << result.mismatched << " pixels, see " << result.actualPath;
    }
};

// YUV to RGBA on the GPU against the CPU formula.

struct YuvInputCase {
    int type;
    int layout;
    bool videoRange;
};

void PrintTo(const YuvInputCase& c, std::ostream* os) { *os << "converter type " << c.type; }

class GlYuvToRgbaTest : public GlPixelConvertTest, public ::testing::WithParamInterface<YuvInputCase> {};

TEST_P(GlYuvToRgbaTest, RandomFrameMatchesCpuFormula) {
    const YuvInputCase c = GetParam();
    const int w = 70, h = 46;  // row lengths not multiples of 4
    const std::vector<uint8_t> yuv = randomYuv(w, h, 21u + c.type);
    PixelFormatConvertor2 conv(c.type);
    const unsigned int texture = conv.cvtYUVBufToTexture(w, h, yuv.data(), yuv.size());
    ASSERT_NE(texture, 0u);
    const std::vector<uint8_t> expected =
        c.videoRange ? referenceRgba(yuv, c.layout, w, h, videoYuvToRgb)
                     : referenceRgba(yuv, c.layout, w, h, yuvToRgb);
    expectImage(readTexture(texture, w, h), expected, w, h, 2, "yuv_random_" + std::to_string(c.type));
}

INSTANTIATE_TEST_SUITE_P(
    GlPixelConvert, GlYuvToRgbaTest,
    ::testing::Values(YuvInputCase{PixelFormatConvertor2::I420_TO_RGBA, VQE_AI_PIXEL_FORMAT_I420, false},
                      YuvInputCase{PixelFormatConvertor2::NV12_TO_RGBA, VQE_AI_PIXEL_FORMAT_NV12, false},
                      YuvInputCase{PixelFormatConvertor2::NV21_TO_RGBA, VQE_AI_PIXEL_FORMAT_NV21, false},
                      YuvInputCase{PixelFormatConvertor2::NV12_VIDEO_TO_RGBA, VQE_AI_PIXEL_FORMAT_NV12, true}),
    [](const ::testing::TestParamInfo<YuvInputCase>& info) { return "type" + std::to_string(info.param.type); });

TEST_F(GlPixelConvertTest, ColourBlocksComeOutAsTheirColours) {
    const int w = 64, h = 32;
    const Rgb colours[4] = {{255, 0, 0}, {0, 200, 0}, {20, 40, 230}, {250, 250, 250}};
    Yuv yuvColours[4];
    for (int i = 0; i < 4; ++i) yuvColours[i] = rgbToYuv(colours[i]);
    std::vector<uint8_t> expected(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Row 0 of the buffer is row 0 of the texture: no flip on the way.
            const Rgb& col = colours[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
            uint8_t* p = &expected[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = col.r, p[1] = col.g, p[2] = col.b, p[3] = 255;
        }
    const YuvInputCase cases[] = {{PixelFormatConvertor2::I420_TO_RGBA, VQE_AI_PIXEL_FORMAT_I420, false},
                                  {PixelFormatConvertor2::NV12_TO_RGBA, VQE_AI_PIXEL_FORMAT_NV12, false},
                                  {PixelFormatConvertor2::NV21_TO_RGBA, VQE_AI_PIXEL_FORMAT_NV21, false}};
    for (const YuvInputCase& c : cases) {
        const std::vector<uint8_t> yuv = quadrantYuv(c.layout, w, h, yuvColours);
        PixelFormatConvertor2 conv(c.type);
        const unsigned int texture = conv.cvtYUVBufToTexture(w, h, yuv.data(), yuv.size());
        ASSERT_NE(texture, 0u);
        // Through YUV and back: the colours' own quantisation plus the GPU's rounding.
        expectImage(readTexture(texture, w, h), expected, w, h, 4, "yuv_blocks_" + std::to_string(c.type));
    }
}

// RGBA to YUV on the GPU.

class GlRgbaToYuvTest : public GlPixelConvertTest, public ::testing::WithParamInterface<int> {};

TEST_P(GlRgbaToYuvTest, AgreesWithCpuPathWithinRounding) {
    const int type = GetParam();
    const int w = 54, h = 30;
    std::mt19937 rng(type);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (auto& b : rgba) b = static_cast<uint8_t>(rng() & 0xFF);

    PixelFormatConvertor2 conv(type);
    const size_t size = VQE::pixelBufferSize(conv.yuvFormat(), w, h);
    std::vector<uint8_t> cpu(size), fromBuffer(size), fromTexture(size);
    ASSERT_EQ(conv.cvtRGBAToYUV_CPU(w, h, rgba.data(), rgba.size(), cpu.data(), size), 0);
    ASSERT_EQ(conv.cvtRGBA2YUV(w, h, rgba.data(), rgba.size(), fromBuffer.data(), size), 0);
    const unsigned int texture =
        PixelFormatConvertor2::BufToTexture(w, h, VQE_AI_PIXEL_FORMAT_RGBA, rgba.data(), rgba.size());
    ASSERT_NE(texture, 0u);
    ASSERT_EQ(conv.cvtTexture2YUVBuf(w, h, texture, fromTexture.data(), size), 0);
    glDeleteTextures(1, &texture);
    EXPECT_LE(maxDiff(fromBuffer, cpu), 1);
    EXPECT_EQ(fromTexture, fromBuffer);
}

TEST_P(GlRgbaToYuvTest, SmallFrameWritesNothingPastTheLastPlane) {
    const int type = GetParam();
    // 4x2 frame: 8 luma bytes and 4 chroma bytes; then guard bytes.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 8; ++i) rgba.insert(rgba.end(), {uint8_t(30 * i), uint8_t(200 - 20 * i), uint8_t(17 * i), 255});
    PixelFormatConvertor2 conv(type);
    std::vector<uint8_t> gpu(12 + 32, 0xAB), cpu(12, 0);
    ASSERT_EQ(conv.cvtRGBA2YUV(4, 2, rgba.data(), rgba.size(), gpu.data(), 12), 0);
    ASSERT_EQ(conv.cvtRGBAToYUV_CPU(4, 2, rgba.data(), rgba.size(), cpu.data(), 12), 0);
    for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(gpu[i], cpu[i], 1) << "byte " << i;
    for (size_t i = 12; i < gpu.size(); ++i) EXPECT_EQ(gpu[i], 0xAB) << "guard byte " << i;

    // A buffer one byte short is refused whole.
    std::vector<uint8_t> small(11, 0xCD);
    EXPECT_EQ(conv.cvtRGBA2YUV(4, 2, rgba.data(), rgba.size(), small.data(), small.size()), -1);
    EXPECT_EQ(small, std::vector<uint8_t>(11, 0xCD));
}

TEST_P(GlRgbaToYuvTest, RoundTripThroughGpuReturnsTheFrame) {
    const int type = GetParam();
    const int w = 48, h = 28;
    const std::vector<uint8_t> rgba = blockyRgba(w, h, 9u + type);
    PixelFormatConvertor2 toYuv(type);
    const int layout = toYuv.yuvFormat();
    const int backType = layout == VQE_AI_PIXEL_FORMAT_I420   ? PixelFormatConvertor2::I420_TO_RGBA
                         : layout == VQE_AI_PIXEL_FORMAT_NV12 ? PixelFormatConvertor2::NV12_TO_RGBA
                                                              : PixelFormatConvertor2::NV21_TO_RGBA;
    PixelFormatConvertor2 toRgba(backType);
    std::vector<uint8_t> yuv(VQE::pixelBufferSize(layout, w, h));
    ASSERT_EQ(toYuv.cvtRGBA2YUV(w, h, rgba.data(), rgba.size(), yuv.data(), yuv.size()), 0);
    const unsigned int texture = toRgba.cvtYUVBufToTexture(w, h, yuv.data(), yuv.size());
    ASSERT_NE(texture, 0u);
    expectImage(readTexture(texture, w, h), rgba, w, h, 3, "roundtrip_" + std::to_string(type));
}

INSTANTIATE_TEST_SUITE_P(GlPixelConvert, GlRgbaToYuvTest,
                         ::testing::Values(PixelFormatConvertor2::RGBA_TO_I420,
                                           PixelFormatConvertor2::RGBA_TO_NV12,
                                           PixelFormatConvertor2::RGBA_TO_NV21),
                         [](const ::testing::TestParamInfo<int>& info) { return "type" + std::to_string(info.param); });

// Packed uploads and read-back.

TEST_F(GlPixelConvertTest, PackedUploadAndReadBackTable) {
    const int w = 5, h = 3;  // odd sizes are fine for packed formats
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> bgra = rgba;
    for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);

    PixelFormatConvertor2 conv(PixelFormatConvertor2::RGBA_TO_NV12);
    struct Case {
        int inFormat, outFormat;
        const std::vector<uint8_t>* in;
        const std::vector<uint8_t>* expected;
    };
    const Case cases[] = {{0, 0, &rgba, &rgba}, {1, 0, &bgra, &rgba}, {0, 1, &rgba, &bgra}, {1, 1, &bgra, &bgra}};
    for (const Case& c : cases) {
        const unsigned int texture = PixelFormatConvertor2::BufToTexture(w, h, c.inFormat, c.in->data(), c.in->size());
        ASSERT_NE(texture, 0u);
        std::vector<uint8_t> out(rgba.size());
        EXPECT_EQ(conv.cvtTextureToBuf(w, h, texture, c.outFormat, out.data(), out.size()), 0);
        EXPECT_EQ(out, *c.expected) << c.inFormat << " -> " << c.outFormat;
        glDeleteTextures(1, &texture);
    }
}

TEST_F(GlPixelConvertTest, UnsupportedFormatsAndBadArgumentsAreRefused) {
    const std::vector<uint8_t> rgba(8 * 4 * 4, 90);
    PixelFormatConvertor2 toI420(PixelFormatConvertor2::RGBA_TO_I420);
    PixelFormatConvertor2 fromI420(PixelFormatConvertor2::I420_TO_RGBA);
    const unsigned int texture =
        PixelFormatConvertor2::BufToTexture(8, 4, VQE_AI_PIXEL_FORMAT_RGBA, rgba.data(), rgba.size());
    ASSERT_NE(texture, 0u);

    std::vector<uint8_t> out(256, 0xAB);
    struct Case {
        const char* what;
        int rc;
        int expected;
    };
    const Case cases[] = {
        {"read-back as I420", toI420.cvtTextureToBuf(8, 4, texture, VQE_AI_PIXEL_FORMAT_I420, out.data(), out.size()), -1},
        {"read-back as format 2", toI420.cvtTextureToBuf(8, 4, texture, 2, out.data(), out.size()), -1},
        {"read-back too small", toI420.cvtTextureToBuf(8, 4, texture, 0, out.data(), 127), -1},
        {"read-back of no texture", toI420.cvtTextureToBuf(8, 4, 9999, 0, out.data(), out.size()), -36},
        {"yuv from no texture", toI420.cvtTexture2YUVBuf(8, 4, 0, out.data(), out.size()), -36},
        {"yuv at odd size", toI420.cvtTexture2YUVBuf(7, 4, texture, out.data(), out.size()), -1},
        {"wrong direction", fromI420.cvtTexture2YUVBuf(8, 4, texture, out.data(), out.size()), -1},
        {"null output", toI420.cvtTexture2YUVBuf(8, 4, texture, nullptr, 48), -47},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rc, c.expected) << c.what;
    EXPECT_EQ(out, std::vector<uint8_t>(256, 0xAB));

    EXPECT_EQ(PixelFormatConvertor2::BufToTexture(8, 4, 2, rgba.data(), rgba.size()), 0u);
    EXPECT_EQ(PixelFormatConvertor2::BufToTexture(8, 4, VQE_AI_PIXEL_FORMAT_I420, rgba.data(), rgba.size()), 0u);
    EXPECT_EQ(PixelFormatConvertor2::BufToTexture(8, 4, 0, rgba.data(), rgba.size() - 1), 0u);
    EXPECT_EQ(fromI420.cvtYUVBufToTexture(5, 4, rgba.data(), rgba.size()), 0u);      // odd width
    EXPECT_EQ(fromI420.cvtYUVBufToTexture(8, 4, rgba.data(), 47), 0u);               // short buffer
    EXPECT_EQ(toI420.cvtYUVBufToTexture(8, 4, rgba.data(), rgba.size()), 0u);        // wrong direction
    glDeleteTextures(1, &texture);
}

TEST_F(GlPixelConvertTest, UnsupportedTypeBuildsNothingAndConvertsNothing) {
    const std::vector<uint8_t> yuv(8 * 4 * 3 / 2, 128);
    {
        PixelFormatConvertor2 conv(4);
        EXPECT_FALSE(conv.isSupportedType());
        EXPECT_EQ(conv.setupProgram(), -1);
        EXPECT_EQ(conv.cvtYUVBufToTexture(8, 4, yuv.data(), yuv.size()), 0u);
        EXPECT_TRUE(platform::testing::liveGlObjects().empty());
    }
}

TEST_F(GlPixelConvertTest, FollowsFrameSizeChanges) {
    PixelFormatConvertor2 conv(PixelFormatConvertor2::NV12_TO_RGBA);
    const int sizes[][2] = {{64, 48}, {32, 16}, {96, 50}, {64, 48}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        const std::vector<uint8_t> yuv = randomYuv(w, h, static_cast<unsigned>(w * h));
        const unsigned int texture = conv.cvtYUVBufToTexture(w, h, yuv.data(), yuv.size());
        ASSERT_NE(texture, 0u);
        expectImage(readTexture(texture, w, h), referenceRgba(yuv, VQE_AI_PIXEL_FORMAT_NV12, w, h, yuvToRgb),
                    w, h, 2, "size_change_" + std::to_string(w) + "x" + std::to_string(h));
    }
}

TEST_F(GlPixelConvertTest, CallerGlStateIsRestoredAndDoesNotLeakIn) {
    const int w = 16, h = 8;
    Target target = makeTarget(w, h);
    glViewport(1, 2, 3, 4);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ZERO);  // would blank our output if it stayed on
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glActiveTexture(GL_TEXTURE1);

    const std::vector<uint8_t> yuv = randomYuv(w, h, 77);
    PixelFormatConvertor2 conv(PixelFormatConvertor2::I420_TO_RGBA);
    const unsigned int texture = conv.cvtYUVBufToTexture(w, h, yuv.data(), yuv.size());
    ASSERT_NE(texture, 0u);

    GLint value = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(static_cast<GLuint>(value), target.framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 4);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 8);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE1);
    glActiveTexture(GL_TEXTURE3);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), target.texture);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);

    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    expectImage(readTexture(texture, w, h), referenceRgba(yuv, VQE_AI_PIXEL_FORMAT_I420, w, h, yuvToRgb), w,
                h, 2, "state_isolated");
    destroyTarget(target);
}

TEST_F(GlPixelConvertTest, MipmappedSourceIsReadAndKeepsItsFilter) {
    const int w = 8, h = 4;
    const std::vector<uint8_t> rgba = blockyRgba(w, h, 4);
    const unsigned int texture =
        PixelFormatConvertor2::BufToTexture(w, h, VQE_AI_PIXEL_FORMAT_RGBA, rgba.data(), rgba.size());
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);  // no mipmaps made
    PixelFormatConvertor2 conv(PixelFormatConvertor2::RGBA_TO_I420);
    std::vector<uint8_t> gpu(48), cpu(48);
    ASSERT_EQ(conv.cvtTexture2YUVBuf(w, h, texture, gpu.data(), gpu.size()), 0);
    ASSERT_EQ(conv.cvtRGBAToYUV_CPU(w, h, rgba.data(), rgba.size(), cpu.data(), cpu.size()), 0);
    EXPECT_LE(maxDiff(gpu, cpu), 1);
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
}

TEST_F(GlPixelConvertTest, HundredConversionsLeakNoGlObjects) {
    const int types[] = {0, 1, 2, 3, 5, 6, 7};
    std::vector<std::unique_ptr<PixelFormatConvertor2>> converters;
    for (int t : types) converters.push_back(std::make_unique<PixelFormatConvertor2>(t));

    size_t liveAfterFirst = 0;
    for (int i = 0; i < 100; ++i) {
        const int w = i % 2 ? 32 : 20, h = i % 3 ? 12 : 18;
        const std::vector<uint8_t> yuv = randomYuv(w, h, static_cast<unsigned>(i));
        const std::vector<uint8_t> rgba = blockyRgba(w, h, static_cast<unsigned>(i));
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
        for (auto& conv : converters) {
            if (conv->convertsFromYuv()) {
                const unsigned int texture = conv->cvtYUVBufToTexture(w, h, yuv.data(), yuv.size());
                ASSERT_NE(texture, 0u);
                ASSERT_EQ(conv->cvtTextureToBuf(w, h, texture, 0, out.data(), out.size()), 0);
            } else {
                ASSERT_EQ(conv->cvtRGBA2YUV(w, h, rgba.data(), rgba.size(), out.data(), out.size()), 0);
                const unsigned int texture =
                    PixelFormatConvertor2::BufToTexture(w, h, 0, rgba.data(), rgba.size());
                ASSERT_EQ(conv->cvtTexture2YUVBuf(w, h, texture, out.data(), out.size()), 0);
                glDeleteTextures(1, &texture);
            }
        }
        if (i == 0) liveAfterFirst = platform::testing::liveGlObjects().size();
    }
    EXPECT_EQ(platform::testing::liveGlObjects().size(), liveAfterFirst);
    CALV_EXPECT_NO_GL_ERROR();
    converters.clear();
    // The fixture's tear-down fails the test if anything is still alive.
}

}  // namespace
