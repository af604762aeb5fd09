// The GLES3 renderer's image operations on a real OpenGL ES 3 context against
// CPU references: direct and blitted read-back, flips, format conversion by
// the blit, refused reads, texture copies with flip correction, recorded image
// draws, and the bindings and scissor test each task puts back.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"
#include "graphics_device/RenderLib/GLES30/tests/RendererGLES30Fixture.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gles_testing::flipRows;
using gles_testing::glName;
using gles_testing::GlRendererGLES30Fixture;
using gles_testing::RecordingGL;

// RGBA8 pattern: every pixel distinct in its row and column.
std::vector<unsigned char> pattern(int width, int height) { return gles_testing::rgbaPattern(width, height, 3, 5); }

class GlRendererGLES30Images : public GlRendererGLES30Fixture {
protected:
    DeviceTexture makeTexture(int width, int height, const void* data, LTGPixelFormat format = LTGPixelFormat::RGBA8Unorm,
                              bool yFlip = false) {
        const void* levels[1] = {data};
        tex_create_info info;
        info.format = format;
        info.width = width;
        info.height = height;
        info.levels = data ? levels : nullptr;
        info.textureYFlip = yFlip;
        return device->createTexture(&info);
    }
    image_read_info readInfo(const DeviceTexture& texture, int w, int h, void* pixels, FlipMode flip = FlipMode::None) {
        image_read_info info;
        info.texture = texture;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.srcWidth = info.dstWidth = w;
        info.srcHeight = info.dstHeight = h;
        info.flip = flip;
        info.pixels = pixels;
        return info;
    }
};

TEST_F(GlRendererGLES30Images, ASameSizeReadIsOneReadOfTheTexture) {
    const auto data = pattern(64, 64);
    const DeviceTexture texture = makeTexture(64, 64, data.data());
    std::vector<unsigned char> out(data.size());
    const image_read_info info = readInfo(texture, 64, 64, out.data());
    {
        RecordingGL::Scope recording;
        ASSERT_TRUE(device->readImage(&info));
        EXPECT_EQ(RecordingGL::named("glReadPixels(").size(), 1u);
        EXPECT_TRUE(RecordingGL::named("glBlitFramebuffer(").empty());
    }
    EXPECT_EQ(out, data);
    device->destroyTexture(texture);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Images, AFlippedReadBlitsIntoTheRenderbufferFirstAndReversesRows) {
    for (auto size : {std::pair<int, int>{64, 64}, std::pair<int, int>{4, 2}}) {
        const auto data = pattern(size.first, size.second);
        const DeviceTexture texture = makeTexture(size.first, size.second, data.data());
        std::vector<unsigned char> out(data.size());
        const image_read_info info = readInfo(texture, size.first, size.second, out.data(), FlipMode::Vertical);
        {
            RecordingGL::Scope recording;
            ASSERT_TRUE(device->readImage(&info));
            const auto& calls = RecordingGL::calls();
            size_t blit = calls.size(), read = calls.size();
            for (size_t i = 0; i < calls.size(); ++i) {
                if (calls[i].rfind("glBlitFramebuffer(", 0) == 0 && blit == calls.size()) blit = i;
                if (calls[i].rfind("glReadPixels(", 0) == 0) read = i;
            }
            ASSERT_LT(blit, read) << "the blit comes before the read";
        }
        EXPECT_EQ(out, flipRows(data, size.first, size.second)) << size.first << "x" << size.second;
        device->destroyTexture(texture);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Images, AHalfFloatTextureReadAsRgba8IsConvertedByTheBlit) {
    const uint16_t half = 0x3800;  // 0.5
    std::vector<uint16_t> data(8 * 8 * 4, half);
    const DeviceTexture texture = makeTexture(8, 8, data.data(), LTGPixelFormat::RGBA16Sfloat);
    ASSERT_FALSE(texture.isNull());
    std::vector<unsigned char> out(8 * 8 * 4, 7);
    const image_read_info info = readInfo(texture, 8, 8, out.data());
    ASSERT_TRUE(device->readImage(&info));
    for (unsigned char v : out) ASSERT_NEAR(v, 128, 1);
    device->destroyTexture(texture);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Images, AReadGlRefusesLeavesThePixelsAndSaysSo) {
    const auto data = pattern(4, 4);
    const DeviceTexture texture = makeTexture(4, 4, data.data());
    std::vector<unsigned char> out(4 * 4 * 4, 0x5A);
    image_read_info info = readInfo(texture, 4, 4, out.data());
    info.format = LTGPixelFormat::R32Uint;  // normalised colour cannot be blitted into integers
    EngineLogCapture log;
    EXPECT_FALSE(device->readImage(&info));
    EXPECT_EQ(log.count("refused by GL"), 1);
    for (unsigned char v : out) ASSERT_EQ(v, 0x5A);
    info.format = LTGPixelFormat::R5G6B5Unorm;  // no mapping
    EXPECT_FALSE(device->readImage(&info));
    GL::Texture stranger;
    info.texture = DeviceTexture(&stranger);
    info.format = LTGPixelFormat::RGBA8Unorm;
    EXPECT_FALSE(device->readImage(&info));
    device->destroyTexture(texture);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Images, TasksPutBackBindingsAndTheScissorTest) {
    GLuint framebuffers[2] = {0, 0}, renderbuffer = 0;
    glGenFramebuffers(2, framebuffers);
    glGenRenderbuffers(1, &renderbuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);

    const auto data = pattern(8, 8);
    const DeviceTexture source = makeTexture(8, 8, data.data());
    const DeviceTexture destination = makeTexture(8, 8, nullptr);
    std::vector<unsigned char> out(data.size());
    const image_read_info read = readInfo(source, 8, 8, out.data(), FlipMode::Vertical);
    ASSERT_TRUE(device->readImage(&read));
    EXPECT_EQ(out, flipRows(data, 8, 8)) << "the scissor test did not cut the blit";
    image_blit_info blit;
    blit.src = source;
    blit.dst = destination;
    blit.srcWidth = blit.dstWidth = 8;
    blit.srcHeight = blit.dstHeight = 8;
    ASSERT_TRUE(device->blitImage(&blit));

    GLint value = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(static_cast<GLuint>(value), framebuffers[0]);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(static_cast<GLuint>(value), framebuffers[1]);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &value);
    EXPECT_EQ(static_cast<GLuint>(value), renderbuffer);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteFramebuffers(2, framebuffers);
    glDeleteRenderbuffers(1, &renderbuffer);
    EXPECT_EQ(readLayer(GL_TEXTURE_2D, glName(destination), 0, 0, 8, 8), data);
    device->destroyTexture(source);
    device->destroyTexture(destination);
    CALV_EXPECT_NO_GL_ERROR();
}

