// The built-in skin-tone feature's resource checks and intensities (no GL:
// the filter is only built, never drawn).
#include <gtest/gtest.h>

#include <string>

#include "effect/Features/SkinTone/SkinToneFeature.h"
#include "effect/Features/SkinTone/SkinToneFilter.h"
#include "effect/Features/SkinTone/parser/SkinToneParser.h"
#include "effect/Features/SkinTone/tests/SkinToneTestSupport.h"
#include "render_core/testing/LogCapture.h"

namespace {

using skintone_test::PackageSpec;
using VQE::SkinToneFeature;

constexpr int32_t kReady = 0x100;
constexpr int32_t kChanged = 0x10000;
constexpr int32_t kFailed = 0x1000;

std::string package(const char* name, float skinIntensity = 0.8f, const char* tag = "skin_tone_test") {
    PackageSpec spec;
    spec.skinIntensity = skinIntensity;
    spec.tag = tag;
    return skintone_test::writePackage(platform::testing::scratchDir("skintone_feature", name), spec);
}

bool enabled(SkinToneFeature& f) { return (f.getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED) != 0; }

const VQE::vqe_skin_tone_config_st* recordOf(SkinToneFeature& f) {
    return f.getFilter() ? dynamic_cast<const VQE::vqe_skin_tone_config_st*>(f.getFilter()->getParam()) : nullptr;
}

TEST(SkinToneFeature, FirstLoadBuildsTheFilterWithTheConfiguredIntensity) {
    SkinToneFeature feature;
    EXPECT_EQ(feature.getType(), "SkinTone");
    EXPECT_EQ(feature.checkResExistOrLoaded(), kReady);  // nothing named yet
    const std::string dir = package("first", 0.6f);
    EXPECT_EQ(feature.setSkinToneResource(dir), 0);
    EXPECT_EQ(feature.setSkinToneResource(dir), 0);
    EXPECT_TRUE(feature.needsUpdate());
    EXPECT_EQ(feature.checkResExistOrLoaded(), kReady | kChanged);
    // The same folder again marks no second reload.
    EXPECT_EQ(feature.setSkinToneResource(dir), 0);
    EXPECT_FALSE(feature.needsUpdate());
    EXPECT_EQ(feature.checkResExistOrLoaded(), kReady);
    ASSERT_TRUE(feature.getFilter());
    EXPECT_EQ(feature.getRenderProtocol(), feature.getFilter());
    EXPECT_FLOAT_EQ(feature.getFilter()->getIntensity(), 0.6f);
    EXPECT_EQ(feature.getFilter()->getTag(), "skin_tone_test");
    EXPECT_EQ(feature.getFilter()->getOrderKey(), 1500);
    EXPECT_TRUE(feature.getFilter()->isNeedBlend());
    EXPECT_EQ(feature.getFeatureEnable(), 1);
}

TEST(SkinToneFeature, IntensitySetBeforeTheLoadWins) {
    SkinToneFeature feature;
    EXPECT_EQ(feature.setIntensity(0.3f), -1);  // stored; no filter to reach yet
    EXPECT_TRUE(enabled(feature));
    feature.initWithFile(package("before", 0.9f));
    ASSERT_TRUE(feature.getFilter());
    EXPECT_FLOAT_EQ(feature.getFilter()->getIntensity(), 0.3f);
}

TEST(SkinToneFeature, ZeroSwitchesOffAndKeepsTheFilter) {
    SkinToneFeature feature;
    feature.initWithFile(package("zero"));
    ASSERT_TRUE(feature.getFilter());
    VQE::SkinToneFilter* filter = feature.getFilter();
    EXPECT_TRUE(filter->isEnable());
    EXPECT_EQ(feature.setIntensity(0.f), 0);
    EXPECT_FALSE(enabled(feature));
    EXPECT_EQ(feature.getFilter(), filter);
    EXPECT_FALSE(filter->isEnable());  // hands the frame on undrawn
    EXPECT_EQ(feature.setIntensity(0.5f), 0);
    EXPECT_TRUE(enabled(feature));
    EXPECT_TRUE(filter->isEnable());
    EXPECT_FLOAT_EQ(filter->getIntensity(), 0.5f);
    // Clamped to [0, 1] like every built-in intensity; the intensity type 10 route.
    EXPECT_EQ(feature.setTypedIntensity(10, 3.f), 0);
    EXPECT_FLOAT_EQ(filter->getIntensity(), 1.f);
    EXPECT_EQ(feature.setTypedIntensity(2, 0.4f), -1);
}

TEST(SkinToneFeature, ASecondFolderReplacesTheRecord) {
    SkinToneFeature feature;
    feature.initWithFile(package("one", 0.8f, "first"));
    ASSERT_TRUE(recordOf(feature));
    VQE::SkinToneFilter* filter = feature.getFilter();
    const std::string second = package("two", 0.4f, "second");
    feature.setSkinToneResource(second);
    EXPECT_EQ(feature.checkResExistOrLoaded(), kReady);  // same filter: no chain rebuild
    EXPECT_EQ(feature.getFilter(), filter);
    ASSERT_TRUE(recordOf(feature));
    EXPECT_EQ(recordOf(feature)->maskPath, second + "/mask.png");
    EXPECT_EQ(filter->getTag(), "second");
    // The intensity was taken from the first folder and stays.
    EXPECT_FLOAT_EQ(filter->getIntensity(), 0.8f);
}

TEST(SkinToneFeature, ABrokenFolderFailsOnceAndKeepsTheFilter) {
    SkinToneFeature feature;
    feature.initWithFile(package("good"));
    VQE::SkinToneFilter* filter = feature.getFilter();
    ASSERT_TRUE(filter);
    PackageSpec spec;
    spec.contentText = "{ broken";
    const std::string broken =
        skintone_test::writePackage(platform::testing::scratchDir("skintone_feature", "broken"), spec);
    feature.setSkinToneResource(broken);
    {
        calv_test::LogCapture log;
        EXPECT_EQ(feature.checkResExistOrLoaded(), kFailed);
        EXPECT_TRUE(log.contains("parse fail"));
    }
    EXPECT_EQ(feature.getSkinToneResource(), "");
    EXPECT_EQ(feature.getFilter(), filter);
    EXPECT_EQ(feature.getFeatureEnable(), 1);
    calv_test::LogCapture quiet;
    EXPECT_EQ(feature.checkResExistOrLoaded(), kReady);
    EXPECT_FALSE(quiet.contains("parse fail"));
}

TEST(SkinToneFeature, AnEmptyFolderDropsTheFilter) {
    SkinToneFeature feature;
    feature.initWithFile(package("drop"));
    ASSERT_TRUE(feature.getFilter());
    feature.setSkinToneResource("");
    EXPECT_EQ(feature.checkResExistOrLoaded(), kReady | kChanged);
    EXPECT_EQ(feature.getFilter(), nullptr);
    EXPECT_EQ(feature.getFeatureEnable(), 0);
}

TEST(SkinToneFeature, ActivatingRechecksTheFolder) {
    SkinToneFeature feature;
    feature.initWithFile(package("active", 0.7f));
    feature.getFilter()->setIntensity(0.1f);
    feature.active(true);
    EXPECT_TRUE(feature.needsUpdate());
    EXPECT_EQ(feature.checkResExistOrLoaded(), kReady);
    EXPECT_FLOAT_EQ(feature.getFilter()->getIntensity(), 0.7f);  // re-applied
}

}  // namespace
