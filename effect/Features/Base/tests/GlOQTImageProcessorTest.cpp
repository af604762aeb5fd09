// The looping player on a real GL context: decoded frames become textures
// on the caller's thread, and frames given back release their textures.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/OQTImageProcessor.h"
#include "effect/effect_framework/res/tests/AssetTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/render/RenderFactory.h"

namespace {

using namespace std::chrono_literals;

class GlOQTImageProcessor : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_engine = VRC::RenderFactory::getInstance()->createRenderEngine(VRC::ER_GLES30, false);
        ASSERT_TRUE(m_engine);
        ASSERT_TRUE(m_engine->init(true));
        const std::string dir = assettest::scratchDir("gl_oqt");
        for (int i = 0; i < kFrames; ++i) {
            const std::string path = dir + "/f" + std::to_string(i) + ".png";
            m_pixels.push_back(assettest::writePatternPng(path, 4 + i, 3, 10 * i));
            m_paths.push_back(path);
        }
    }
    void TearDown() override {
        m_engine.reset();
        GlTest::TearDown();
    }
    std::vector<unsigned char> readTexture(VRC::Texture* texture, int w, int h) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getTextureId(), 0);
        std::vector<unsigned char> out = readPixels(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return out;
    }

    static constexpr int kFrames = 6;
    std::unique_ptr<VRC::RenderEngine> m_engine;
    std::vector<std::string> m_paths;
    std::vector<std::vector<unsigned char>> m_pixels;
};

}  // namespace

TEST_F(GlOQTImageProcessor, FramesAreUploadedInOrderAndReleasedWhenGivenBack) {
    VQE::OQTImageProcessor processor;
    processor.setPreloadWindow(2);
    processor.init(m_paths);
    for (int call = 0; call < kFrames + 2; ++call) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(processor.getLoader().waitIdle(10s));
        VRC::Texture* texture = processor.getFrame(m_engine.get(), 0.f, 0);
        const int index = call % kFrames;
        ASSERT_EQ(processor.getCurFrameIndex(), static_cast<uint64_t>(index));
        ASSERT_NE(texture, nullptr);
        const int w = 4 + index;
        EXPECT_EQ(texture->getWidth(), static_cast<unsigned>(w));
        EXPECT_EQ(texture->getHeight(), 3u);
        // Opaque pattern: premultiplying leaves it as written.
        EXPECT_EQ(readTexture(texture, w, 3), m_pixels[index]);
        EXPECT_LE(processor.getLoader().heldCount(), 3u);
    }
    // The fixture fails on textures that were never released.
}
