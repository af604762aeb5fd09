// The GLES3 renderer on the shared GL device (context sink, blit objects made
// at first use): its state cache is the shared one, the blit framebuffers are
// made on the shared main context where the read-backs, copies and replayed
// image draws use them, and the results are the same pixels as with a context
// of its own.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <vector>

#include "graphics_device/RenderLib/GLES2/GLDevice.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES30/ContextGLES30.h"
#include "graphics_device/RenderLib/GLES30/tests/RendererGLES30Fixture.h"
#include "platform/gl/GLContext.h"

namespace {

using namespace LustrinEngine;
using gles_testing::flipRows;
using gles_testing::glName;
using gles_testing::GlRendererGLES30Fixture;

std::vector<unsigned char> pattern(int width, int height) { return gles_testing::rgbaPattern(width, height, 7, 11); }

// Switches are process-wide: set before the device is made, cleared after it is gone.
class GlRendererGLES30ContextSink : public GlRendererGLES30Fixture {
protected:
    void SetUp() override {
        RendererDevice::setContextSink(true);
        m_refactor = RendererDevice::getGLInitRefactorEnable();
        RendererDevice::setGLInitRefactorEnable(true);
        GlRendererGLES30Fixture::SetUp();
    }
    void TearDown() override {
        GlRendererGLES30Fixture::TearDown();
        RendererDevice::setGLInitRefactorEnable(m_refactor);
        RendererDevice::setContextSink(false);
    }
    unsigned flags() const override { return kGLFlagContextSink; }

    DeviceTexture makeTexture(int width, int height, const void* data) {
        const void* levels[1] = {data};
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = width;
        info.height = height;
        info.levels = data ? levels : nullptr;
        return device->createTexture(&info);
    }
    // Whether `name` is a framebuffer on the shared main context.
    static bool framebufferOnMain(GLuint name) {
        bool is = false;
        GL::Device::getInstance().requestSync([&] { is = glIsFramebuffer(name) == GL_TRUE; });
        return is;
    }

    bool m_refactor = true;
};

TEST_F(GlRendererGLES30ContextSink, TheSharedCacheIsTheStubContextAndTheDeviceIsTypeEight) {
    ASSERT_TRUE(device->isContextSink());
    EXPECT_EQ(device->getRendererType(), RendererType::GLES30);
    EXPECT_EQ(device->majorVersion(), 3);
    ContextGLES2* shared = GL::Device::getInstance().getStubContext();
    EXPECT_EQ(device->getStubContext(), shared);
    EXPECT_NE(dynamic_cast<ContextGLES30*>(shared), nullptr) << "the shared cache knows the GLES3 state";
}

TEST_F(GlRendererGLES30ContextSink, ReadsCopiesAndImageDrawsRunOnTheMainContextWithBlitObjectsMadeThere) {
    ASSERT_TRUE(device->isContextSink());
    device->bind(false);
    platform::GLContext* caller = platform::GLContext::current();
    ASSERT_NE(caller, GL::Device::getInstance().mainContext());

    const int w = 8, h = 4;
    const auto data = pattern(w, h);
    const DeviceTexture source = makeTexture(w, h, data.data());
    const DeviceTexture copy = makeTexture(w, h, nullptr);
    const DeviceTexture drawn = makeTexture(w, h, nullptr);
    glFlush();  // the uploads reach the main context's view of the textures

    // Flipped read: all three blit objects are needed and made now.
    std::vector<unsigned char> out(data.size());
    image_read_info read;
    read.texture = source;
    read.format = LTGPixelFormat::RGBA8Unorm;
    read.srcWidth = read.dstWidth = w;
    read.srcHeight = read.dstHeight = h;
    read.flip = FlipMode::Vertical;
    read.pixels = out.data();
    ASSERT_TRUE(device->readImage(&read));
    EXPECT_EQ(out, flipRows(data, w, h));
    const GLuint readFramebuffer = device->getOrCreateBlitReadFrameBuffer();
    const GLuint drawFramebuffer = device->getOrCreateBlitDrawFrameBuffer();
    ASSERT_NE(readFramebuffer, 0u);
    ASSERT_NE(drawFramebuffer, 0u);
    // Framebuffers are not shared between contexts: the tasks that bind them
    // run on the main context, so that is where they must exist.
    EXPECT_TRUE(framebufferOnMain(readFramebuffer));
    EXPECT_TRUE(framebufferOnMain(drawFramebuffer));
    EXPECT_EQ(platform::GLContext::current(), caller) << "the caller's context is back after each task";

    image_blit_info blit;
    blit.src = source;
    blit.dst = copy;
    blit.srcWidth = blit.dstWidth = w;
    blit.srcHeight = blit.dstHeight = h;
    ASSERT_TRUE(device->blitImage(&blit));
    EXPECT_EQ(readLayer(GL_TEXTURE_2D, glName(copy), 0, 0, w, h), data);

    // A recorded image draw binds the blit read framebuffer when the sequence
    // is replayed, on the main context too.
    handle_DeviceFramebuffer_t* framebuffer = colorFramebuffer(drawn);
    ASSERT_NE(framebuffer, nullptr);
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence, true);
    device->beginRender(framebuffer, nullptr, sequence);
    image_draw_info draw;
    draw.texture = source;
    draw.srcWidth = w;
    draw.srcHeight = h;
    draw.flip = FlipMode::Vertical;
    ASSERT_TRUE(device->drawImage(&draw, sequence));
    device->endRender(sequence);
    device->endSequence(sequence);
    device->wait(device->submit(sequence));
    EXPECT_EQ(readLayer(GL_TEXTURE_2D, glName(drawn), 0, 0, w, h), flipRows(data, w, h));
    CALV_EXPECT_NO_GL_ERROR();

    device->destroySequence(sequence);
    device->destroyFramebuffer(framebuffer);
    for (const DeviceTexture& t : {source, copy, drawn}) device->destroyTexture(t);
    device->unbind(false);
}

}  // namespace
