// Image copies of the GLES2 device on a real context, against CPU references:
// reads (direct, flipped, scaled, turned, depth, refused), blits (sub-rectangles,
// one-pixel-wide sources, flip correction), recorded image draws and the
// load of a multisample pass.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/ImageQuad.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordDecoder.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"
#include "graphics_device/RenderLib/GLES2/tests/RendererFixture.h"

namespace {

using namespace LustrinEngine;
using gles_testing::GlRendererFixture;
using gles_testing::nameOf;
using gles_testing::RecordingGL;

using Image = std::vector<unsigned char>;  // RGBA8, bottom row first

// A pattern in which every texel differs.
Image pattern(int w, int h) {
    Image out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &out[(y * w + x) * 4];
            p[0] = static_cast<unsigned char>(x * 29 + 5);
            p[1] = static_cast<unsigned char>(y * 31 + 3);
            p[2] = static_cast<unsigned char>((x * 7 + y * 11) * 3);
            p[3] = 255;
        }
    return out;
}

// out(x, y) = in(f(x, y)) for an output of w × h.
Image remap(const Image& in, int inW, int w, int h, const std::function<std::pair<int, int>(int, int)>& f) {
    Image out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto [sx, sy] = f(x, y);
            std::memcpy(&out[(y * w + x) * 4], &in[(sy * inW + sx) * 4], 4);
        }
    return out;
}

void expectNear(const Image& got, const Image& want, int tolerance = 0) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_LE(std::abs(int(got[i]) - int(want[i])), tolerance) << "pixel " << i / 4 << " channel " << i % 4;
}

TEST(ImageQuad, FlipOnePutsTheFirstCoordinateAtTheTopLeftAndRotationTurnsClockwise) {
    const ImageQuad flipped = makeImageQuad(FlipMode::Vertical, RotateMode::None, 0, 0, 4, 4, 4, 4);
    EXPECT_EQ(flipped.texcoords[0], 0.0f);
    EXPECT_EQ(flipped.texcoords[1], 0.0f);
    EXPECT_EQ(flipped.positions[0], -1.0f);
    EXPECT_EQ(flipped.positions[1], 1.0f);
    const ImageQuad turned = makeImageQuad(FlipMode::None, RotateMode::Rotate90, 0, 0, 4, 4, 4, 4);
    EXPECT_EQ(turned.positions[0], -1.0f);  // T0 at corner 3
    EXPECT_EQ(turned.positions[1], 1.0f);
    // Whole texture: exactly 0 and 1; one texel wide: finite.
    const ImageQuad whole = makeImageQuad(FlipMode::None, RotateMode::None, 0, 0, 7, 5, 7, 5);
    EXPECT_EQ(whole.texcoords[2], 1.0f);
    EXPECT_EQ(whole.texcoords[5], 1.0f);
    const ImageQuad thin = makeImageQuad(FlipMode::None, RotateMode::None, 0, 0, 1, 3, 1, 3);
    for (float v : thin.texcoords) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(correctFlip(FlipMode::None), FlipMode::Vertical);
    EXPECT_EQ(correctFlip(FlipMode::Horizontal), FlipMode::Both);
    EXPECT_EQ(correctFlip(static_cast<FlipMode>(4)), static_cast<FlipMode>(4));
    EXPECT_EQ(attachmentPointOf(LTGPixelFormat::D16Unorm), static_cast<GLenum>(GL_DEPTH_ATTACHMENT));
    EXPECT_EQ(attachmentPointOf(LTGPixelFormat::S8Uint), static_cast<GLenum>(GL_STENCIL_ATTACHMENT));
    EXPECT_EQ(attachmentPointOf(LTGPixelFormat::D24UnormS8Uint), static_cast<GLenum>(GL_DEPTH_STENCIL_ATTACHMENT));
    EXPECT_EQ(attachmentPointOf(LTGPixelFormat::RGBA8Unorm), static_cast<GLenum>(GL_COLOR_ATTACHMENT0));
}

