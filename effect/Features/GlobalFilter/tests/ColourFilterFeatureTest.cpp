// The colour filter feature's requests and per-frame check, without drawing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterParserV2.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterPoolManager.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterV2.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterV2ColorShift.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterV2TwoColor.h"
#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

using namespace VQE;
using calv_test::colourFilterResources;
namespace fs = std::filesystem;

namespace {

constexpr int32_t SUC = 0x100;
constexpr int32_t CHANGED = 0x10100;

std::string folder(const std::string& name) { return colourFilterResources() + name + "/"; }
std::string imageOf(const std::string& name) { return folder(name) + "/" + name + "/" + name + ".png"; }

class ColourFilterFeature : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_scratch = fs::path(CALV_TEST_OUTPUT_DIR) / "ColourFilterFeature" / info->name();
        fs::remove_all(m_scratch);
        fs::create_directories(m_scratch);
    }
    // A colour filter folder with the given config text; returns it with a trailing '/'.
    std::string writeFolder(const std::string& name, const std::string& config) {
        fs::create_directories(m_scratch / name);
        std::ofstream(m_scratch / name / "config.json") << config;
        return (m_scratch / name).string() + "/";
    }
    VQEGlobalFilterBase* filter() { return dynamic_cast<VQEGlobalFilterBase*>(m_feature.getRenderProtocol()); }

    fs::path m_scratch;
    VQEGlobalFeatureV2 m_feature;
};

TEST_F(ColourFilterFeature, OneFilterCreatesTheKindsFilter) {
    EXPECT_EQ(m_feature.getType(), "Filter");
    ASSERT_EQ(m_feature.setOneColorFilter(folder("warm")), 0);
    EXPECT_EQ(m_feature.getRenderProtocol(), nullptr);  // nothing happens before the check
    EXPECT_EQ(m_feature.checkResExistOrLoaded(), CHANGED);
    auto* lut = dynamic_cast<VQEGlobalFilterV2*>(m_feature.getRenderProtocol());
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->getLeftImagePath(), imageOf("warm"));
    EXPECT_EQ(lut->getRightImagePath(), imageOf("warm"));
    EXPECT_FLOAT_EQ(lut->getLeftIntensity(), 0.9f);  // the config's
    EXPECT_FLOAT_EQ(lut->getDividedPosition(), 1.f);  // the whole frame is the left side
    EXPECT_EQ(lut->getTag(), "color_filter_warm");
    EXPECT_EQ(m_feature.getFeatureEnable(), 1);
    EXPECT_EQ(m_feature.checkResExistOrLoaded(), SUC);

    // Another folder of the same kind only changes the images.
    ASSERT_EQ(m_feature.setOneColorFilter(folder("mono")), 0);
    EXPECT_EQ(m_feature.checkResExistOrLoaded(), SUC);
    EXPECT_EQ(m_feature.getRenderProtocol(), lut);
    EXPECT_EQ(lut->getLeftImagePath(), imageOf("mono"));
    EXPECT_FLOAT_EQ(lut->getLeftIntensity(), 1.f);

    // A different kind replaces the filter.
    ASSERT_EQ(m_feature.setOneColorFilter(folder("shift")), 0);
    EXPECT_EQ(m_feature.checkResExistOrLoaded(), CHANGED);
    EXPECT_NE(dynamic_cast<VQEGlobalFilterV2ColorShift*>(m_feature.getRenderProtocol()), nullptr);
}

TEST_F(ColourFilterFeature, EmptyPathClears) {
    ASSERT_EQ(m_feature.setOneColorFilterIntensityV3(folder("overlay"), 0.4f), 0);
    m_feature.checkResExistOrLoaded();
    auto* overlay = dynamic_cast<VQEGlobalFilterV2TwoColor*>(m_feature.getRenderProtocol());
    ASSERT_NE(overlay, nullptr);
    EXPECT_FLOAT_EQ(overlay->getLeftIntensity(), 0.4f);
    EXPECT_EQ(overlay->getLeftBlendMode(), 2);  // "shader_blend_type"

    ASSERT_EQ(m_feature.setOneColorFilter(""), 0);
    EXPECT_EQ(m_feature.checkResExistOrLoaded(), CHANGED);
    EXPECT_EQ(m_feature.getRenderProtocol(), nullptr);
    EXPECT_EQ(m_feature.getFeatureEnable(), 0);
    EXPECT_FLOAT_EQ(m_feature.getIntensityValue(), 1.f);
    EXPECT_FLOAT_EQ(m_feature.getLeftIntensity(), 1.f);
    EXPECT_EQ(m_feature.getCurrentKind(), -1);
    EXPECT_EQ(m_feature.checkResExistOrLoaded(), SUC);
}

