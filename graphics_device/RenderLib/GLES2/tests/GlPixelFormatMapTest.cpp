// Pixel-format mapping and the unpack state of padded uploads on a real context.

#include <gtest/gtest.h>

#include <vector>

#include "graphics_device/RenderLib/GLES2/PixelFormatMap.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace {

using LustrinEngine::LTGPixelFormat;
using LustrinEngine::GL::PitchCheckES2;
using LustrinEngine::GL::PixelFormatMap;

TEST(PixelFormatMapTest, RowsAndUnknownFormats) {
    struct Case {
        int value;
        bool known;
        GLenum format, type, internalFormat;
    };
    const Case cases[] = {
        {1, true, GL_ALPHA, GL_UNSIGNED_BYTE, GL_ALPHA},
        {43, true, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA},
        {50, true, 0x80E1, GL_UNSIGNED_BYTE, 0x80E1},  // unsized BGRA: the sized one is refused by Mesa
        {135, true, 0x84F9, 0x84FA, 0x88F0},
        {195, true, GL_RGBA, GL_UNSIGNED_BYTE, 0x8C02},  // compressed keeps the preset type
        {212, true, GL_RGBA, GL_FLOAT, GL_RGBA},
        {4, false, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA},  // no row: presets stay
        {0, false, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE, internalFormat = GL_RGBA;
        EXPECT_EQ(PixelFormatMap(static_cast<LTGPixelFormat>(c.value), format, type, internalFormat), c.known);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(internalFormat, c.internalFormat);
    }
}

class GlPitchCheckTest : public platform::testing::GlTest {};

TEST_F(GlPitchCheckTest, AlignmentFollowsTheRowSizeAndIsFourAfterwards) {
    struct Case {
        int pitch, width, bytesPerPixel, alignment;
    };
    for (const Case& c : {Case{6, 3, 2, 2}, Case{0, 3, 1, 1}, Case{0, 4, 4, 4}, Case{0, 5, 2, 2}, Case{0, 3, 0, 4}}) {
        SCOPED_TRACE(c.pitch * 1000 + c.width * 10 + c.bytesPerPixel);
        {
            PitchCheckES2 check(c.pitch, c.width, c.bytesPerPixel, true);
            GLint now = 0;
            glGetIntegerv(GL_UNPACK_ALIGNMENT, &now);
            EXPECT_EQ(now, c.alignment);
        }
        GLint after = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &after);
        EXPECT_EQ(after, 4);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlPitchCheckTest, PaddedRgbRowsReadBackRightWithAndWithoutRowLength) {
    constexpr int width = 9, height = 3, pitch = 64;
    std::vector<unsigned char> image(pitch * height, 0xEE);  // padding must never show
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x) image[y * pitch + x] = static_cast<unsigned char>(y * 40 + x);

    for (bool rowLength : {true, false}) {
        SCOPED_TRACE(rowLength ? "row length" : "repacked");
        Target target = makeTarget(width, height);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        {
            PitchCheckES2 check(pitch, width, 3, rowLength);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         check.data(image.data(), height));
        }
        GLint alignment = 0, length = -1;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &length);
        EXPECT_EQ(alignment, 4);
        EXPECT_EQ(length, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        const std::vector<unsigned char> pixels = readPixels(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(pixels[(y * width + x) * 4 + ch], image[y * pitch + x * 3 + ch]) << x << "," << y;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
        glDeleteTextures(1, &texture);
        destroyTarget(target);
        CALV_EXPECT_NO_GL_ERROR();
    }
}

}  // namespace
