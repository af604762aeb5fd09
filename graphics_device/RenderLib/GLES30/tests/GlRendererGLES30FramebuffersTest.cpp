// The GLES3 renderer's framebuffers on a real OpenGL ES 3 context: draw
// buffers for every colour attachment, the limit of GL_MAX_DRAW_BUFFERS,
// layered attachments and the multisample resolve by blits.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"
#include "graphics_device/RenderLib/GLES30/tests/RendererGLES30Fixture.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gles_testing::glName;
using gles_testing::GlRendererGLES30Fixture;
using gles_testing::RecordingGL;

class GlRendererGLES30Framebuffers : public GlRendererGLES30Fixture {
protected:
    DeviceTexture makeTexture(LTGPixelFormat format, int size, ImageType type = ImageType::Texture2D, int depth = 1) {
        tex_create_info info;
        info.type = type;
        info.format = format;
        info.width = info.height = size;
        info.depth = depth;
        return device->createTexture(&info);
    }
    static GLint maxDrawBuffers() {
        GLint v = 0;
        glGetIntegerv(GL_MAX_DRAW_BUFFERS, &v);
        return v;
    }
    // Clears colour attachments of a pass to `rgba` and submits it; the calls of
    // the replay are left in RecordingGL.
    void clearAndSubmit(handle_DeviceFramebuffer_t* framebuffer, int colors, float r, float g, float b) {
        handle_DeviceSequence_t* sequence = device->createSequence();
        device->beginSequence(sequence, false);
        framebuffer_clear_value value;
        value.r = r;
        value.g = g;
        value.b = b;
        value.a = 1;
        std::vector<framebuffer_clear_value> values(static_cast<size_t>(colors), value);
        framebuffer_clear_info clear;
        clear.colorCount = colors;
        clear.colors = values.data();
        device->beginRender(framebuffer, &clear, sequence);
        device->endRender(sequence);
        device->endSequence(sequence);
        RecordingGL::Scope recording;
        device->submit(sequence);
        calls = RecordingGL::calls();
        device->destroySequence(sequence);
    }
    std::vector<std::string> named(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
    std::vector<std::string> calls;
};

TEST_F(GlRendererGLES30Framebuffers, ThreeMultisampledColoursResolveByBlitsAndKeepTheirDrawBuffers) {
    std::vector<DeviceTexture> textures;
    std::vector<AttachmentDesc> colors(3);
    for (int i = 0; i < 3; ++i) {
        textures.push_back(makeTexture(LTGPixelFormat::RGBA8Unorm, 8));
        colors[i].texture = textures.back();
    }
    const DeviceTexture depth = makeTexture(LTGPixelFormat::D24UnormS8Uint, 8, ImageType::RenderBuffer);
    ASSERT_FALSE(depth.isNull());
    AttachmentDesc depthDesc;
    depthDesc.texture = depth;
    RenderTargetDesc desc;
    desc.msaa = LTGMSAAMode::MSAA_4X;
    desc.colorCount = 3;
    desc.colors = colors.data();
    desc.depth = &depthDesc;
    handle_DeviceFramebuffer_t* framebuffer = device->createFramebuffer(&desc);
    ASSERT_NE(framebuffer, nullptr);
    ASSERT_NE(GL::framebufferOf(framebuffer)->twin, nullptr);

    clearAndSubmit(framebuffer, 3, 0, 1, 0);
    const std::string colour = std::to_string(GL_COLOR_BUFFER_BIT);
    const std::string full = std::to_string(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const auto blits = named("glBlitFramebuffer(");
    ASSERT_EQ(blits.size(), 3u);
    EXPECT_EQ(blits[0], "glBlitFramebuffer(0, 0, 8, 8, 0, 0, 8, 8, " + colour + ", " + std::to_string(GL_NEAREST) + ")");
    EXPECT_EQ(blits[1], blits[0]);
    EXPECT_EQ(blits[2], "glBlitFramebuffer(0, 0, 8, 8, 0, 0, 8, 8, " + full + ", " + std::to_string(GL_NEAREST) + ")");
    EXPECT_EQ(named("glReadBuffer("),
              (std::vector<std::string>{"glReadBuffer(" + std::to_string(GL_COLOR_ATTACHMENT1) + ")",
                                        "glReadBuffer(" + std::to_string(GL_COLOR_ATTACHMENT2) + ")",
                                        "glReadBuffer(" + std::to_string(GL_COLOR_ATTACHMENT0) + ")"}));
    const auto drawBuffers = named("glDrawBuffers(");
    ASSERT_EQ(drawBuffers.size(), 4u);
    EXPECT_EQ(drawBuffers[0].rfind("glDrawBuffers(2,", 0), 0u);
    EXPECT_EQ(drawBuffers[1].rfind("glDrawBuffers(3,", 0), 0u);
    EXPECT_EQ(drawBuffers[2].rfind("glDrawBuffers(1,", 0), 0u);
    EXPECT_EQ(drawBuffers[3].rfind("glDrawBuffers(3,", 0), 0u);

    for (int i = 0; i < 3; ++i) {
        const auto pixels = readLayer(GL_TEXTURE_2D, glName(textures[i]), 0, 0, 8, 8);
        ASSERT_EQ(pixels.size(), 256u);
        for (int p = 0; p < 64; ++p) {
            ASSERT_EQ(pixels[p * 4], 0) << "attachment " << i << " pixel " << p;
            ASSERT_EQ(pixels[p * 4 + 1], 255) << "attachment " << i << " pixel " << p;
        }
    }
    // The resolved framebuffer draws into all three again.
    glBindFramebuffer(GL_FRAMEBUFFER, GL::framebufferOf(framebuffer)->name);
    GLint third = 0;
    glGetIntegerv(GL_DRAW_BUFFER2, &third);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(third, GL_COLOR_ATTACHMENT2);
    device->destroyFramebuffer(framebuffer);
    for (const DeviceTexture& t : textures) device->destroyTexture(t);
    device->destroyTexture(depth);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Framebuffers, OneMultisampledColourResolvesWithOneBlit) {
    AttachmentDesc color;
    color.texture = makeTexture(LTGPixelFormat::RGBA8Unorm, 4);
    RenderTargetDesc desc;
    desc.msaa = LTGMSAAMode::MSAA_4X;
    desc.colorCount = 1;
    desc.colors = &color;
    handle_DeviceFramebuffer_t* framebuffer = device->createFramebuffer(&desc);
    ASSERT_NE(framebuffer, nullptr);
    clearAndSubmit(framebuffer, 1, 1, 0, 0);
    EXPECT_EQ(named("glBlitFramebuffer(").size(), 1u);
    EXPECT_TRUE(named("glReadBuffer(").empty());
    const auto pixels = readLayer(GL_TEXTURE_2D, glName(color.texture), 0, 0, 4, 4);
    ASSERT_EQ(pixels.size(), 64u);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[60], 255);
    device->destroyFramebuffer(framebuffer);
    device->destroyTexture(color.texture);
}

TEST_F(GlRendererGLES30Framebuffers, EveryColourAttachmentUpToTheLimitIsADrawBuffer) {
    const int limit = maxDrawBuffers();
    ASSERT_GE(limit, 4);
    const int count = std::min(limit, 6);
    std::vector<AttachmentDesc> colors(static_cast<size_t>(limit) + 1);
    for (auto& c : colors) c.texture = makeTexture(LTGPixelFormat::RGBA8Unorm, 4);
    RenderTargetDesc desc;
    desc.colorCount = count;
    desc.colors = colors.data();
    handle_DeviceFramebuffer_t* framebuffer = device->createFramebuffer(&desc);
    ASSERT_NE(framebuffer, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, GL::framebufferOf(framebuffer)->name);
    GLint last = 0;
    glGetIntegerv(GL_DRAW_BUFFER0 + count - 1, &last);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(last, static_cast<GLint>(GL_COLOR_ATTACHMENT0 + count - 1));
    clearAndSubmit(framebuffer, count, 0, 0, 1);
    const auto pixels = readLayer(GL_TEXTURE_2D, glName(colors[count - 1].texture), 0, 0, 4, 4);
    ASSERT_EQ(pixels.size(), 64u);
    EXPECT_EQ(pixels[2], 255) << "the last attachment was cleared too";
    device->destroyFramebuffer(framebuffer);

    EngineLogCapture log;
    desc.colorCount = limit + 1;
    const size_t before = device->framebufferCount();
    EXPECT_EQ(device->createFramebuffer(&desc), nullptr);
    EXPECT_EQ(log.count("createFramebuffer()"), 1);
    EXPECT_EQ(device->framebufferCount(), before);
    for (auto& c : colors) device->destroyTexture(c.texture);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Framebuffers, ALayerOfAnArrayOrVolumeIsAttachedAlone) {
    for (ImageType type : {ImageType::Texture2DArray, ImageType::Texture3D}) {
        const GLenum target = type == ImageType::Texture3D ? GL_TEXTURE_3D : GL_TEXTURE_2D_ARRAY;
        const std::vector<unsigned char> zeros(4 * 4 * 3 * 4, 0);
        const void* levels[1] = {zeros.data()};
        tex_create_info info;
        info.type = type;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = info.height = 4;
        info.depth = 3;
        info.levels = levels;
        const DeviceTexture texture = device->createTexture(&info);
        ASSERT_FALSE(texture.isNull());
        AttachmentDesc color;
        color.texture = texture;
        color.layer = 1;
        RenderTargetDesc desc;
        desc.colorCount = 1;
        desc.colors = &color;
        handle_DeviceFramebuffer_t* framebuffer = device->createFramebuffer(&desc);
        ASSERT_NE(framebuffer, nullptr);
        clearAndSubmit(framebuffer, 1, 1, 1, 1);
        for (int layer = 0; layer < 3; ++layer) {
            const auto pixels = readLayer(target, glName(texture), 0, layer, 4, 4);
            ASSERT_EQ(pixels.size(), 64u);
            EXPECT_EQ(pixels[0], layer == 1 ? 255 : 0) << "layer " << layer;
        }
        device->destroyFramebuffer(framebuffer);
        device->destroyTexture(texture);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