// A config that cannot be read: -1, a log line, and the feature as it was.
TEST_F(ColourFilterFeature, UnreadableConfigChangesNothing) {
    ASSERT_EQ(m_feature.setOneColorFilter(folder("warm")), 0);
    m_feature.checkResExistOrLoaded();
    VQEProtocol* before = m_feature.getRenderProtocol();
    ASSERT_NE(before, nullptr);

    const std::string broken = writeFolder("broken", R"({"content": {"x": )");
    const std::string escaping = writeFolder("escaping", R"({"content": {"../../../etc": {"shader_type": 2}}})");
    const std::string missing = (m_scratch / "missing").string() + "/";
    calv_test::LogCapture log;
    EXPECT_EQ(m_feature.setOneColorFilter(broken), -1);
    EXPECT_TRUE(log.contains("setOneColorFilter with file parse error"));
    EXPECT_EQ(m_feature.setOneColorFilterIntensityV3(missing, 0.5f), -1);
    EXPECT_TRUE(log.contains("setOneColorFilterIntensityV3 with file parse error"));
    EXPECT_EQ(m_feature.setTwoColorFilter(escaping, folder("mono"), 0.5f), -1);
    EXPECT_TRUE(log.contains("leaves the folder"));
    EXPECT_TRUE(log.contains("setTwoColorFilter left with file parse error"));
    EXPECT_EQ(m_feature.setTwoColorFilter(folder("mono"), broken, 0.5f, 1.f, 1.f), -1);
    EXPECT_TRUE(log.contains("setTwoColorFilterv3 right with file parse error"));

    EXPECT_EQ(m_feature.checkResExistOrLoaded(), SUC);
    EXPECT_EQ(m_feature.getRenderProtocol(), before);
    EXPECT_EQ(dynamic_cast<VQEGlobalFilterV2*>(before)->getLeftImagePath(), imageOf("warm"));
}

TEST_F(ColourFilterFeature, TwoFiltersOfOneKindAndOfTwoKinds) {
    ASSERT_EQ(m_feature.setTwoColorFilter(folder("warm"), folder("mono"), 0.5f), 0);
    EXPECT_EQ(m_feature.checkResExistOrLoaded(), CHANGED);
    auto* lut = dynamic_cast<VQEGlobalFilterV2*>(m_feature.getRenderProtocol());
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->getLeftImagePath(), imageOf("warm"));
    EXPECT_EQ(lut->getRightImagePath(), imageOf("mono"));
    EXPECT_FLOAT_EQ(lut->getDividedPosition(), 0.5f);
    EXPECT_FLOAT_EQ(lut->getLeftIntensity(), 0.9f);
    EXPECT_FLOAT_EQ(lut->getRightIntensity(), 1.f);

    ASSERT_EQ(m_feature.setTwoColorFilter(folder("warm"), folder("overlay"), 0.25f), 0);
    EXPECT_EQ(m_feature.checkResExistOrLoaded(), CHANGED);
    auto* pair = dynamic_cast<VQEGlobalFilterPoolManager*>(m_feature.getRenderProtocol());
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->getPairCode(), 1002);
    EXPECT_EQ(m_feature.getCurrentKind(), 1002);
    EXPECT_EQ(pair->getRightBlendMode(), 2);
    EXPECT_FLOAT_EQ(pair->getDividedPosition(), 0.25f);

    ASSERT_EQ(m_feature.setTwoColorFilter(folder("shift"), folder("warm"), 0.6f), 0);
    m_feature.checkResExistOrLoaded();
    pair = dynamic_cast<VQEGlobalFilterPoolManager*>(m_feature.getRenderProtocol());
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->getPairCode(), 3001);

    // An empty side clears.
    ASSERT_EQ(m_feature.setTwoColorFilter(folder("shift"), "", 0.6f), 0);
    m_feature.checkResExistOrLoaded();
    EXPECT_EQ(m_feature.getRenderProtocol(), nullptr);
}

