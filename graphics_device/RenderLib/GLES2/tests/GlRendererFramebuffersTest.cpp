// Framebuffers, render passes, clears, frames and windows of the GLES2
// renderer on real contexts: multisample twins sharing their companions,
// recorded clears and resolves read back as pixels, and window frames shown
// on the layer stand-in.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLDevice.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordDecoder.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"
#include "graphics_device/RenderLib/GLES2/tests/RendererFixture.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "platform/ui/View.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gles_testing::GlRendererFixture;
using gles_testing::GlRendererSinkFixture;
using gles_testing::nameOf;

class GlRendererFramebuffers : public GlRendererFixture {
protected:
    DeviceTexture makeTexture(LTGPixelFormat format, int size, ImageType type = ImageType::Texture2D) {
        tex_create_info info;
        info.type = type;
        info.format = format;
        info.width = info.height = size;
        info.mipFilter = LTGFilterMipmapMode::NONE;
        return device->createTexture(&info);
    }
    handle_DeviceFramebuffer_t* makeFramebuffer(DeviceTexture color, LTGMSAAMode mode,
                                                const DeviceTexture* depth = nullptr,
                                                const DeviceTexture* stencil = nullptr) {
        AttachmentDesc colorDesc, depthDesc, stencilDesc;
        colorDesc.texture = color;
        RenderTargetDesc desc;
        desc.msaa = mode;
        desc.colorCount = 1;
        desc.colors = &colorDesc;
        if (depth) {
            depthDesc.texture = *depth;
            desc.depth = &depthDesc;
        }
        if (stencil) {
            stencilDesc.texture = *stencil;
            desc.stencil = &stencilDesc;
        }
        return device->createFramebuffer(&desc);
    }
    static std::vector<gles_testing::DecodedRecord> recorded(handle_DeviceSequence_t* sequence) {
        const CommandBufferGLES2& commands = *GL::sequenceOf(sequence)->commandBuffer;
        return gles_testing::decode(commands.data(), commands.size());
    }
    static framebuffer_clear_value color(float r, float g, float b, float a) {
        framebuffer_clear_value v;
        v.r = r, v.g = g, v.b = b, v.a = a;
        return v;
    }
};

TEST_F(GlRendererFramebuffers, FramebuffersTakeTheirAttachmentsAndSize) {
    const DeviceTexture texture = makeTexture(LTGPixelFormat::RGBA8Unorm, 8);
    handle_DeviceFramebuffer_t* handle = makeFramebuffer(texture, LTGMSAAMode::NONE);
    ASSERT_NE(handle, nullptr);
    GL::Framebuffer* framebuffer = GL::framebufferOf(handle);
    EXPECT_EQ(framebuffer->width, 8);
    EXPECT_EQ(framebuffer->twin, nullptr);
    ASSERT_EQ(framebuffer->colors.size(), 1u);
    EXPECT_EQ(framebuffer->colors[0].texture, texture);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->name);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(static_cast<GLuint>(attached), nameOf(texture));

    // attachColor swaps colour 0 and takes its size.
    const DeviceTexture other = makeTexture(LTGPixelFormat::RGBA8Unorm, 4);
    device->attachColor(handle, other, LTGMSAAMode::NONE);
    EXPECT_EQ(framebuffer->width, 4);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(static_cast<GLuint>(attached), nameOf(other));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(device->framebufferCount(), 1u);
    device->destroyFramebuffer(handle);
    EXPECT_EQ(device->framebufferCount(), 0u);
    device->destroyFramebuffer(handle);  // not registered any more: nothing
}

