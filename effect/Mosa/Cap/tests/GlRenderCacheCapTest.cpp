// The render-cache capability on a real context, driven through the C
// interface: textures from files (scaled down when large), from app buffers
// (stride honoured) and their removal at the next frame, with the change
// notifications on the instance's bus.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/Mosa/Cap/tests/CapTestSupport.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectManager.h"
#include "effect/base/tests/RecordingSceneEnginePort.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "platform/gl/testing/ImageCompare.h"

namespace {

using Change = cap_test::ChangeRecorder::Change;

class GlRenderCacheCap : public api_test::GlApiEngineTest<32, 32> {
protected:
    void SetUp() override {
        GlApiEngineTest::SetUp();
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
        m_manager = guard.get();  // alive until TearDown destroys the handle
        ASSERT_NE(m_manager, nullptr);
        m_cap = m_manager->renderCacheCap();
        ASSERT_NE(m_cap, nullptr);
    }
    // One frame of the engine on two scratch textures.
    int frame() {
        Target src = makeTarget(32, 32), dst = makeTarget(32, 32);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const int ret = vqe_effect_ai_process_texture(m_handle, src.texture, dst.texture, m_time += 0.04);
        destroyTarget(src);
        destroyTarget(dst);
        return ret;
    }
    // The request drain alone, as a frame runs it.
    void drain() {
        VQE::VQEContextSetter setter(m_manager->getContext());
        m_cap->processRenderCacheCommands();
    }
    // 0 and the texture's description, or -1.
    int param(const char* key, vqe_texture_param_st& out) {
        out = vqe_texture_param_st{};
        return vqe_effect_get_render_cache_texture(m_handle, key, &out);
    }
    // The texture's pixels in memory order.
    std::vector<unsigned char> readTexture(const vqe_texture_param_st& p) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.texture, 0);
        std::vector<unsigned char> out = readPixels(p.width, p.height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return out;
    }
    VQS::VqeEventSystem* bus() { return m_manager->getContext()->getSystemAs<VQS::VqeEventSystem>(VQE::kVqeEventSystem); }

    VQE::EffectManager* m_manager = nullptr;
    VQE::RenderCacheCap* m_cap = nullptr;
    double m_time = 0.0;
};

