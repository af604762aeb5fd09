// Contexts, binders and texture records of the GL blit device on a real context.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "algorithm_graph/Advance/blit/LEGLESContext.h"
#include "algorithm_graph/Advance/blit/LEGLTexture.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace Zask {
namespace {

class GlBlitContextTest : public platform::testing::GlTest {};

TEST_F(GlBlitContextTest, BinderSwitchesAndRestores) {
    LEContextHandle own = LEGLESContext::createContext(3, 0, LEContextHandle(m_context.get()));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->shareGroup(), m_context->shareGroup());
    {
        LEGLESContextBinder binder(own, false);
        binder.makeCurrent();
        EXPECT_EQ(LEGLESContext::currentContext(), own);
        binder.restore();
        EXPECT_EQ(LEGLESContext::currentContext(), m_context.get());
    }
    {
        // Already current: nothing changes either way.
        LEGLESContextBinder binder(LEContextHandle(m_context.get()), false);
        binder.makeCurrent();
        binder.restore();
        EXPECT_EQ(LEGLESContext::currentContext(), m_context.get());
    }
    {
        // Passive: never switches.
        LEGLESContextBinder binder(own, true);
        binder.makeCurrent();
        EXPECT_EQ(LEGLESContext::currentContext(), m_context.get());
    }
    platform::GLContext::setCurrent(nullptr);
    {
        // From no context: restore leaves none current, also through the destructor.
        LEGLESContextBinder binder(own, false);
        binder.makeCurrent();
        EXPECT_EQ(LEGLESContext::currentContext(), own);
    }
    EXPECT_EQ(LEGLESContext::currentContext(), nullptr);
    LEGLESContext::destroyContext(own);
    EXPECT_EQ(own, nullptr);
    platform::GLContext::setCurrent(m_context.get());
}

TEST_F(GlBlitContextTest, ShareContextDecidesTheApi) {
    auto es2 = platform::GLContext::create(platform::GLApi::ES2);
    LEContextHandle share = es2.get();
    LEContextHandle made = LEGLESContext::createContext(3, 0, share);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->api(), platform::GLApi::ES2);
    LEGLESContext::destroyContext(made);
    LEContextHandle none = nullptr;
    LEContextHandle alone = LEGLESContext::createContext(2, 0, none);
    EXPECT_EQ(alone->api(), platform::GLApi::ES2);
    EXPECT_NE(alone->shareGroup(), es2->shareGroup());
    LEGLESContext::destroyContext(alone);
    platform::GLContext::setCurrent(m_context.get());
}

TEST_F(GlBlitContextTest, OwnedTextureUploadsAndUpdates) {
    const unsigned char pixels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    LETextureDescriptor d;
    d.pixelFormat = LE_PIXEL_FORMAT_RGBA8;
    d.width = 2;
    d.height = 2;
    d.minFilter = LE_FILTER_LINEAR;
    d.wrapS = LE_WRAP_REPEAT;
    d.data = pixels;
    LEGLTexture texture;
    ASSERT_TRUE(texture.init(d));
    ASSERT_NE(texture.glName, 0u);
    EXPECT_EQ(texture.glMinFilter, static_cast<uint32_t>(GL_LINEAR));
    EXPECT_EQ(texture.glWrapS, static_cast<uint32_t>(GL_REPEAT));
    EXPECT_FALSE(texture.external);

    const unsigned char patch[4] = {200, 201, 202, 203};
    EXPECT_TRUE(texture.update(1, 1, 1, 1, LE_PIXEL_FORMAT_BGRA8, patch));
    EXPECT_FALSE(texture.update(0, 0, 1, 1, static_cast<LEPixelFormat>(2), patch));

    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.glName, 0);
    unsigned char back[16] = {};
    glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, back);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[12], 200);
    EXPECT_EQ(back[15], 203);
    glDeleteTextures(1, &texture.glName);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBlitContextTest, TextureKindsAndFormats) {
    LETextureDescriptor other;
    other.type = static_cast<LETextureType>(1);
    other.pixelFormat = LE_PIXEL_FORMAT_RGBA8;
    LEGLTexture noStorage;
    EXPECT_TRUE(noStorage.init(other));
    EXPECT_EQ(noStorage.glName, 0u);

    LETextureDescriptor bad;
    bad.pixelFormat = static_cast<LEPixelFormat>(2);
    bad.width = bad.height = 4;
    LEGLTexture refused;
    EXPECT_FALSE(refused.init(bad));
    EXPECT_EQ(refused.glName, 0u);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBlitContextTest, ExternalTextureRecordsItsGlState) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    LEExternalTextureDescriptor d;
    d.textureId = name;
    d.pixelFormat = LE_PIXEL_FORMAT_RGBA8;
    d.width = d.height = 4;
    LEGLTexture texture;
    ASSERT_TRUE(texture.init(d));
    EXPECT_TRUE(texture.external);
    EXPECT_EQ(texture.glName, name);
    EXPECT_EQ(texture.glMinFilter, static_cast<uint32_t>(GL_LINEAR));
    EXPECT_EQ(texture.glMagFilter, static_cast<uint32_t>(GL_LINEAR));
    EXPECT_EQ(texture.glWrapS, static_cast<uint32_t>(GL_REPEAT));
    EXPECT_EQ(texture.glWrapT, static_cast<uint32_t>(GL_REPEAT));
    EXPECT_EQ(texture.glInternalFormat, static_cast<uint32_t>(GL_RGBA));
    glDeleteTextures(1, &name);
}

}  // namespace
}  // namespace Zask