TEST_F(GlRendererFramebuffers, TwoFramebuffersOfOneTextureShareOneCompanionFreedWithTheSecond) {
    const DeviceTexture texture = makeTexture(LTGPixelFormat::RGBA8Unorm, 8);
    const DeviceTexture depth = makeTexture(LTGPixelFormat::D24UnormS8Uint, 8, ImageType::RenderBuffer);
    ASSERT_FALSE(depth.isNull());
    handle_DeviceFramebuffer_t* first = makeFramebuffer(texture, LTGMSAAMode::MSAA_4X, &depth, &depth);
    handle_DeviceFramebuffer_t* second = makeFramebuffer(texture, LTGMSAAMode::MSAA_4X);
    GL::Framebuffer* a = GL::framebufferOf(first);
    GL::Framebuffer* b = GL::framebufferOf(second);
    ASSERT_NE(a->twin, nullptr);
    ASSERT_NE(b->twin, nullptr);
    const DeviceTexture companion = a->twin->colors[0].texture;
    EXPECT_EQ(b->twin->colors[0].texture, companion);
    EXPECT_EQ(companion.texture->getImageType(), ImageType::RenderBufferMultisample);
    EXPECT_EQ(device->colorMSAACache().count(texture.texture, LTGMSAAMode::MSAA_4X), 2);
    // Depth and stencil of one packed texture share one companion too.
    EXPECT_EQ(a->twin->depth.texture, a->twin->stencil.texture);
    EXPECT_EQ(device->depthStencilMSAACache().count(depth.texture, LTGMSAAMode::MSAA_4X), 2);
    glBindFramebuffer(GL_FRAMEBUFFER, a->twin->name);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    device->destroyFramebuffer(first);
    EXPECT_TRUE(device->checkValid(companion));
    EXPECT_EQ(device->colorMSAACache().count(texture.texture, LTGMSAAMode::MSAA_4X), 1);
    EXPECT_EQ(device->depthStencilMSAACache().size(LTGMSAAMode::MSAA_4X), 0u);
    device->destroyFramebuffer(second);
    EXPECT_FALSE(device->checkValid(companion));
    EXPECT_EQ(device->colorMSAACache().size(LTGMSAAMode::MSAA_4X), 0u);
}

TEST_F(GlRendererFramebuffers, ModeTwoAsksForSixteenSamplesAndGetsWhatTheDriverHas) {
    const DeviceTexture texture = makeTexture(LTGPixelFormat::RGBA8Unorm, 4);
    gles_testing::RecordingGL::Scope recording;
    handle_DeviceFramebuffer_t* handle = makeFramebuffer(texture, LTGMSAAMode::MSAA_16X);
    const auto asked = gles_testing::RecordingGL::named("glRenderbufferStorageMultisampleAPPLE(");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("(36161, 16, "), std::string::npos) << asked[0];
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    glBindRenderbuffer(GL_RENDERBUFFER, nameOf(GL::framebufferOf(handle)->twin->colors[0].texture));
    GLint samples = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_EQ(samples, std::min(16, most));
    device->destroyFramebuffer(handle);
}