TEST_F(ColourFilterFeature, PendingSideIntensities) {
    ASSERT_EQ(m_feature.setTwoColorFilter(folder("mono"), folder("warm"), 0.3f, 0.5f, 2.0f), 0);
    // Not both in [0, 1]: the side intensities are not taken at once.
    EXPECT_FLOAT_EQ(m_feature.getLeftIntensity(), 1.f);
    m_feature.checkResExistOrLoaded();
    auto* lut = dynamic_cast<VQEGlobalFilterV2*>(m_feature.getRenderProtocol());
    ASSERT_NE(lut, nullptr);
    EXPECT_FLOAT_EQ(lut->getLeftIntensity(), 0.5f);   // pending
    EXPECT_FLOAT_EQ(lut->getRightIntensity(), 0.9f);  // warm's config
    EXPECT_FLOAT_EQ(lut->getDividedPosition(), 0.3f);
    EXPECT_TRUE(m_feature.getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED);
    EXPECT_TRUE(lut->isEnable());

    // Pending values apply once; a new pair of folders takes the configs again.
    ASSERT_EQ(m_feature.setTwoColorFilter(folder("warm"), folder("mono"), 0.3f), 0);
    m_feature.checkResExistOrLoaded();
    EXPECT_FLOAT_EQ(lut->getLeftIntensity(), 0.9f);
    EXPECT_FLOAT_EQ(lut->getRightIntensity(), 1.f);
}

TEST_F(ColourFilterFeature, ZeroIntensitySwitchesTheFilterOff) {
    ASSERT_EQ(m_feature.setOneColorFilterIntensityV3(folder("warm"), 0.f), 0);
    m_feature.checkResExistOrLoaded();
    VQEProtocol* lut = m_feature.getRenderProtocol();
    ASSERT_NE(lut, nullptr);
    EXPECT_FALSE(lut->isEnable());
    EXPECT_FALSE(m_feature.getFeatureStatus() & VQE_FEATURE_STATUS_ENABLED);

    m_feature.setIntensity(0.6f);
    m_feature.checkResExistOrLoaded();
    EXPECT_TRUE(lut->isEnable());
    EXPECT_FLOAT_EQ(dynamic_cast<VQEGlobalFilterV2*>(lut)->getLeftIntensity(), 0.6f);

    m_feature.setFeatureActive(false);
    m_feature.checkResExistOrLoaded();
    EXPECT_FALSE(lut->isEnable());
    m_feature.setFeatureActive(true);
    m_feature.checkResExistOrLoaded();
    EXPECT_TRUE(lut->isEnable());

    // A switched-off status reaches a filter made later for another kind.
    m_feature.setIntensity(0.f);
    m_feature.checkResExistOrLoaded();
    ASSERT_EQ(m_feature.setOneColorFilter(folder("shift")), 0);
    m_feature.checkResExistOrLoaded();
    ASSERT_NE(m_feature.getRenderProtocol(), nullptr);
    EXPECT_FALSE(m_feature.getRenderProtocol()->isEnable());
}

TEST_F(ColourFilterFeature, NamedIntensities) {
    ASSERT_EQ(m_feature.setOneColorFilter(folder("warm")), 0);
    m_feature.checkResExistOrLoaded();
    auto* lut = dynamic_cast<VQEGlobalFilterV2*>(m_feature.getRenderProtocol());
    ASSERT_NE(lut, nullptr);

    EXPECT_EQ(m_feature.setIntensity("rightSlidePosition", 0.4f), 0);
    m_feature.checkResExistOrLoaded();
    EXPECT_FLOAT_EQ(lut->getActiveArea().x, 0.4f);
    EXPECT_FLOAT_EQ(lut->getActiveArea().y, 1.f);
    EXPECT_EQ(m_feature.setIntensity("leftSlidePosition", 0.4f), 0);
    m_feature.checkResExistOrLoaded();
    EXPECT_FLOAT_EQ(lut->getActiveArea().x, 0.f);
    EXPECT_FLOAT_EQ(lut->getActiveArea().y, 0.4f);

    EXPECT_EQ(m_feature.setIntensity("Filter_intensity", 0.3f), 0);
    float value = 0.f;
    EXPECT_EQ(m_feature.getIntensity("Filter_intensity", value), 0);
    EXPECT_FLOAT_EQ(value, 0.3f);
    m_feature.checkResExistOrLoaded();
    EXPECT_FLOAT_EQ(lut->getRightIntensity(), 0.3f);
    EXPECT_EQ(m_feature.setIntensity("other", 0.3f), -1);
    EXPECT_EQ(m_feature.setIntensity("", 0.3f), -1);
    EXPECT_EQ(m_feature.getIntensity("other", value), -47);
}

TEST_F(ColourFilterFeature, FilterIntensityQuery) {
    float value = -1.f;
    EXPECT_EQ(m_feature.getFilterIntensity(folder("warm"), &value), 0);
    EXPECT_FLOAT_EQ(value, 0.9f);
    const std::string plain = writeFolder("plain", R"({"content": {"plain": {}}})");
    EXPECT_EQ(m_feature.getFilterIntensity(plain, &value), 0);
    EXPECT_FLOAT_EQ(value, 1.f);
    value = 7.f;
    EXPECT_EQ(m_feature.getFilterIntensity(folder("warm"), nullptr), -1);
    EXPECT_EQ(m_feature.getFilterIntensity("", &value), -1);
    EXPECT_EQ(m_feature.getFilterIntensity((m_scratch / "none").string(), &value), -1);
    EXPECT_FLOAT_EQ(value, 7.f);
}