class GlRendererImages : public GlRendererFixture {
protected:
    DeviceTexture make(int w, int h, const void* data, LTGPixelFormat format = LTGPixelFormat::RGBA8Unorm,
                       bool textureYFlip = false) {
        const void* levels[1] = {data};
        tex_create_info info;
        info.format = format;
        info.width = w;
        info.height = h;
        info.levels = data ? levels : nullptr;
        info.textureYFlip = textureYFlip;
        info.wrapS = info.wrapT = LTGWrapMode::REPEAT;
        info.magFilter = info.minFilter = LTGFilterMode::LINEAR;
        return device->createTexture(&info);
    }
    Image read(DeviceTexture texture, int srcX, int srcY, int srcW, int srcH, int dstW, int dstH, FlipMode flip,
               RotateMode rotate, LTGFilterMode filter, bool* ok = nullptr) {
        Image out(static_cast<size_t>(dstW) * dstH * 4, 0xAB);
        image_read_info info;
        info.texture = texture;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.srcX = srcX, info.srcY = srcY, info.srcWidth = srcW, info.srcHeight = srcH;
        info.dstWidth = dstW, info.dstHeight = dstH;
        info.flip = flip;
        info.rotate = rotate;
        info.filter = filter;
        info.pixels = out.data();
        const bool result = device->readImage(&info);
        if (ok) *ok = result;
        return out;
    }
    static std::vector<gles_testing::DecodedRecord> recorded(handle_DeviceSequence_t* sequence) {
        const CommandBufferGLES2& commands = *GL::sequenceOf(sequence)->commandBuffer;
        return gles_testing::decode(commands.data(), commands.size());
    }
};

struct ReadCase {
    const char* label;
    int srcW, srcH, dstW, dstH;
    FlipMode flip;
    RotateMode rotate;
    LTGFilterMode filter;
    int tolerance;
    std::function<Image(const Image&)> reference;
};

