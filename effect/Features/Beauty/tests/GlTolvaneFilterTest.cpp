// The Tolvane-profile beauty filters on a real context: both classes against
// their CPU reference on the demo photo with the example tables, their
// agreement, the red gate of the smoothing, neutral stand-ins for tables that
// are not configured, and the small grid over size changes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/filters/TolvanBeautyFilter.h"
#include "effect/Features/Beauty/filters/TolvaneLiveBeautyFilter.h"
#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

namespace {

using beauty_test::FloatImage;

constexpr unsigned W = 720;
constexpr unsigned H = 1280;

std::string folder() { return std::string(CALV_SOURCE_DIR) + "/effect/Features/Beauty/resources/Tolvane"; }

std::map<std::string, std::string> allTables() {
    const std::string f = folder();
    return {{"lookUpGray", f + "/gray.png"},
            {"lookUpOrigin", f + "/origin.png"},
            {"lookUpSkin", f + "/skin.png"},
            {"lookUpCustom", f + "/custom.png"}};
}

std::unique_ptr<VQE::TolvaneBeautyFilterBase> make(bool live) {
    if (live) return std::make_unique<VQE::TolvaneLiveBeautyFilter>();
    return std::make_unique<VQE::TolvanBeautyFilter>();
}

class GlTolvaneFilter : public chain_test::GlEngineTest {
protected:
    std::vector<unsigned char> run(VQE::TolvaneBeautyFilterBase& filter, VRC::Texture* input) {
        filter.setInputTexture(input, 0);
        VRC::CBundle bundle;
        filter.processNewFrame(bundle, 0);
        EXPECT_NE(filter.getOutputTexture(), nullptr);
        return filter.getOutputTexture() ? read(filter.getOutputTexture()) : std::vector<unsigned char>();
    }
    // One frame of the photo through a filter of the class with the given intensities.
    std::vector<unsigned char> photo(bool live, float smooth, float sharp, float brighten,
                                     const std::map<std::string, std::string>& tables) {
        auto filter = make(live);
        filter->setLutPath(folder() + "/lookup.png");
        filter->setLutExtPath(tables);
        filter->setSmoothIntensity(smooth);
        filter->setSharpIntensity(sharp);
        filter->setBrightenIntensity(brighten);
        prepare(*filter, live ? "tolvane_live" : "tolvane", W, H);
        return run(*filter, m_input.get());
    }
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        m_frame = beauty_test::demoFrame(W, H);
        m_input = upload(m_frame, W, H, "tolvane_input");
    }
    void TearDown() override {
        m_input.reset();
        chain_test::GlEngineTest::TearDown();
    }
    std::vector<unsigned char> m_frame;
    VRC::SharePtr<VRC::Texture> m_input;
};

struct Case {
    const char* name;
    bool live;
    float smooth, sharp, brighten;
    int tolerance;
};

class GlTolvaneFilterChain : public GlTolvaneFilter, public ::testing::WithParamInterface<Case> {};