TEST_F(GlRendererFramebuffers, AColourAndStencilClearRecordsItsStepsAndClearsThePixels) {
    const DeviceTexture texture = makeTexture(LTGPixelFormat::RGBA8Unorm, 4);
    const DeviceTexture stencil = makeTexture(LTGPixelFormat::S8Uint, 4, ImageType::RenderBuffer);
    ASSERT_FALSE(stencil.isNull());
    handle_DeviceFramebuffer_t* handle = makeFramebuffer(texture, LTGMSAAMode::NONE, nullptr, &stencil);
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence, false);

    const framebuffer_clear_value red = color(1, 0, 0, 1);
    framebuffer_clear_value stencilValue;
    stencilValue.stencil = 7;
    framebuffer_clear_info clear;
    clear.colorCount = 1;
    clear.colors = &red;
    clear.stencil = &stencilValue;
    device->beginRender(handle, &clear, sequence);
    EXPECT_EQ(GL::sequenceOf(sequence)->framebuffer, GL::framebufferOf(handle));
    const auto records = recorded(sequence);
    const std::vector<uint32_t> want = {CMD_BIND_FRAMEBUFFER, CMD_CLEAR_COLOR, CMD_COLOR_MASK,
                                        CMD_CLEAR_STENCIL, CMD_STENCIL_MASK_SEPARATE, CMD_STENCIL_MASK_SEPARATE,
                                        CMD_DISABLE, CMD_CLEAR};
    ASSERT_EQ(gles_testing::codesOf(records), want);
    EXPECT_EQ(records[1].f(0), 1.0f);
    EXPECT_EQ(records[3].i(0), 7);
    EXPECT_EQ(records[4].u(0), static_cast<uint32_t>(GL_FRONT));
    EXPECT_EQ(records[5].u(0), static_cast<uint32_t>(GL_BACK));
    EXPECT_EQ(records[5].u(1), 0xFFFFFFFFu);
    EXPECT_EQ(records[6].u(0), static_cast<uint32_t>(GL_SCISSOR_TEST));
    EXPECT_EQ(records[7].u(0), static_cast<uint32_t>(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    // The pass starts from the framebuffer's viewport and no scissor test.
    const SequenceDynamicState& state = GL::sequenceOf(sequence)->dynamicState;
    EXPECT_EQ(state.viewport->width, 4.0f);
    EXPECT_EQ(state.scissor->width, 0.0f);
    EXPECT_EQ(state.scissor->height, 0.0f);

    device->endRender(sequence);
    EXPECT_EQ(GL::sequenceOf(sequence)->framebuffer, nullptr);
    device->endSequence(sequence);
    device->submit(sequence);
    const std::vector<unsigned char> pixels = readColor(GL_TEXTURE_2D, nameOf(texture), 0, 4, 4);
    ASSERT_EQ(pixels.size(), 64u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixels[i * 4], 255) << i;
        EXPECT_EQ(pixels[i * 4 + 1], 0) << i;
    }
    device->destroySequence(sequence);
    device->destroyFramebuffer(handle);
}

TEST_F(GlRendererFramebuffers, AFourSamplePassResolvesIntoItsTexture) {
    const DeviceTexture texture = makeTexture(LTGPixelFormat::RGBA8Unorm, 4);
    handle_DeviceFramebuffer_t* handle = makeFramebuffer(texture, LTGMSAAMode::MSAA_4X);
    GL::Framebuffer* framebuffer = GL::framebufferOf(handle);
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence, false);
    device->clearColorAttachment(0, 0, 0, 0, sequence);  // a clear outside a pass records too
    const framebuffer_clear_value green = color(0, 1, 0, 1);
    framebuffer_clear_info clear;
    clear.colorCount = 1;
    clear.colors = &green;
    device->beginRender(handle, &clear, sequence);
    device->endRender(sequence);
    const auto records = recorded(sequence);
    ASSERT_GE(records.size(), 4u);
    const size_t n = records.size();
    EXPECT_EQ(records[n - 4].code, static_cast<uint32_t>(CMD_BIND_FRAMEBUFFER));
    EXPECT_EQ(records[n - 4].u(0), static_cast<uint32_t>(GL_READ_FRAMEBUFFER));
    EXPECT_EQ(records[n - 4].u(1), framebuffer->twin->name);
    EXPECT_EQ(records[n - 3].u(0), static_cast<uint32_t>(GL_DRAW_FRAMEBUFFER));
    EXPECT_EQ(records[n - 3].u(1), framebuffer->name);
    EXPECT_EQ(records[n - 2].code, static_cast<uint32_t>(CMD_DISABLE));
    EXPECT_EQ(records[n - 1].code, static_cast<uint32_t>(CMD_RESOLVE_MULTISAMPLE));
    device->endSequence(sequence);
    device->submit(sequence);
    const std::vector<unsigned char> pixels = readColor(GL_TEXTURE_2D, nameOf(texture), 0, 4, 4);
    ASSERT_EQ(pixels.size(), 64u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixels[i * 4], 0) << i;
        EXPECT_EQ(pixels[i * 4 + 1], 255) << i;
    }
    device->destroySequence(sequence);
    device->destroyFramebuffer(handle);
}

