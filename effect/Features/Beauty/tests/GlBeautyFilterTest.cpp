// The beauty filters on a real context over the demo photo, each against a
// CPU reference of its shader: the single-pass Nature and Normal filters and
// the Beauty-12 passes (look-up only, skin gate of the blur, missing table,
// size changes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "effect/Features/Beauty/filters/OQTBeauty12OptimizeFilter.h"
#include "effect/Features/Beauty/filters/OQTFaceBeautyFilter.h"
#include "effect/Features/Beauty/filters/OQTFaceBeautyNormalFilter.h"
#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

namespace {

using beauty_test::FloatImage;

constexpr unsigned W = 720;
constexpr unsigned H = 1280;
// Channel tolerance against the references (GL filters texels with fixed-point weights).
constexpr int kTolerance = 3;

std::string r375Folder() { return std::string(CALV_SOURCE_DIR) + "/effect/Features/Beauty/resources/R375"; }

class GlBeautyFilter : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        m_frame = beauty_test::demoFrame(W, H);
        m_input = upload(m_frame, W, H, "beauty_input");
    }
    void TearDown() override {
        m_input.reset();
        chain_test::GlEngineTest::TearDown();
    }
    // One frame through the filter; its output.
    template <class F>
    std::vector<unsigned char> run(F& filter, VRC::Texture* input = nullptr) {
        filter.setInputTexture(input ? input : m_input.get(), 0);
        VRC::CBundle bundle;
        filter.processNewFrame(bundle, 0);
        EXPECT_NE(filter.getOutputTexture(), nullptr);
        if (!filter.getOutputTexture()) return {};
        return read(filter.getOutputTexture());
    }
    FloatImage frameImage() const { return FloatImage::fromRgba8(m_frame.data(), W, H); }

    std::vector<unsigned char> m_frame;
    VRC::SharePtr<VRC::Texture> m_input;
};

// ---- single pass --------------------------------------------------------------------

TEST_F(GlBeautyFilter, NatureFollowsItsReferenceAndBrightensEvenWithoutSmoothing) {
    VQE::OQTFaceBeautyFilter nature;
    prepare(nature, "nature", W, H);
    // A new filter draws with smooth 1.0.
    expectImage(run(nature), beauty_test::natureReference(frameImage(), 1.f), W, H, kTolerance, "nature_default");
    nature.setSmooth(0.f);
    nature.setBrighten(0.f);  // stored, not drawn
    const auto out = run(nature);
    expectImage(out, beauty_test::natureReference(frameImage(), 0.f), W, H, kTolerance, "nature_smooth0");
    // Smooth 0 is the input to the power 0.96: a visible lift.
    EXPECT_GT(beauty_test::countOver(out, m_frame, 2), static_cast<long>(W * H / 4));
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBeautyFilter, NormalFollowsItsReferenceAndSmoothZeroIsTheInput) {
    VQE::OQTFaceBeautyNormalFilter normal;
    prepare(normal, "normal", W, H);
    expectImage(run(normal), beauty_test::normalReference(frameImage(), 1.f), W, H, kTolerance, "normal_default");
    normal.setSmoothIntensity(0.f);
    normal.setBrightenIntensity(1.f);  // stored, not drawn
    expectImage(run(normal), m_frame, W, H, 1, "normal_smooth0");
    normal.setSmoothIntensity(0.5f);
    expectImage(run(normal), beauty_test::normalReference(frameImage(), 0.5f), W, H, kTolerance, "normal_half");
    CALV_EXPECT_NO_GL_ERROR();
}

// ---- Beauty-12 -----------------------------------------------------------------------

