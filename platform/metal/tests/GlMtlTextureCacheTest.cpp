#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <vector>

#include "platform/corevideo/PixelBuffer.h"
#include "platform/gl/GLContext.h"
#include "platform/metal/Device.h"
#include "platform/metal/Texture.h"
#include "platform/metal/TextureCache.h"

namespace platform::mtl {
namespace {

// A GL context on the test thread and a device in its share group: the two
// sides of one pixel buffer.
class GlMtlTextureCache : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::glAvailable()) GTEST_SKIP() << "no OpenGL ES";
        m_context = GLContext::create(GLApi::ES3);
        ASSERT_TRUE(GLContext::setCurrent(m_context.get()));
        m_device = Device::create(m_context->shareGroup());
        ASSERT_NE(m_device, nullptr);
        m_glCache = cv::TextureCache::create();
        ASSERT_NE(m_glCache, nullptr);
        m_buffer = cv::PixelBuffer::create(4, 2, cv::kPixelFormat32BGRA);
        ASSERT_NE(m_buffer, nullptr);
    }
    void TearDown() override {
        if (m_buffer) m_buffer->release();
        if (m_glCache) m_glCache->release();
        if (m_device) m_device->release();
        GLContext::setCurrent(nullptr);
    }
    // Reads a GL texture on the test thread, RGBA top row first.
    std::vector<uint8_t> readGl(unsigned name, int w, int h) {
        glFinish();
        GLuint fbo;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        std::vector<uint8_t> px(w * h * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return px;
    }
    std::unique_ptr<GLContext> m_context;
    Device* m_device = nullptr;
    cv::TextureCache* m_glCache = nullptr;
    cv::PixelBuffer* m_buffer = nullptr;
};

TEST_F(GlMtlTextureCache, TheMetalViewIsTheGlCachesTextureForThePlane) {
    int status = 1;
    TextureCache* cache = TextureCache::create(m_device, m_glCache, &status);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(status, 0);
    cv::CacheTexture* gl = m_glCache->createTexture(m_buffer, GL_TEXTURE_2D, GL_BGRA_EXT, 4, 2, GL_BGRA_EXT,
                                                    GL_UNSIGNED_BYTE, 0);
    ASSERT_NE(gl, nullptr);
    CacheTexture* mtl = cache->createTexture(m_buffer, PixelFormatBGRA8Unorm, 4, 2, 0, &status);
    ASSERT_NE(mtl, nullptr);
    EXPECT_EQ(mtl->texture()->glName(), gl->name());

    // Written through the Metal view in B G R A bytes: GL reads red.
    std::vector<uint8_t> bgra;
    for (int i = 0; i < 8; ++i) bgra.insert(bgra.end(), {0, 0, 255, 255});
    ASSERT_TRUE(mtl->texture()->replaceRegion(Region::make2D(0, 0, 4, 2), 0, bgra.data(), 16));
    std::vector<uint8_t> red;
    for (int i = 0; i < 8; ++i) red.insert(red.end(), {255, 0, 0, 255});
    EXPECT_EQ(readGl(gl->name(), 4, 2), red);

    // Written through GL: the Metal view reads it back in its byte order.
    std::vector<uint8_t> blue;
    for (int i = 0; i < 8; ++i) blue.insert(blue.end(), {0, 0, 255, 255});
    glBindTexture(GL_TEXTURE_2D, gl->name());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 2, GL_BGRA_EXT, GL_UNSIGNED_BYTE, std::vector<uint8_t>([] {
                        std::vector<uint8_t> v;
                        for (int i = 0; i < 8; ++i) v.insert(v.end(), {255, 0, 0, 255});  // B G R A: blue
                        return v;
                    }()).data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
    std::vector<uint8_t> out(32);
    ASSERT_TRUE(mtl->texture()->getBytes(out.data(), 16, Region::make2D(0, 0, 4, 2), 0));
    std::vector<uint8_t> blueBgra;
    for (int i = 0; i < 8; ++i) blueBgra.insert(blueBgra.end(), {255, 0, 0, 255});
    EXPECT_EQ(out, blueBgra);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    mtl->release();
    gl->release();
    cache->release();
}

TEST_F(GlMtlTextureCache, UnsupportedFormatsAndBadArgumentsAreRefused) {
    TextureCache* cache = TextureCache::create(m_device);
    ASSERT_NE(cache, nullptr);
    int status = 0;
    EXPECT_EQ(cache->createTexture(m_buffer, PixelFormatRGBA32Uint, 4, 2, 0, &status), nullptr);
    EXPECT_EQ(status, TextureCache::kStatusUnsupported);
    EXPECT_EQ(cache->createTexture(nullptr, PixelFormatBGRA8Unorm, 4, 2, 0, &status), nullptr);
    EXPECT_EQ(status, TextureCache::kStatusInvalidArgument);
    // A cache of its own still makes views.
    CacheTexture* t = cache->createTexture(m_buffer, PixelFormatBGRA8Unorm, 4, 2, 0, &status);
    ASSERT_NE(t, nullptr);
    t->release();
    cache->release();
    EXPECT_EQ(TextureCache::create(nullptr), nullptr);
}

}  // namespace
}  // namespace platform::mtl