class GlRendererImageReads : public GlRendererImages, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(GlRendererImageReads, MatchTheReference) {
    const ReadCase& c = GetParam();
    const Image source = pattern(c.srcW, c.srcH);
    const DeviceTexture texture = make(c.srcW, c.srcH, source.data());
    bool ok = false;
    const Image got = read(texture, 0, 0, c.srcW, c.srcH, c.dstW, c.dstH, c.flip, c.rotate, c.filter, &ok);
    EXPECT_TRUE(ok);
    expectNear(got, c.reference(source), c.tolerance);
    CALV_EXPECT_NO_GL_ERROR();
    device->destroyTexture(texture);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlRendererImageReads,
    ::testing::Values(
        ReadCase{"sameSize", 8, 8, 8, 8, FlipMode::None, RotateMode::None, LTGFilterMode::NEAREST, 0,
                 [](const Image& s) { return s; }},
        ReadCase{"flipped", 8, 6, 8, 6, FlipMode::Vertical, RotateMode::None, LTGFilterMode::NEAREST, 0,
                 [](const Image& s) { return remap(s, 8, 8, 6, [](int x, int y) { return std::make_pair(x, 5 - y); }); }},
        ReadCase{"mirrored", 8, 6, 8, 6, FlipMode::Horizontal, RotateMode::None, LTGFilterMode::NEAREST, 0,
                 [](const Image& s) { return remap(s, 8, 8, 6, [](int x, int y) { return std::make_pair(7 - x, y); }); }},
        ReadCase{"halfNearest", 8, 8, 4, 4, FlipMode::None, RotateMode::None, LTGFilterMode::NEAREST, 0,
                 [](const Image& s) {
                     return remap(s, 8, 4, 4, [](int x, int y) { return std::make_pair(2 * x + 1, 2 * y + 1); });
                 }},
        ReadCase{"halfLinear", 8, 8, 4, 4, FlipMode::None, RotateMode::None, LTGFilterMode::LINEAR, 1,
                 [](const Image& s) {
                     Image out(4 * 4 * 4);
                     for (int y = 0; y < 4; ++y)
                         for (int x = 0; x < 4; ++x)
                             for (int ch = 0; ch < 4; ++ch) {
                                 int sum = 0;
                                 for (int dy = 0; dy < 2; ++dy)
                                     for (int dx = 0; dx < 2; ++dx) sum += s[((2 * y + dy) * 8 + 2 * x + dx) * 4 + ch];
                                 out[(y * 4 + x) * 4 + ch] = static_cast<unsigned char>((sum + 2) / 4);
                             }
                     return out;
                 }},
        // A quarter turn clockwise: the 8 × 4 source becomes 4 wide and 8 high.
        ReadCase{"turned", 8, 4, 4, 8, FlipMode::None, RotateMode::Rotate90, LTGFilterMode::NEAREST, 0,
                 [](const Image& s) { return remap(s, 8, 4, 8, [](int x, int y) { return std::make_pair(7 - y, x); }); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(GlRendererImages, ASameSizeReadIsOneReadPixelsAndNoDraw) {
    const Image source = pattern(8, 8);
    const DeviceTexture texture = make(8, 8, source.data());
    Image got;
    {
        RecordingGL::Scope scope;
        got = read(texture, 0, 0, 8, 8, 8, 8, FlipMode::None, RotateMode::None, LTGFilterMode::NEAREST);
        EXPECT_EQ(RecordingGL::named("glReadPixels(").size(), 1u);
        EXPECT_TRUE(RecordingGL::named("glDrawArrays(").empty());
    }
    expectNear(got, source);
    // A sub-rectangle read directly comes from its own place.
    const Image part = read(texture, 2, 3, 4, 2, 4, 2, FlipMode::None, RotateMode::None, LTGFilterMode::NEAREST);
    expectNear(part, remap(source, 8, 4, 2, [](int x, int y) { return std::make_pair(x + 2, y + 3); }));
    device->destroyTexture(texture);
}

TEST_F(GlRendererImages, RefusedReadsSayFalseAndLeaveThePixels) {
    const std::vector<unsigned char> luminance(16, 77);
    const DeviceTexture l8 = make(4, 4, luminance.data(), LTGPixelFormat::L8Unorm);
    ASSERT_FALSE(l8.isNull());
    bool ok = true;
    const Image got = read(l8, 0, 0, 4, 4, 4, 4, FlipMode::None, RotateMode::None, LTGFilterMode::NEAREST, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(got, Image(64, 0xAB));
    // No pixels or an empty rectangle.
    image_read_info empty;
    empty.texture = l8;
    empty.format = LTGPixelFormat::RGBA8Unorm;
    EXPECT_FALSE(device->readImage(&empty));
    CALV_EXPECT_NO_GL_ERROR();
    device->destroyTexture(l8);
}

TEST_F(GlRendererImages, DepthIsReadDirectlyAndNeverThroughAColourQuad) {
    std::vector<uint16_t> depth(16);
    for (int i = 0; i < 16; ++i) depth[i] = static_cast<uint16_t>(i * 4000);
    const DeviceTexture texture = make(4, 4, depth.data(), LTGPixelFormat::D16Unorm);
    ASSERT_FALSE(texture.isNull());
    std::vector<uint16_t> out(16, 0xBEEF);
    image_read_info info;
    info.texture = texture;
    info.format = LTGPixelFormat::D16Unorm;
    info.srcWidth = info.srcHeight = info.dstWidth = info.dstHeight = 4;
    info.pixels = out.data();
    EXPECT_TRUE(device->readImage(&info));
    EXPECT_EQ(out, depth);
    std::fill(out.begin(), out.end(), 0xBEEF);
    info.flip = FlipMode::Vertical;
    EXPECT_FALSE(device->readImage(&info));
    EXPECT_EQ(out[0], 0xBEEF);
    CALV_EXPECT_NO_GL_ERROR();
    device->destroyTexture(texture);
}

TEST_F(GlRendererImages, BlitsCopySubRectanglesExactlyAndThinTexturesWithoutNaN) {
    const Image source = pattern(8, 8);
    const DeviceTexture src = make(8, 8, source.data());
    const DeviceTexture dst = make(4, 4, nullptr);
    image_blit_info info;
    info.src = src;
    info.dst = dst;
    info.srcX = 2, info.srcY = 3, info.srcWidth = 4, info.srcHeight = 4;
    info.dstWidth = info.dstHeight = 4;
    ASSERT_TRUE(device->blitImage(&info));
    expectNear(readColor(GL_TEXTURE_2D, nameOf(dst), 0, 4, 4),
               remap(source, 8, 4, 4, [](int x, int y) { return std::make_pair(x + 2, y + 3); }));

    const Image column = pattern(1, 4);
    const DeviceTexture thin = make(1, 4, column.data());
    const DeviceTexture thinOut = make(1, 4, nullptr);
    image_blit_info thinInfo;
    thinInfo.src = thin;
    thinInfo.dst = thinOut;
    thinInfo.srcWidth = thinInfo.dstWidth = 1;
    thinInfo.srcHeight = thinInfo.dstHeight = 4;
    thinInfo.flip = FlipMode::Vertical;
    ASSERT_TRUE(device->blitImage(&thinInfo));
    expectNear(readColor(GL_TEXTURE_2D, nameOf(thinOut), 0, 1, 4),
               remap(column, 1, 1, 4, [](int, int y) { return std::make_pair(0, 3 - y); }));
    // The same texture on both sides, or one of another device, is refused.
    image_blit_info self = info;
    self.dst = src;
    EXPECT_FALSE(device->blitImage(&self));
    CALV_EXPECT_NO_GL_ERROR();
    for (DeviceTexture t : {src, dst, thin, thinOut}) device->destroyTexture(t);
}

TEST_F(GlRendererImages, AnImageDrawFillsThePassAndTheSourceKeepsItsSampler) {
    const Image source = pattern(8, 8);
    const DeviceTexture src = make(8, 8, source.data());
    const DeviceTexture target = make(8, 8, nullptr);
    handle_DeviceFramebuffer_t* framebuffer = colorFramebuffer(target);
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence, false);
    beginClearedRender(framebuffer, sequence);
    image_draw_info info;
    info.texture = src;
    info.srcWidth = info.srcHeight = 8;  // destination size 0: the framebuffer's
    EXPECT_TRUE(device->drawImage(&info, sequence));
    device->endRender(sequence);
    device->endSequence(sequence);
    device->submit(sequence);
    expectNear(readColor(GL_TEXTURE_2D, nameOf(target), 0, 8, 8), source);
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, nameOf(src));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Without an open pass nothing is recorded.
    EXPECT_FALSE(device->drawImage(&info, sequence));
    device->destroySequence(sequence);
    device->destroyFramebuffer(framebuffer);
    device->destroyTexture(src);
    device->destroyTexture(target);
}

TEST_F(GlRendererImages, AMultisamplePassWithoutClearKeepsThePixelsOutsideItsDraw) {
    const Image before = pattern(8, 8);
    const DeviceTexture target = make(8, 8, before.data());
    const Image red = [] {
        Image r(16 * 4);
        for (size_t i = 0; i < r.size(); i += 4) r[i] = 255, r[i + 3] = 255;
        return r;
    }();
    const DeviceTexture patch = make(4, 4, red.data());
    AttachmentDesc color;
    color.texture = target;
    RenderTargetDesc desc;
    desc.msaa = LTGMSAAMode::MSAA_4X;
    desc.colorCount = 1;
    desc.colors = &color;
    handle_DeviceFramebuffer_t* framebuffer = device->createFramebuffer(&desc);
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence, false);
    device->beginRender(framebuffer, nullptr, sequence);
    int draws = 0;
    for (const auto& record : recorded(sequence)) draws += record.code == CMD_DRAW_ARRAYS;
    EXPECT_EQ(draws, 1);  // colour 0 loaded into the twin by one image draw
    image_draw_info info;
    info.texture = patch;
    info.srcWidth = info.srcHeight = 4;
    info.dstX = 0, info.dstY = 0, info.dstWidth = 4, info.dstHeight = 4;
    EXPECT_TRUE(device->drawImage(&info, sequence));
    device->endRender(sequence);
    device->endSequence(sequence);
    device->submit(sequence);
    const Image want = [&] {
        Image w = before;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) std::memcpy(&w[(y * 8 + x) * 4], &red[0], 4);
        return w;
    }();
    expectNear(readColor(GL_TEXTURE_2D, nameOf(target), 0, 8, 8), want);
    CALV_EXPECT_NO_GL_ERROR();
    device->destroySequence(sequence);
    device->destroyFramebuffer(framebuffer);
    device->destroyTexture(target);
    device->destroyTexture(patch);
}

class GlRendererImagesPatched : public GlRendererImages {
protected:
    unsigned flags() const override { return kGLFlagYFlipPatch; }
};

TEST_F(GlRendererImagesPatched, ABlitBetweenImagesStoredTheOtherWayUpIsCorrected) {
    const Image source = pattern(4, 4);
    const DeviceTexture flipped = make(4, 4, source.data(), LTGPixelFormat::RGBA8Unorm, true);
    const DeviceTexture upright = make(4, 4, nullptr);
    const DeviceTexture alsoFlipped = make(4, 4, nullptr, LTGPixelFormat::RGBA8Unorm, true);
    image_blit_info info;
    info.src = flipped;
    info.dst = upright;
    info.srcWidth = info.srcHeight = info.dstWidth = info.dstHeight = 4;
    ASSERT_TRUE(device->blitImage(&info));
    expectNear(readColor(GL_TEXTURE_2D, nameOf(upright), 0, 4, 4),
               remap(source, 4, 4, 4, [](int x, int y) { return std::make_pair(x, 3 - y); }));
    info.dst = alsoFlipped;
    ASSERT_TRUE(device->blitImage(&info));
    expectNear(readColor(GL_TEXTURE_2D, nameOf(alsoFlipped), 0, 4, 4), source);
    for (DeviceTexture t : {flipped, upright, alsoFlipped}) device->destroyTexture(t);
}

}  // namespace