TEST_F(GlBeautyFilter, Beauty12WithBothIntensitiesZeroReturnsTheInput) {
    VQE::OQTBeauty12OptimizeFilter beauty;
    beauty.switchLUT(r375Folder() + "/brighten.png");
    prepare(beauty, "beauty12", W, H);
    expectImage(run(beauty), m_frame, W, H, 1, "beauty12_zero");
    EXPECT_TRUE(beauty.hasLookup());
    EXPECT_EQ(beauty.getLastPassCount(), 1);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBeautyFilter, Beauty12BelowSmoothThresholdRunsOnlyTheLookUp) {
    VQE::OQTBeauty12OptimizeFilter beauty;
    beauty.switchLUT(r375Folder() + "/brighten.png");
    beauty.setSmoothIntensity(0.005f);
    beauty.setBrightenIntensity(0.5f);
    prepare(beauty, "beauty12", W, H);
    const auto out = run(beauty);
    EXPECT_EQ(beauty.getLastPassCount(), 1);
    const FloatImage table = FloatImage::load(r375Folder() + "/brighten.png");
    ASSERT_EQ(table.width, 512);
    expectImage(out, beauty_test::lookupMixReference(frameImage(), table, 0.5f), W, H, kTolerance,
                "beauty12_lookup_half");
    EXPECT_GT(beauty_test::countOver(out, m_frame, 3), static_cast<long>(W * H / 4));  // visibly brighter
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBeautyFilter, Beauty12BlursSkinOnlyAndChangesSkinPixels) {
    VQE::OQTBeauty12OptimizeFilter beauty;
    beauty.switchLUT(r375Folder() + "/brighten.png");
    beauty.setSmoothIntensity(1.f);
    prepare(beauty, "beauty12", W, H);
    const auto out = run(beauty);
    EXPECT_EQ(beauty.getLastPassCount(), 5);
    ASSERT_NE(beauty.getScaledTexture(), nullptr);
    ASSERT_EQ(beauty.getScaledTexture()->getWidth(), W / 2);
    const auto blurred = read(beauty.getScaledTexture());
    const auto mask = read(beauty.getSkinTexture());
    const FloatImage half = beauty_test::halfScaleReference(frameImage());
    const auto scaled = beauty_test::toRgba8(std::vector<beauty_test::Rgba>(
        reinterpret_cast<const beauty_test::Rgba*>(half.data.data()),
        reinterpret_cast<const beauty_test::Rgba*>(half.data.data()) + half.width * half.height));
    long skin = 0, nonSkin = 0, nonSkinChanged = 0, maskWrong = 0, skinChanged = 0;
    for (size_t i = 0; i < static_cast<size_t>(half.width) * half.height; ++i) {
        const unsigned char* s = &scaled[i * 4];
        const bool gpuSkin = mask[i * 4] > 127;
        const bool cpuSkin = beauty_test::isSkin(s[0] / 255.f, s[1] / 255.f, s[2] / 255.f);
        // A rounding step of the half-size copy may flip a pixel whose colour sits on an edge.
        if (gpuSkin != cpuSkin && !beauty_test::nearSkinEdge(s[0] / 255.f, s[1] / 255.f, s[2] / 255.f, 1.5f / 255.f))
            ++maskWrong;
        const int diff = std::max({std::abs(blurred[i * 4] - s[0]), std::abs(blurred[i * 4 + 1] - s[1]),
                                   std::abs(blurred[i * 4 + 2] - s[2])});
        if (gpuSkin) {
            ++skin;
            if (diff > 1) ++skinChanged;
        } else {
            ++nonSkin;
            if (diff > 1) ++nonSkinChanged;
        }
    }
    EXPECT_GT(skin, 1000);
    EXPECT_GT(nonSkin, 1000);
    EXPECT_EQ(nonSkinChanged, 0);  // non-skin keeps its colour through both blur passes
    EXPECT_GT(skinChanged, skin / 20);
    EXPECT_EQ(maskWrong, 0);
    EXPECT_GT(beauty_test::countOver(out, m_frame, 3), 1000);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBeautyFilter, Beauty12WithUnloadableLookUpLogsOnceAndLeavesBrighteningOut) {
    VQE::OQTBeauty12OptimizeFilter beauty;
    beauty.switchLUT(r375Folder() + "/no_such_table.png");
    beauty.setBrightenIntensity(1.f);
    prepare(beauty, "beauty12", W, H);
    calv_test::LogCapture log;
    std::vector<unsigned char> out;
    for (int i = 0; i < 3; ++i) out = run(beauty);
    EXPECT_FALSE(beauty.hasLookup());
    EXPECT_EQ(log.count("cannot be loaded"), 1) << log.text();
    EXPECT_EQ(log.levelOf("cannot be loaded"), VQEBasic::VQELog::callbackLevel(6));
    expectImage(out, m_frame, W, H, 1, "beauty12_no_table");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBeautyFilter, Beauty12HalfPassesFollowTheFrameSize) {
    struct Case {
        unsigned w, h;
        unsigned halfW, halfH;
    };
    VQE::OQTBeauty12OptimizeFilter beauty;
    beauty.setSmoothIntensity(0.6f);
    prepare(beauty, "beauty12", W, H);
    for (const Case& c : {Case{721, 1281, 360, 640}, Case{720, 1280, 360, 640}, Case{1080, 1920, 540, 960},
                          Case{1081, 1921, 540, 960}, Case{720, 1280, 360, 640}}) {
        auto input = upload(beauty_test::demoFrame(static_cast<int>(c.w), static_cast<int>(c.h)), c.w, c.h);
        beauty.setViewport(VRC::Viewport(0, 0, c.w, c.h));
        run(beauty, input.get());
        EXPECT_EQ(beauty.getHalfViewport(), VRC::Viewport(0, 0, c.halfW, c.halfH)) << c.w;
        ASSERT_NE(beauty.getOutputTexture(), nullptr);
        EXPECT_EQ(beauty.getOutputTexture()->getWidth(), c.w);
        EXPECT_EQ(beauty.getOutputTexture()->getHeight(), c.h);
        EXPECT_EQ(beauty.getScaledTexture()->getWidth(), c.halfW);
        EXPECT_EQ(beauty.getSkinTexture()->getHeight(), c.halfH);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlBeautyFilter, Beauty12TooSmallForHalfPassesHandsTheInputOn) {
    VQE::OQTBeauty12OptimizeFilter beauty;
    beauty.setSmoothIntensity(0.6f);
    prepare(beauty, "beauty12", 1, 1);
    const std::vector<unsigned char> pixel = {200, 120, 90, 255};
    auto input = upload(pixel, 1, 1);
    EXPECT_EQ(run(beauty, input.get()), pixel);
    // Growing again builds the passes.
    beauty.setViewport(VRC::Viewport(0, 0, W, H));
    run(beauty);
    EXPECT_EQ(beauty.getLastPassCount(), 5);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
