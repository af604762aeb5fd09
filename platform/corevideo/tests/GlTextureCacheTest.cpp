// The texture cache over CPU pixel buffers on a real context: one texture per
// buffer plane and format, however often it is asked for.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/corevideo/PixelBuffer.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace {

using namespace platform::cv;

using GlTextureCache = platform::testing::GlTest;

TEST_F(GlTextureCache, SamePlaneAndFormatGiveTheSameTextureWhileTheBufferLives) {
    TextureCache* cache = TextureCache::create();
    ASSERT_NE(cache, nullptr);
    PixelBuffer* a = PixelBuffer::create(4, 2, kPixelFormat32BGRA);
    PixelBuffer* b = PixelBuffer::create(4, 2, kPixelFormat32BGRA);
    ASSERT_TRUE(a && b);
    // A host cycling two buffers through many frames, releasing each texture object at once.
    unsigned firstA = 0, firstB = 0;
    for (int frame = 0; frame < 5; ++frame) {
        for (PixelBuffer* buffer : {a, b}) {
            cache->flush();
            CacheTexture* t = cache->createTexture(buffer, GL_TEXTURE_2D, GL_RGBA, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, 0);
            ASSERT_NE(t, nullptr);
            unsigned& first = buffer == a ? firstA : firstB;
            if (frame == 0) first = t->name();
            EXPECT_EQ(t->name(), first);
            t->release();
        }
    }
    EXPECT_NE(firstA, firstB);
    EXPECT_EQ(cache->liveTextureCount(), 2u);

    // Two holders at once share it; the texture outlives the first release.
    CacheTexture* one = cache->createTexture(a, GL_TEXTURE_2D, GL_RGBA, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, 0);
    CacheTexture* two = cache->createTexture(a, GL_TEXTURE_2D, GL_RGBA, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, 0);
    EXPECT_EQ(one, two);
    one->release();
    a->release();
    cache->flush();
    EXPECT_EQ(cache->liveTextureCount(), 2u);  // still held
    two->release();
    cache->flush();
    EXPECT_EQ(cache->liveTextureCount(), 1u);  // a's texture went with its buffer

    // CPU writes still reach the one texture.
    b->lock();
    std::memset(b->baseAddress(), 90, b->bytesPerRow() * 2);
    b->unlock();
    CacheTexture* t = cache->createTexture(b, GL_TEXTURE_2D, GL_RGBA, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, 0);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->name(), 0);
    const std::vector<unsigned char> pixels = readPixels(4, 2);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    EXPECT_EQ(pixels, std::vector<unsigned char>(4 * 2 * 4, 90));
    t->release();
    b->release();
    cache->release();
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