namespace {

// With the process-wide switches: the copies run on the shared main context
// (context sink), and the blit objects are made at first use (deferred set-up).
class GlRendererImagesShared : public GlRendererImages {
protected:
    void SetUp() override {
        RendererDevice::setContextSink(true);
        m_refactor = RendererDevice::getGLInitRefactorEnable();
        RendererDevice::setGLInitRefactorEnable(true);
        GlRendererImages::SetUp();
    }
    void TearDown() override {
        GlRendererImages::TearDown();
        RendererDevice::setGLInitRefactorEnable(m_refactor);
        RendererDevice::setContextSink(false);
    }
    unsigned flags() const override { return kGLFlagContextSink; }
    bool m_refactor = true;
};

TEST_F(GlRendererImagesShared, ReadsAndBlitsRunOnTheSharedContextWithObjectsMadeAtFirstUse) {
    ASSERT_TRUE(device->isContextSink());
    device->bind(false);
    EXPECT_EQ(device->getOrCreateBlitProgram() != 0, true);  // made now, at first use
    const Image source = pattern(8, 4);
    const DeviceTexture src = make(8, 4, source.data());
    const DeviceTexture dst = make(8, 4, nullptr);
    glFlush();
    bool ok = false;
    const Image flipped = read(src, 0, 0, 8, 4, 8, 4, FlipMode::Vertical, RotateMode::None, LTGFilterMode::NEAREST, &ok);
    EXPECT_TRUE(ok);
    expectNear(flipped, remap(source, 8, 8, 4, [](int x, int y) { return std::make_pair(x, 3 - y); }));
    image_blit_info info;
    info.src = src;
    info.dst = dst;
    info.srcWidth = info.dstWidth = 8;
    info.srcHeight = info.dstHeight = 4;
    ASSERT_TRUE(device->blitImage(&info));
    const Image copied = read(dst, 0, 0, 8, 4, 8, 4, FlipMode::None, RotateMode::None, LTGFilterMode::NEAREST, &ok);
    EXPECT_TRUE(ok);
    expectNear(copied, source);
    device->destroyTexture(src);
    device->destroyTexture(dst);
    device->unbind(false);
}

}  // namespace
