// Pixel read-back through the general-effect feature on a real engine: the
// feature addresses the frame grab's quarter-size download in frame pixels.

#include <gtest/gtest.h>

#include <vector>

#include "effect/Features/GeneralEffect/GeneralEffectFeature.h"
#include "effect/Features/GeneralEffect/GrabFrameFilter.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"

using namespace VQE;

namespace {

constexpr unsigned W = 64;
constexpr unsigned H = 48;

class GlGeneralEffectFeaturePixel : public chain_test::GlEngineTest {
protected:
    void TearDown() override {
        m_feature.reset();
        m_input = nullptr;
        GlEngineTest::TearDown();
    }
    std::unique_ptr<GeneralEffectFeature> m_feature;
    VRC::SharePtr<VRC::Texture> m_input;
    protocol_test::FakeEffect m_effect;
};

TEST_F(GlGeneralEffectFeaturePixel, PixelColourIsReadAtAQuarterOfTheFrame) {
    m_feature = std::make_unique<GeneralEffectFeature>();
    auto* grab = new GrabFrameFilter();
    grab->setTag("grab");
    grab->attachRenderEngine(m_engine.get());
    grab->setEffectInterface(&m_effect);
    grab->setParam(new vqe_protocol_param_st());
    grab->setTextureSize(W, H);
    m_feature->attachProtocol(grab);

    // 4x4 blocks of distinct colours: block (bx, by) is (15 bx, 20 by, 77).
    std::vector<unsigned char> blocks(W * H * 4);
    for (unsigned y = 0; y < H; ++y)
        for (unsigned x = 0; x < W; ++x) {
            unsigned char* p = &blocks[(y * W + x) * 4];
            p[0] = static_cast<unsigned char>(x / 4 * 15);
            p[1] = static_cast<unsigned char>(y / 4 * 20);
            p[2] = 77;
            p[3] = 255;
        }
    m_input = upload(blocks, W, H, "blocks");
    grab->setInputTexture(m_input.get(), 0);

    ASSERT_TRUE(m_feature->downloadPixel());
    const VRC::Vec4 c = m_feature->getPixelColor(10, 7);  // download pixel (2, 1)
    EXPECT_FLOAT_EQ(c.x, 30.f);
    EXPECT_FLOAT_EQ(c.y, 20.f);
    EXPECT_FLOAT_EQ(c.z, 77.f);
    EXPECT_FLOAT_EQ(c.w, 255.f);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