// beginRender without clear values loads the single-sampled contents into the
// twin through the image draw.
class DrawImageHook : public RendererGLES2 {
public:
    DrawImageHook() : RendererGLES2(nullptr, 0) {}
    using RendererGLES2::drawImage;
    bool drawImage(const image_draw_info* info, handle_DeviceSequence_t* sequence) override {
        draws.push_back(*info);
        sequences.push_back(sequence);
        return true;
    }
    std::vector<image_draw_info> draws;
    std::vector<handle_DeviceSequence_t*> sequences;
};

TEST_F(GlRendererFramebuffers, APassWithoutClearLoadsColourZeroIntoTheTwinThroughTheImageDraw) {
    DrawImageHook hooked;
    hooked.init();
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = 8;
    info.height = 4;
    const DeviceTexture texture = hooked.createTexture(&info);
    AttachmentDesc colorDesc;
    colorDesc.texture = texture;
    RenderTargetDesc desc;
    desc.colorCount = 1;
    desc.colors = &colorDesc;
    handle_DeviceSequence_t* sequence = hooked.createSequence();
    for (LTGMSAAMode mode : {LTGMSAAMode::NONE, LTGMSAAMode::MSAA_4X}) {
        desc.msaa = mode;
        handle_DeviceFramebuffer_t* handle = hooked.createFramebuffer(&desc);
        hooked.beginSequence(sequence, false);
        hooked.beginRender(handle, nullptr, sequence);
        const auto records = recorded(sequence);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].u(1), mode == LTGMSAAMode::NONE ? GL::framebufferOf(handle)->name
                                                             : GL::framebufferOf(handle)->twin->name);
        hooked.endRender(sequence);
        hooked.endSequence(sequence);
        hooked.submit(sequence);
        hooked.destroyFramebuffer(handle);
    }
    ASSERT_EQ(hooked.draws.size(), 1u);  // only the multisampled pass
    EXPECT_EQ(hooked.draws[0].texture, texture);
    EXPECT_EQ(hooked.draws[0].srcWidth, 8);
    EXPECT_EQ(hooked.draws[0].srcHeight, 4);
    EXPECT_EQ(hooked.draws[0].dstWidth, 0);
    EXPECT_EQ(hooked.draws[0].flip, FlipMode::None);
    EXPECT_EQ(hooked.sequences[0], sequence);
    hooked.destroySequence(sequence);
    hooked.deinit();
}

TEST_F(GlRendererFramebuffers, APassWithoutAFramebufferOrWindowLogsAndBindsTheDefault) {
    handle_DeviceSequence_t* sequence = device->createSequence();
    EngineLogCapture log;
    device->beginRender(nullptr, nullptr, sequence);
    EXPECT_EQ(log.count("beginRender() called with invalid DeviceFramebuffer."), 1);
    const auto records = recorded(sequence);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].u(1), 0u);
    device->destroySequence(sequence);
}

// ------------------------------------------------------------ frames and windows

TEST_F(GlRendererFramebuffers, AZeroLayerGivesNoWindowAndLeavesNoRenderbuffer) {
    platform::ui::View view;  // 0×0
    EXPECT_EQ(device->createWindow(&view), nullptr);
    EXPECT_TRUE(platform::testing::liveGlObjects().empty());
}