TEST_P(GlTolvaneFilterChain, FollowsItsReferenceOnThePhoto) {
    const Case c = GetParam();
    const auto out = photo(c.live, c.smooth, c.sharp, c.brighten, allTables());
    const auto expected =
        beauty_test::tolvaneReference(FloatImage::fromRgba8(m_frame.data(), W, H), c.live, 324, 576,
                                      beauty_test::tolvaneTables(folder()), c.smooth, c.sharp, c.brighten);
    expectImage(out, expected, W, H, c.tolerance, std::string("tolvane_") + c.name);
    if (c.smooth > 0.f) EXPECT_GT(beauty_test::countOver(out, m_frame, 3), 5000) << c.name;
    CALV_EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(GlTolvaneFilter, GlTolvaneFilterChain,
                         ::testing::Values(Case{"LiveOff", true, 0.f, 0.f, 0.f, 1},
                                           Case{"LiveSmoothSharp", true, 0.6f, 0.7f, 0.f, 3},
                                           Case{"LiveAll", true, 0.6f, 0.7f, 0.8f, 3},
                                           Case{"Off", false, 0.f, 0.f, 0.f, 1},
                                           Case{"SmoothSharp", false, 0.6f, 0.7f, 0.f, 3},
                                           Case{"All", false, 0.6f, 0.7f, 0.8f, 3}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST_F(GlTolvaneFilter, TheTwoClassesAgree) {
    const auto live = photo(true, 0.6f, 0.7f, 0.8f, allTables());
    const auto own = photo(false, 0.6f, 0.7f, 0.8f, allTables());
    expectImage(live, own, W, H, 4, "tolvane_classes_agree");
}

TEST_F(GlTolvaneFilter, RedAtMostPointTwoIsNotSmoothed) {
    // A fine checker: strong local variance of mean colour, red 0.2 and below.
    std::vector<unsigned char> dark(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &dark[(y * 64 + x) * 4];
            const bool on = (x + y) % 2 != 0;
            p[0] = on ? 51 : 20, p[1] = on ? 200 : 90, p[2] = on ? 160 : 60, p[3] = 255;
        }
    auto input = upload(dark, 64, 64);
    for (bool live : {true, false}) {
        auto filter = make(live);
        filter->setLutExtPath(allTables());
        filter->setSmoothIntensity(1.f);
        filter->setSharpIntensity(0.f);
        prepare(*filter, live ? "red_live" : "red", 64, 64);
        expectImage(run(*filter, input.get()), dark, 64, 64, 1, live ? "tolvane_red_gate_live" : "tolvane_red_gate");
    }
}

TEST_F(GlTolvaneFilter, MissingTablesWarnOnceAndPassColoursThrough) {
    const std::map<std::string, std::string> two = {{"lookUpSkin", folder() + "/skin.png"},
                                                    {"lookUpCustom", folder() + "/custom.png"}};
    calv_test::LogCapture log;
    auto filter = make(true);
    filter->setLutExtPath(two);
    filter->setSmoothIntensity(0.6f);
    filter->setBrightenIntensity(0.8f);
    prepare(*filter, "tolvane_two", W, H);
    std::vector<unsigned char> out;
    for (int i = 0; i < 2; ++i) out = run(*filter, m_input.get());
    EXPECT_EQ(log.count("some lut texture is disappear!"), 1) << log.text();
    EXPECT_EQ(log.levelOf("some lut texture is disappear!"), VQEBasic::VQELog::callbackLevel(5));
    EXPECT_TRUE(filter->hasTable("lookUpSkin"));
    EXPECT_FALSE(filter->hasTable("lookUpGray"));
    const auto expected = beauty_test::tolvaneReference(
        FloatImage::fromRgba8(m_frame.data(), W, H), true, 324, 576,
        beauty_test::tolvaneTables(folder(), {"lookUpGray", "lookUpOrigin"}), 0.6f, 0.7f, 0.8f);
    expectImage(out, expected, W, H, 3, "tolvane_neutral_tables");
}

TEST_F(GlTolvaneFilter, SmallGridFollowsTheFirstFrameSize) {
    struct Size {
        unsigned w, h, sw, sh;
    };
    auto filter = make(true);
    prepare(*filter, "tolvane_sizes", W, H);
    for (const Size& s : {Size{720, 1280, 324, 576}, Size{1080, 1920, 486, 864}, Size{720, 1280, 324, 576}}) {
        auto input = upload(beauty_test::demoFrame(static_cast<int>(s.w), static_cast<int>(s.h)), s.w, s.h);
        filter->setViewport(VRC::Viewport(0, 0, s.w, s.h));
        run(*filter, input.get());
        EXPECT_EQ(filter->getSmallViewport(), VRC::Viewport(0, 0, s.sw, s.sh)) << s.w;
        ASSERT_NE(filter->getOutputTexture(), nullptr);
        EXPECT_EQ(filter->getOutputTexture()->getWidth(), s.w);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