class GlRendererGLES30ImagesFlipPatched : public GlRendererGLES30Images {
protected:
    unsigned flags() const override { return kGLFlagYFlipPatch; }
};

TEST_F(GlRendererGLES30ImagesFlipPatched, ABlitBetweenTexturesStoredOppositeWaysUpIsFlipped) {
    const auto data = pattern(8, 4);
    const DeviceTexture source = makeTexture(8, 4, data.data(), LTGPixelFormat::RGBA8Unorm, true);
    const DeviceTexture destination = makeTexture(8, 4, nullptr);
    const DeviceTexture same = makeTexture(8, 4, nullptr, LTGPixelFormat::RGBA8Unorm, true);
    image_blit_info blit;
    blit.src = source;
    blit.dst = destination;
    blit.srcWidth = blit.dstWidth = 8;
    blit.srcHeight = blit.dstHeight = 4;
    ASSERT_TRUE(device->blitImage(&blit));
    EXPECT_EQ(readLayer(GL_TEXTURE_2D, glName(destination), 0, 0, 8, 4), flipRows(data, 8, 4));
    blit.dst = same;
    ASSERT_TRUE(device->blitImage(&blit));
    EXPECT_EQ(readLayer(GL_TEXTURE_2D, glName(same), 0, 0, 8, 4), data);
    // A sub-rectangle lands at the destination offset (flipped: the source is
    // stored the other way up).
    const DeviceTexture big = makeTexture(16, 16, nullptr);
    blit.dst = big;
    blit.srcX = 2;
    blit.srcWidth = blit.dstWidth = 4;
    blit.srcY = 0;
    blit.srcHeight = blit.dstHeight = 4;
    blit.dstX = 5;
    blit.dstY = 6;
    blit.src = same;
    ASSERT_TRUE(device->blitImage(&blit));
    const auto pixels = readLayer(GL_TEXTURE_2D, glName(big), 0, 0, 16, 16);
    EXPECT_EQ(0, std::memcmp(&pixels[(6 * 16 + 5) * 4], &data[(3 * 8 + 2) * 4], 4));
    EXPECT_EQ(0, std::memcmp(&pixels[(9 * 16 + 8) * 4], &data[(0 * 8 + 5) * 4], 4));
    EXPECT_EQ(pixels[(6 * 16 + 4) * 4 + 3], 0) << "nothing outside the destination rectangle";
    device->destroyTexture(source);
    device->destroyTexture(destination);
    device->destroyTexture(same);
    device->destroyTexture(big);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Images, AnImageDrawIsOneRecordedBlitIntoThePass) {
    const auto data = pattern(8, 8);
    const DeviceTexture source = makeTexture(8, 8, data.data());
    const DeviceTexture target = makeTexture(8, 8, nullptr);
    handle_DeviceFramebuffer_t* framebuffer = colorFramebuffer(target);
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence, false);
    device->beginRender(framebuffer, nullptr, sequence);
    image_draw_info draw;
    draw.texture = source;
    draw.srcWidth = 8;
    draw.srcHeight = 8;
    draw.flip = FlipMode::Vertical;
    ASSERT_TRUE(device->drawImage(&draw, sequence));
    device->endRender(sequence);
    device->endSequence(sequence);
    {
        RecordingGL::Scope recording;
        device->submit(sequence);
        EXPECT_EQ(RecordingGL::named("glBlitFramebuffer(").size(), 1u);
        EXPECT_TRUE(RecordingGL::named("glDrawArrays(").empty());
    }
    EXPECT_EQ(readLayer(GL_TEXTURE_2D, glName(target), 0, 0, 8, 8), flipRows(data, 8, 8));
    // Without a pass there is nothing to draw into.
    EXPECT_FALSE(device->drawImage(&draw, sequence));
    device->destroySequence(sequence);
    device->destroyFramebuffer(framebuffer);
    device->destroyTexture(source);
    device->destroyTexture(target);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Images, RotationsTakeTheQuadPath) {
    const auto data = pattern(4, 4);
    const DeviceTexture texture = makeTexture(4, 4, data.data());
    std::vector<unsigned char> out(data.size());
    image_read_info info = readInfo(texture, 4, 4, out.data());
    info.rotate = RotateMode::Rotate180;
    {
        RecordingGL::Scope recording;
        ASSERT_TRUE(device->readImage(&info));
        EXPECT_TRUE(RecordingGL::named("glBlitFramebuffer(").empty());
        EXPECT_EQ(RecordingGL::named("glDrawArrays(").size(), 1u);
    }
    // Half a turn: the first pixel is the last one.
    EXPECT_EQ(0, std::memcmp(out.data(), &data[15 * 4], 4));
    device->destroyTexture(texture);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Images, ARotatedBlitDropsTheSamplerOfUnitZeroFirst) {
    const auto data = pattern(4, 4);
    const DeviceTexture source = makeTexture(4, 4, data.data());
    const DeviceTexture destination = makeTexture(4, 4, nullptr);
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glBindSampler(0, sampler);
    image_blit_info blit;
    blit.src = source;
    blit.dst = destination;
    blit.srcWidth = blit.dstWidth = 4;
    blit.srcHeight = blit.dstHeight = 4;
    blit.rotate = RotateMode::Rotate180;
    ASSERT_TRUE(device->blitImage(&blit));
    GLint bound = -1;
    glGetIntegerv(GL_SAMPLER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    const auto pixels = readLayer(GL_TEXTURE_2D, glName(destination), 0, 0, 4, 4);
    EXPECT_EQ(0, std::memcmp(pixels.data(), &data[15 * 4], 4)) << "half a turn: the first pixel is the last one";
    glDeleteSamplers(1, &sampler);
    device->destroyTexture(source);
    device->destroyTexture(destination);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