TEST_F(GlRendererFramebuffers, AWindowFrameShowsItsImageOnTheLayer) {
    platform::ui::View view(3, 2);
    handle_DeviceWindow_t* window = device->createWindow(&view);
    ASSERT_NE(window, nullptr);
    GL::Window* w = GL::windowOf(window);
    EXPECT_EQ(w->framebuffer->width, 3);
    EXPECT_EQ(w->framebuffer->colors[0].texture.texture->getImageType(), ImageType::RenderBuffer);
    ASSERT_NE(w->sequence, nullptr);

    device->beginFrame(window);
    EXPECT_EQ(getCurrentWindow(), window);
    device->clearAttachments(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, nullptr);  // no pass yet: recorded all the same
    const framebuffer_clear_value blue = color(0, 0, 1, 1);
    framebuffer_clear_info clear;
    clear.colorCount = 1;
    clear.colors = &blue;
    device->beginRender(nullptr, &clear, nullptr);  // the current window's framebuffer, the current sequence
    EXPECT_EQ(GL::sequenceOf(getCurrentSequence())->framebuffer, w->framebuffer);
    device->endRender(nullptr);
    device->endFrame();
    EXPECT_EQ(getCurrentWindow(), nullptr);
    EXPECT_EQ(view.layer()->frameCount(), 1u);
    const platform::ui::LayerImage image = view.layer()->lastImage();
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(image.rgba[i * 4], 0) << i;
        EXPECT_EQ(image.rgba[i * 4 + 2], 255) << i;
    }
    device->destroyWindow(window);
}

TEST_F(GlRendererFramebuffers, EndFrameWithoutAWindowSubmitsTheDefaultSequence) {
    const DeviceTexture texture = makeTexture(LTGPixelFormat::RGBA8Unorm, 2);
    handle_DeviceFramebuffer_t* handle = makeFramebuffer(texture, LTGMSAAMode::NONE);
    device->beginFrame(false, nullptr);
    EXPECT_EQ(getCurrentSequence(), device->defaultSequence());
    const framebuffer_clear_value white = color(1, 1, 1, 1);
    framebuffer_clear_info clear;
    clear.colorCount = 1;
    clear.colors = &white;
    device->beginRender(handle, &clear, nullptr);
    device->endRender(nullptr);
    EXPECT_GT(GL::sequenceOf(device->defaultSequence())->commandBuffer->size(), 0u);
    device->endFrame();
    EXPECT_EQ(GL::sequenceOf(device->defaultSequence())->commandBuffer->size(), 0u);
    EXPECT_TRUE(GL::sequenceOf(device->defaultSequence())->ready);
    EXPECT_EQ(readColor(GL_TEXTURE_2D, nameOf(texture), 0, 2, 2)[0], 255);
    // Left for releaseResources at deinit: framebuffer and texture go with it.
}

// Windows of a context-sink device are made on the shared main context.
class GlRendererSinkWindows : public GlRendererSinkFixture {};

TEST_F(GlRendererSinkWindows, AWindowFrameOnTheSharedDeviceShowsItsImage) {
    platform::ui::View view(2, 2);
    handle_DeviceWindow_t* window = device->createWindow(&view);
    ASSERT_NE(window, nullptr);
    device->bind(false);
    device->beginFrame(window);
    framebuffer_clear_value green;
    green.g = green.a = 1.0f;
    framebuffer_clear_info clear;
    clear.colorCount = 1;
    clear.colors = &green;
    device->beginRender(nullptr, &clear, nullptr);
    device->endRender(nullptr);
    device->endFrame();
    device->unbind(false);
    EXPECT_GE(view.layer()->frameCount(), 1u);
    const platform::ui::LayerImage image = view.layer()->lastImage();
    ASSERT_EQ(image.rgba.size(), 16u);
    EXPECT_EQ(image.rgba[1], 255);
    EXPECT_EQ(image.rgba[0], 0);
    EXPECT_EQ(platform::GLContext::current(), m_context.get());
    // Its sequence's fence belongs to the shared group: destroyed with a
    // context of that group current, like all of the device's GL work.
    device->bind(false);
    device->destroyWindow(window);
    device->unbind(false);

    platform::ui::View empty;
    EXPECT_EQ(device->createWindow(&empty), nullptr);
}

}  // namespace
