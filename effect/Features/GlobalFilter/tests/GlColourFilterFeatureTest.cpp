// Frames through the colour filter feature's render filter on a real engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/effect_framework/config/EffectContext.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

using namespace calv_test;
using namespace VQE;

namespace {

constexpr unsigned W = 48;
constexpr unsigned H = 32;

std::string folder(const std::string& name) { return colourFilterResources() + name + "/"; }
FloatImage table(const std::string& name) {
    return FloatImage::load(colourFilterResources() + name + "/" + name + "/" + name + ".png");
}

class GlColourFilterFeature : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_context.attachRenderEngine(m_engine.get());
        m_feature.reset(new VQEGlobalFeatureV2());
        m_feature->attachContext(&m_context);
        m_frameBytes = makeTestFrame(W, H, 11);
        m_frameImage = FloatImage::fromRgba8(m_frameBytes.data(), W, H);
        m_frame = upload(m_frameBytes, W, H);
    }
    void TearDown() override {
        m_feature.reset();
        m_frame = VRC::SharePtr<VRC::Texture>();
        GlEngineTest::TearDown();
    }

    // What the render manager does for a frame: check, load, draw the
    // feature's filter (or pass the frame when it has none or it is off).
    std::vector<unsigned char> frame() {
        m_feature->checkResExistOrLoaded();
        m_feature->loadResource();
        VQEProtocol* protocol = m_feature->getRenderProtocol();
        if (!protocol) return m_frameBytes;
        protocol->setViewport(VRC::Viewport(0, 0, W, H));
        protocol->setInputTexture(m_frame.get(), 0);
        VRC::CBundle bundle;
        protocol->processNewFrame(bundle, 0);
        VRC::Texture* out = protocol->getStageOutputTexture();
        EXPECT_NE(out, nullptr);
        return out ? read(out) : std::vector<unsigned char>();
    }

    EffectContext m_context;
    std::unique_ptr<VQEGlobalFeatureV2> m_feature;
    std::vector<unsigned char> m_frameBytes;
    FloatImage m_frameImage;
    VRC::SharePtr<VRC::Texture> m_frame;
};

TEST_F(GlColourFilterFeature, OneFilterThenSwipeThenOff) {
    ASSERT_EQ(m_feature->setOneColorFilter(folder("warm")), 0);
    ColourFilterParams one;
    one.leftIntensity = one.rightIntensity = 0.9f;  // the config's intensity
    expectImage(frame(), renderReference(one, m_frameImage, table("warm"), table("warm")), W, H, 2, "feature_warm");

    ASSERT_EQ(m_feature->setTwoColorFilter(folder("warm"), folder("mono"), 0.5f, 1.f, 0.6f), 0);
    ColourFilterParams swipe;
    swipe.position = 0.5f;
    swipe.rightIntensity = 0.6f;
    expectImage(frame(), renderReference(swipe, m_frameImage, table("warm"), table("mono")), W, H, 2,
                "feature_swipe");

    ASSERT_EQ(m_feature->setTwoColorFilter(folder("mono"), folder("overlay"), 0.5f), 0);
    ColourFilterParams pair;
    pair.pair = true;
    pair.leftKind = 1;
    pair.rightKind = 2;
    pair.rightMode = 2;
    pair.position = 0.5f;
    expectImage(frame(), renderReference(pair, m_frameImage, table("mono"), table("overlay")), W, H, 2,
                "feature_pair");

    m_feature->setIntensity(0.f);
    expectImage(frame(), m_frameBytes, W, H, 0, "feature_zero");

    ASSERT_EQ(m_feature->setOneColorFilter(""), 0);
    frame();
    EXPECT_EQ(m_feature->getRenderProtocol(), nullptr);
}

TEST_F(GlColourFilterFeature, BadRequestsKeepTheFrameRendering) {
    calv_test::LogCapture log;
    EXPECT_EQ(m_feature->setOneColorFilter(colourFilterResources() + "none/"), -1);
    EXPECT_TRUE(log.contains("setOneColorFilter with file parse error"));
    expectImage(frame(), m_frameBytes, W, H, 0, "feature_bad_config");

    // A folder whose image is missing: the filter is made, the failure is
    // logged and the frame passes unchanged.
    const std::filesystem::path ghost = std::filesystem::path(CALV_TEST_OUTPUT_DIR) / "ColourFilterGhost";
    std::filesystem::create_directories(ghost);
    std::ofstream(ghost / "config.json") << R"({"content": {"ghost": {"shader_type": 1}}})";
    ASSERT_EQ(m_feature->setOneColorFilter(ghost.string() + "/"), 0);
    expectImage(frame(), m_frameBytes, W, H, 1, "feature_missing_image");
    EXPECT_NE(m_feature->getRenderProtocol(), nullptr);
    EXPECT_TRUE(log.contains("ghost/ghost.png could not be loaded"));
}

}  // namespace