// Kinds without a filter (4 to 1000) leave the feature without one.
TEST_F(ColourFilterFeature, UnknownKindHoldsNoFilter) {
    ASSERT_EQ(m_feature.setOneColorFilter(folder("warm")), 0);
    m_feature.checkResExistOrLoaded();
    const std::string odd = writeFolder("odd", R"({"content": {"odd": {"shader_type": 7}}})");
    calv_test::LogCapture log;
    ASSERT_EQ(m_feature.setOneColorFilter(odd), 0);
    EXPECT_EQ(m_feature.checkResExistOrLoaded(), CHANGED);  // the old filter is gone
    EXPECT_EQ(m_feature.getRenderProtocol(), nullptr);
    EXPECT_TRUE(log.contains("no colour filter of kind 7"));
    m_feature.setIntensity(0.5f);
    m_feature.setIntensity("rightSlidePosition", 0.5f);
    m_feature.loadResource();
    EXPECT_EQ(m_feature.checkResExistOrLoaded(), SUC);
    // A later valid request works again.
    ASSERT_EQ(m_feature.setOneColorFilter(folder("mono")), 0);
    m_feature.checkResExistOrLoaded();
    EXPECT_NE(dynamic_cast<VQEGlobalFilterV2*>(m_feature.getRenderProtocol()), nullptr);
}

TEST_F(ColourFilterFeature, GestureNumberedFolders) {
    const std::string base = writeFolder("g", R"({"content": {"g": {"file_num": 3}}})");
    std::ofstream(m_scratch / "g" / "content.json") << R"({"requireparam": {"hand_frame_count": 6}})";
    writeFolder("g2", R"({"content": {"g2": {"shader_type": 1}}})");
    writeFolder("g3", R"({"content": {"g3": {"shader_type": 2}}})");

    EXPECT_EQ(m_feature.initWithFile(base), 0);
    EXPECT_STREQ(m_feature.getFirstLoadFilterPath(), base.c_str());
    EXPECT_EQ(m_feature.getFilterPathNum(), 3);
    EXPECT_EQ(m_feature.getHandFrameCount(), 6);
    ASSERT_NE(m_feature.getRenderProtocol(), nullptr);
    VRC::CBundle* params = m_feature.getRenderProtocol()->getRequireParam();
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->GetInt("hand_frame_count"), 6);

    ASSERT_EQ(m_feature.setTwoColorFilter(2, 3, 0.5f), 0);
    m_feature.checkResExistOrLoaded();
    auto* pair = dynamic_cast<VQEGlobalFilterPoolManager*>(m_feature.getRenderProtocol());
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->getPairCode(), 1002);
    EXPECT_EQ(pair->getLeftImagePath(), (m_scratch / "g2").string() + "//g2/g2.png");
    ASSERT_NE(pair->getRequireParam(), nullptr);
    EXPECT_EQ(pair->getRequireParam()->GetInt("hand_frame_count"), 6);

    VQEGlobalFeatureV2 fresh;  // no base path yet
    EXPECT_EQ(fresh.setTwoColorFilter(1, 2, 0.5f), -1);
}

TEST_F(ColourFilterFeature, InitWithFile) {
    EXPECT_EQ(m_feature.initWithFile(""), 0);
    EXPECT_EQ(m_feature.getRenderProtocol(), nullptr);
    EXPECT_EQ(m_feature.initWithFile(folder("warm")), 0);
    ASSERT_NE(m_feature.getRenderProtocol(), nullptr);
    EXPECT_EQ(m_feature.getFilterPathNum(), 0);
    VQEGlobalFeatureV2 other;
    EXPECT_EQ(other.initWithFile((m_scratch / "none").string() + "/"), -1);
}

}  // namespace

namespace {

TEST(ColourFilterRegistration, FilterTypeMakesTheFeatureAndItsParser) {
    VQE::FeatureRegisterConfig::registerFeatures();
    std::unique_ptr<VQE::VQEBaseFeature> feature(VQE::VQEFeatureFactory::createFeature("Filter"));
    auto* colour = dynamic_cast<VQE::VQEGlobalFeatureV2*>(feature.get());
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->getType(), "Filter");
    std::unique_ptr<VQE::BaseParser> parser(VQE::ParserFactory::getParser("Filter"));
    EXPECT_NE(dynamic_cast<VQE::VQEGlobalFilterParserV2*>(parser.get()), nullptr);
}

}  // namespace
