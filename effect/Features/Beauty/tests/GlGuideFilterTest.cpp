// The guided-filter beauty filter on a real context: the whole chain against
// its CPU reference on the demo photo, pixel cases on small flat fixtures,
// the guide grid over size changes and a missing look-up image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/Beauty/filters/OQTGuideFilter.h"
#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

namespace {

using beauty_test::FloatImage;

constexpr unsigned W = 720;
constexpr unsigned H = 1280;

std::string table() {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/Beauty/resources/OQTBeauty/brighten.png";
}

class GlGuideFilter : public chain_test::GlEngineTest {
protected:
    std::vector<unsigned char> run(VQE::OQTGuideFilter& filter, VRC::Texture* input) {
        filter.setInputTexture(input, 0);
        VRC::CBundle bundle;
        filter.processNewFrame(bundle, 0);
        EXPECT_NE(filter.getOutputTexture(), nullptr);
        return filter.getOutputTexture() ? read(filter.getOutputTexture()) : std::vector<unsigned char>();
    }
};

struct Intensities {
    const char* name;
    float smooth, brighten, vivid;
    int tolerance;
};

class GlGuideFilterChain : public GlGuideFilter, public ::testing::WithParamInterface<Intensities> {};

TEST_P(GlGuideFilterChain, FollowsItsReferenceOnThePhoto) {
    const Intensities c = GetParam();
    const auto frame = beauty_test::demoFrame(W, H);
    auto input = upload(frame, W, H, "guide_input");
    VQE::OQTGuideFilter guide;
    guide.switchLUT(table());
    guide.setSmoothIntensity(c.smooth);
    guide.setBrightenIntensity(c.brighten);
    guide.setVividIntensity(c.vivid);
    prepare(guide, "guide", W, H);
    const auto out = run(guide, input.get());
    ASSERT_TRUE(guide.hasLookup());
    const FloatImage lut = FloatImage::load(table());
    const auto expected =
        beauty_test::guideReference(FloatImage::fromRgba8(frame.data(), W, H), 256, 256, lut, c.smooth, c.brighten,
                                    c.vivid);
    expectImage(out, expected, W, H, c.tolerance, std::string("guide_") + c.name);
    // The reference agreement means something only where the filter changed the frame.
    if (c.smooth > 0.f) EXPECT_GT(beauty_test::countOver(out, frame, 3), 5000) << c.name;
    CALV_EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(GlGuideFilter, GlGuideFilterChain,
                         ::testing::Values(Intensities{"Off", 0.f, 0.f, 0.f, 1}, Intensities{"Smooth", 1.f, 0.f, 0.f, 3},
                                           Intensities{"All", 0.6f, 0.4f, 0.5f, 3}),
                         [](const ::testing::TestParamInfo<Intensities>& i) { return std::string(i.param.name); });

// A flat w x h patch of one colour.
std::vector<unsigned char> flat(unsigned w, unsigned h, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> p(w * h * 4);
    for (size_t i = 0; i < p.size(); i += 4) p[i] = r, p[i + 1] = g, p[i + 2] = b, p[i + 3] = 255;
    return p;
}

TEST_F(GlGuideFilter, FlatSkinTakesItsMeanAndVividLiftsNonSkin) {
    struct Case {
        const char* name;
        unsigned char r, g, b;
        float smooth, vivid;
        int lift;  // expected change per channel, in 1/255
    };
    for (const Case& c : {Case{"skin_smooth", 204, 153, 128, 1.f, 0.f, 0},
                          Case{"non_skin_vivid", 51, 77, 204, 0.f, 1.f, 4}}) {
        const auto patch = flat(32, 32, c.r, c.g, c.b);
        auto input = upload(patch, 32, 32);
        VQE::OQTGuideFilter guide;
        guide.setSmoothIntensity(c.smooth);
        guide.setVividIntensity(c.vivid);
        prepare(guide, c.name, 32, 32);
        const auto out = run(guide, input.get());
        ASSERT_EQ(out.size(), patch.size());
        // The centre, away from the edge taps.
        const size_t at = (16 * 32 + 16) * 4;
        EXPECT_NEAR(out[at], c.r + c.lift, 1) << c.name;
        EXPECT_NEAR(out[at + 1], c.g + c.lift, 1) << c.name;
        EXPECT_NEAR(out[at + 2], c.b + c.lift, 1) << c.name;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlGuideFilter, GuideGridFollowsTheFirstFrameSize) {
    struct Case {
        unsigned w, h, grid;
    };
    VQE::OQTGuideFilter guide;
    guide.setSmoothIntensity(0.5f);
    prepare(guide, "guide", W, H);
    for (const Case& c : {Case{720, 1280, 256}, Case{1080, 1920, 384}, Case{720, 1280, 256}, Case{360, 640, 128},
                          Case{720, 1280, 256}}) {
        auto input = upload(beauty_test::demoFrame(static_cast<int>(c.w), static_cast<int>(c.h)), c.w, c.h);
        guide.setViewport(VRC::Viewport(0, 0, c.w, c.h));
        run(guide, input.get());
        EXPECT_EQ(guide.getGuideViewport(), VRC::Viewport(0, 0, c.grid, c.grid)) << c.w;
        ASSERT_NE(guide.getMeanTexture(), nullptr);
        EXPECT_EQ(guide.getMeanTexture()->getWidth(), c.grid);
        EXPECT_EQ(guide.getVarianceTexture()->getHeight(), c.grid);
        EXPECT_EQ(guide.getOutputTexture()->getWidth(), c.w);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlGuideFilter, UnloadableLookUpLogsOnceAndLeavesBrighteningOut) {
    const auto frame = beauty_test::demoFrame(W, H);
    auto input = upload(frame, W, H);
    VQE::OQTGuideFilter guide;
    guide.switchLUT("/no/such/table.png");
    guide.setBrightenIntensity(1.f);
    prepare(guide, "guide", W, H);
    calv_test::LogCapture log;
    std::vector<unsigned char> out;
    for (int i = 0; i < 3; ++i) out = run(guide, input.get());
    EXPECT_EQ(log.count("cannot be loaded"), 1) << log.text();
    expectImage(out, frame, W, H, 1, "guide_no_table");
}

}  // namespace