TEST_F(GlRenderCacheCap, ResizeSafeRequestsScaleLargeFilesDownToTheMaximum) {
    const std::string dir = platform::testing::scratchDir("render_cache", "resize");
    struct Case {
        int width, height, maxSize;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {4000, 3000, 0, 2000, 1500},
        {3000, 4000, 0, 1500, 2000},
        {1000, 800, 0, 1000, 800},
        {4000, 3000, 4096, 4000, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " max " + std::to_string(c.maxSize));
        const std::vector<unsigned char> pixels = [&] {
            std::vector<unsigned char> p(static_cast<size_t>(c.width) * c.height * 4);
            for (size_t i = 0; i < p.size(); i += 4) {
                p[i] = 10;
                p[i + 1] = 200;
                p[i + 2] = 30;
                p[i + 3] = 255;
            }
            return p;
        }();
        const std::string path = dir + "/" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        ASSERT_TRUE(platform::testing::writePng(path, pixels.data(), c.width, c.height));
        if (c.maxSize) m_cap->setMaxTextureSize(c.maxSize);
        ASSERT_EQ(vqe_effect_set_render_cache_texture_resize_safe(m_handle, "photo", path.c_str()), 0);
        drain();
        vqe_texture_param_st p;
        ASSERT_EQ(param("photo", p), 0);
        EXPECT_EQ(p.width, c.expectedWidth);
        EXPECT_EQ(p.height, c.expectedHeight);
        const std::vector<unsigned char> back = readTexture(p);
        const size_t centre = (static_cast<size_t>(p.height / 2) * p.width + p.width / 2) * 4;
        EXPECT_EQ(std::vector<unsigned char>(back.begin() + centre, back.begin() + centre + 4),
                  (std::vector<unsigned char>{10, 200, 30, 255}));
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRenderCacheCap, AnEmptyPathRemovesTheTextureAtTheNextFrame) {
    unsigned char pixels[2 * 2 * 4] = {};
    const vqe_image_t image{pixels, 2, 2, 8, VQE_PIXEL_FORMAT_RGBA, 0};
    ASSERT_EQ(vqe_effect_set_render_cache_texture_with_buffer(m_handle, "mask", &image), 0);
    vqe_texture_param_st p;
    EXPECT_EQ(param("mask", p), -1) << "not before the next frame";
    ASSERT_EQ(frame(), 0);
    ASSERT_EQ(param("mask", p), 0) << "every frame drains the requests";
    ASSERT_EQ(vqe_effect_set_render_cache_texture(m_handle, "mask", ""), 0);
    EXPECT_EQ(param("mask", p), 0) << "removal waits for the frame as well";
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(param("mask", p), -1);
    EXPECT_EQ(p.texture, 0u);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRenderCacheCap, AnImageWithoutPixelsRemovesAndNotifiesOnlyWhatWasThere) {
    cap_test::ChangeRecorder recorder(bus());
    const vqe_image_t none{nullptr, 0, 0, 0, VQE_PIXEL_FORMAT_RGBA, 0};
    ASSERT_EQ(vqe_effect_set_render_cache_texture_with_buffer(m_handle, "user", &none), 0);
    drain();
    EXPECT_TRUE(recorder.take().empty()) << "nothing was there: no notification";

    unsigned char pixels[4 * 4 * 4] = {};
    const vqe_image_t image{pixels, 4, 4, 16, VQE_PIXEL_FORMAT_RGBA, 0};
    ASSERT_EQ(vqe_effect_set_render_cache_texture_with_buffer(m_handle, "user", &image), 0);
    drain();
    EXPECT_EQ(recorder.take(), (std::vector<Change>{{"user", VQS::RC_TYPE_RENDER_RESULT, VQS::RC_STATUS_MODITY}}));
    EXPECT_TRUE(m_cap->getRenderCache()->hasExternUserTexture("user"));

    ASSERT_EQ(vqe_effect_set_render_cache_texture_with_buffer(m_handle, "user", &none), 0);
    drain();
    EXPECT_EQ(recorder.take(), (std::vector<Change>{{"user", VQS::RC_TYPE_RENDER_RESULT, VQS::RC_STATUS_REMOVE}}));
    vqe_texture_param_st p;
    EXPECT_EQ(param("user", p), -1);
    EXPECT_FALSE(m_cap->getRenderCache()->hasExternUserTexture("user"));
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRenderCacheCap, WithTheSceneEngineARemovedBufferClearsTheEnginesUserTexture) {
    VQE::testing_support::RecordingSceneEnginePort port;
    port.current = VQE::testing_support::fakeInstance(1);
    m_manager->setUseLustrin(true);
    m_manager->setSceneEnginePort(&port);
    unsigned char pixels[4 * 4 * 4] = {};
    const vqe_image_t image{pixels, 4, 4, 16, VQE_PIXEL_FORMAT_RGBA, 0};
    ASSERT_EQ(vqe_effect_set_render_cache_texture_with_buffer(m_handle, "user", &image), 0);
    drain();
    EXPECT_EQ(port.userTextures.count("user"), 1u) << "the app's texture is offered to scripts";
    EXPECT_EQ(port.registry.count("user"), 1u);

    const vqe_image_t none{nullptr, 0, 0, 0, VQE_PIXEL_FORMAT_RGBA, 0};
    ASSERT_EQ(vqe_effect_set_render_cache_texture_with_buffer(m_handle, "user", &none), 0);
    drain();
    EXPECT_EQ(port.userTextures.count("user"), 0u);
    vqe_texture_param_st p;
    EXPECT_EQ(param("user", p), -1);
    m_manager->setSceneEnginePort(nullptr);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRenderCacheCap, BufferRowsAreReadWithTheirStride) {
    // 3 x 2 RGBA rows 16 bytes apart; the 4 padding bytes of each row must not show.
    std::vector<unsigned char> pixels(32, 0xEE);
    std::vector<unsigned char> expected;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 12; ++x) {
            pixels[y * 16 + x] = static_cast<unsigned char>(y * 12 + x + 1);
            expected.push_back(static_cast<unsigned char>(y * 12 + x + 1));
        }
    const vqe_image_t image{pixels.data(), 3, 2, 16, VQE_PIXEL_FORMAT_RGBA, 0};
    ASSERT_EQ(vqe_effect_set_render_cache_texture_with_buffer(m_handle, "rows", &image), 0);
    drain();
    vqe_texture_param_st p;
    ASSERT_EQ(param("rows", p), 0);
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(readTexture(p), expected);

    const vqe_image_t shortRows{pixels.data(), 3, 2, 8, VQE_PIXEL_FORMAT_RGBA, 0};
    EXPECT_EQ(vqe_effect_set_render_cache_texture_with_buffer(m_handle, "short", &shortRows), -1);
    EXPECT_EQ(m_cap->pendingRequestCount(), 0u) << "a refused image queues nothing";
    drain();
    EXPECT_EQ(param("short", p), -1);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
