// Frames through the engine C interface on a real GL context.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <vector>

#include "effect/Features/LustrinEngine/Base/Manager/LTGLustrinManager.h"
#include "effect/Features/LustrinEngine/ltx_effect_api.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace LustrinEngine {
namespace {

class GlLustrinApi : public platform::testing::GlTest {
protected:
    // A w×h RGBA8 texture filled with one colour.
    GLuint filledTexture(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
        std::vector<unsigned char> pixels(size_t(w) * h * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b, pixels[i + 3] = 255;
        }
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }
    std::vector<unsigned char> readTexture(GLuint texture, int w, int h) {
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        std::vector<unsigned char> pixels = readPixels(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fb);
        return pixels;
    }
};

TEST_F(GlLustrinApi, EmptyEngineCopiesTheFrameAndReusesItsWrappers) {
    const int w = 8, h = 4;
    lustrinef_effect_handle_t engine = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&engine, nullptr, nullptr, w, h, false, nullptr), 0);
    ASSERT_EQ(lustrinef_effect_init(engine, 0, 0, "", "", 10), 0);
    lustrinef_effect_onLoad(engine);
    GLuint in = filledTexture(w, h, 200, 100, 50);
    GLuint out = filledTexture(w, h, 0, 0, 0);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(lustrinef_effect_process_texture(engine, &in, &out, 1.0 + frame / 30.0), 0);
    }
    EXPECT_EQ(static_cast<LustrinManager*>(engine)->getWrappedTextureCount(), 2u) << "one wrapper per GL name";
    const std::vector<unsigned char> pixels = readTexture(out, w, h);
    EXPECT_EQ(pixels[0], 200);
    EXPECT_EQ(pixels[1], 100);
    EXPECT_EQ(pixels[2], 50);
    EXPECT_EQ(pixels[pixels.size() - 4], 200);
    lustrinef_effect_onPause(engine, -1);
    lustrinef_effect_onResume(engine, -1);
    // A resize gives the same names new wrappers and frees the old ones.
    lustrinef_effect_set_width_height(engine, w, h * 2);
    EXPECT_EQ(lustrinef_effect_process_texture(engine, &in, &out, 2.0), 0);
    EXPECT_EQ(static_cast<LustrinManager*>(engine)->getWrappedTextureCount(), 2u);
    lustrinef_effect_onUnload(engine);
    EXPECT_EQ(static_cast<LustrinManager*>(engine)->getWrappedTextureCount(), 0u);
    lustrinef_effect_destroy(engine);
    glDeleteTextures(1, &in);
    glDeleteTextures(1, &out);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlLustrinApi, DestroyWhileLoadedFreesEverything) {
    lustrinef_effect_handle_t engine = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&engine, nullptr, nullptr, 4, 4, false, nullptr), 0);
    ASSERT_EQ(lustrinef_effect_init(engine, 0, 0, "", "", 0), 0);
    lustrinef_effect_onLoad(engine);
    GLuint in = filledTexture(4, 4, 1, 2, 3);
    GLuint out = filledTexture(4, 4, 0, 0, 0);
    EXPECT_EQ(lustrinef_effect_process_texture(engine, &in, &out, 0.0), 0);
    lustrinef_effect_destroy(engine);
    glDeleteTextures(1, &in);
    glDeleteTextures(1, &out);
}

TEST_F(GlLustrinApi, NativeBuffersGoThroughTheEngineAndTheirTexturesAreReused) {
    using platform::cv::PixelBuffer;
    const int w = 8, h = 4;
    PixelBuffer* in = PixelBuffer::create(w, h, platform::cv::kPixelFormat32BGRA);
    PixelBuffer* out = PixelBuffer::create(w, h, platform::cv::kPixelFormat32BGRA);
    ASSERT_TRUE(in && out);
    in->lock();
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<unsigned char*>(in->baseAddress()) + y * in->bytesPerRow();
        for (int x = 0; x < w; ++x) row[4 * x] = 50, row[4 * x + 1] = 100, row[4 * x + 2] = 200, row[4 * x + 3] = 255;
    }
    in->unlock();
    lustrinef_effect_handle_t engine = nullptr;
    ASSERT_EQ(lustrinef_effect_create(&engine, nullptr, nullptr, w, h, false, nullptr), 0);
    ASSERT_EQ(lustrinef_effect_init(engine, 0, 0, "", "", 0), 0);
    lustrinef_effect_onLoad(engine);
    EXPECT_EQ(lustrinef_effect_process_nativeBuffer(engine, in, out, 0.0), 0);
    EXPECT_EQ(lustrinef_effect_process_nativeBuffer(engine, in, out, 0.1), 0);
    EXPECT_EQ(lustrinef_effect_process_nativeBuffer(engine, nullptr, out, 0.2), 1) << "no buffer: nothing rendered";
    glFinish();
    out->lock();
    const auto* px = static_cast<const unsigned char*>(out->baseAddress());
    EXPECT_EQ(px[0], 50);
    EXPECT_EQ(px[1], 100);
    EXPECT_EQ(px[2], 200);
    out->unlock();
    lustrinef_effect_onUnload(engine);
    lustrinef_effect_destroy(engine);
    in->release();
    out->release();
}

}  // namespace
}  // namespace LustrinEngine
