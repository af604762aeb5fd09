// The makeup feature: the built-in intensities and the enabled state, the
// reload of a built-in folder on the resource check, the forwards to the
// makeup filter, the scene-engine creator hook, and setters racing the
// resource check (run under ThreadSanitizer by scripts/sanitize thread).

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "effect/Features/FaceMakeupV2/FaceMakeupV2Feature.h"
#include "effect/Features/FaceMakeupV2/filter/FaceMakeupV2Filter.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupPackageSupport.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::FaceMakeupV2Feature;
using VQE::FaceMakeupV2Filter;

constexpr int32_t kReady = 0x100;
constexpr int32_t kChanged = 0x10100;

std::string package(const std::string& name, const std::string& tag = "makeup_test") {
    makeup_test::PackageSpec s;
    s.tag = tag;
    s.parts = {R"({"filterType": "points", "zPosition": 7})", R"({"filterType": "mask", "zPosition": 49999})"};
    return makeup_test::writePackage(platform::testing::scratchDir("makeup_feature", name), s);
}

FaceMakeupV2Filter* filterOf(FaceMakeupV2Feature& f) { return dynamic_cast<FaceMakeupV2Filter*>(f.getRenderProtocol()); }

class FaceMakeupV2FeatureTest : public ::testing::Test {
protected:
    void SetUp() override { VQE::FeatureRegisterConfig::registerFeatures(); }
};

TEST_F(FaceMakeupV2FeatureTest, FactoriesMakeBothForms) {
    std::unique_ptr<VQE::VQEBaseFeature> plain(VQE::VQEFeatureFactory::createFeature("FaceMakeupV2"));
    std::unique_ptr<VQE::VQEBaseFeature> engine(VQE::VQEFeatureFactory::createFeature("LustrinFaceMakeupV2"));
    auto* a = dynamic_cast<FaceMakeupV2Feature*>(plain.get());
    auto* b = dynamic_cast<FaceMakeupV2Feature*>(engine.get());
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->getUseLustrin());
    EXPECT_TRUE(b->getUseLustrin());
    EXPECT_EQ(a->getType(), "FaceMakeupV2");
    EXPECT_STREQ(a->getClassName(), "FaceMakeupV2Feature");
    EXPECT_EQ(a->initWithConfig(nullptr), -1);
}

TEST_F(FaceMakeupV2FeatureTest, BuiltInIntensitiesSwitchTheMakeupOnceEach) {
    FaceMakeupV2Feature f;
    const std::string folder = package("builtin_switch");
    EXPECT_EQ(f.setMakeupResource(folder), 0);
    EXPECT_EQ(f.checkResExistOrLoaded(), kChanged);
    ASSERT_TRUE(filterOf(f));
    EXPECT_EQ(f.getFeatureEnable(), 1);
    EXPECT_EQ(f.checkResExistOrLoaded(), kReady);

    for (const char* key : {"MaskIntensity49999", "LipKeypointIntensity50000", "removeNasolabialFoldsIntensity50001",
                            "removePouchIntensity50001", "eyeDetailIntensity50001"})
        EXPECT_EQ(f.setIntensity(key, 0.f), 0) << key;
    EXPECT_EQ(f.getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED, 0u);
    EXPECT_EQ(f.checkResExistOrLoaded(), kReady) << "never on, so nothing flipped";

    EXPECT_EQ(f.setIntensity("MaskIntensity49999", 0.3f), 0);
    EXPECT_NE(f.getFeatureStatus() & VQE::VQE_FEATURE_STATUS_ENABLED, 0u);
    EXPECT_EQ(f.getFeatureEnable(), 1);
    EXPECT_EQ(f.checkResExistOrLoaded(), kChanged);
    EXPECT_EQ(f.checkResExistOrLoaded(), kReady);

    EXPECT_EQ(f.setIntensity("MaskIntensity49999", 0.f), 0);
    EXPECT_EQ(f.getFeatureEnable(), 0);
    EXPECT_FALSE(filterOf(f)->isEnable());
    EXPECT_EQ(f.checkResExistOrLoaded(), kChanged);
    EXPECT_EQ(f.checkResExistOrLoaded(), kReady);
}

TEST_F(FaceMakeupV2FeatureTest, BuiltInValuesAreKeptAsGivenAndPassedClamped) {
    FaceMakeupV2Feature f;
    // Before a package the value is kept, but nothing takes it.
    EXPECT_EQ(f.setIntensity("MaskIntensity49999", 1.7f), -1);
    float v = 0.f;
    ASSERT_EQ(f.getIntensity("MaskIntensity49999", v), 0);
    EXPECT_FLOAT_EQ(v, 1.7f);
    EXPECT_EQ(f.getIntensity("LipsV2Intensity3", v), -1) << "not built in, no filter";

    ASSERT_EQ(f.setMakeupResource(package("builtin_clamp")), 0);
    EXPECT_EQ(f.checkResExistOrLoaded(), kChanged);
    FaceMakeupV2Filter* filter = filterOf(f);
    ASSERT_TRUE(filter);
    // The reload replayed the value, clamped.
    ASSERT_EQ(filter->getIntensity("MaskIntensity49999", v), 0);
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(filter->getIntensity("LipKeypointIntensity50000", v), -1) << "never set, never replayed";

    EXPECT_EQ(f.setIntensity("LipKeypointIntensity50000", -2.f), 0);
    ASSERT_EQ(filter->getIntensity("LipKeypointIntensity50000", v), 0);
    EXPECT_FLOAT_EQ(v, 0.f);
    // A key that is not built in is passed on, not stored.
    EXPECT_EQ(f.setIntensity("MaskIntensity7", 0.4f), 0);
    EXPECT_FALSE(f.builtInIntensity("MaskIntensity7", v));
    ASSERT_EQ(f.getIntensity("MaskIntensity7", v), 0);
    EXPECT_FLOAT_EQ(v, 0.4f);
    ASSERT_EQ(f.getIntensity("MaskIntensity49999", v), 0);
    EXPECT_FLOAT_EQ(v, 1.7f);
}

TEST_F(FaceMakeupV2FeatureTest, TheSameFolderDoesNotReload) {
    FaceMakeupV2Feature f;
    const std::string folder = package("builtin_same");
    ASSERT_EQ(f.setMakeupResource(folder), 0);
    EXPECT_EQ(f.checkResExistOrLoaded(), kChanged);
    VQE::VQEProtocol* first = f.getRenderProtocol();
    EXPECT_EQ(f.setMakeupResource(folder), 0);
    EXPECT_EQ(f.checkResExistOrLoaded(), kReady);
    EXPECT_EQ(f.getRenderProtocol(), first);
    EXPECT_EQ(f.getMakeupResource(), folder);

    const std::string other = package("builtin_other", "other_tag");
    ASSERT_EQ(f.setMakeupResource(other), 0);
    EXPECT_EQ(f.checkResExistOrLoaded(), kChanged);
    ASSERT_TRUE(f.getRenderProtocol());
    EXPECT_EQ(f.getRenderProtocol()->getTag(), "other_tag");
}

TEST_F(FaceMakeupV2FeatureTest, AFolderThatCannotLoadLeavesNoProtocol) {
    FaceMakeupV2Feature f;
    calv_test::LogCapture log;
    ASSERT_EQ(f.setMakeupResource(platform::testing::scratchDir("makeup_feature", "empty_folder") + "/"), 0);
    EXPECT_EQ(f.checkResExistOrLoaded(), kChanged);
    EXPECT_EQ(f.getRenderProtocol(), nullptr);
    EXPECT_EQ(f.getFeatureEnable(), 0);
    EXPECT_TRUE(log.contains("parse Config file"));
    // The operations answer "nothing there".
    EXPECT_FALSE(f.play("points7"));
    EXPECT_FLOAT_EQ(f.getUniform("points7", "ptSize"), 0.f);
    EXPECT_EQ(f.getLTGScene(), nullptr);
    EXPECT_EQ(f.setIntensity(0.5f), -1);
}

TEST_F(FaceMakeupV2FeatureTest, PackageFeatureForwardsToItsFilter) {
    FaceMakeupV2Feature f;
    const std::string folder = package("package_feature");
    ASSERT_EQ(f.initWithFile(folder), 0);
    FaceMakeupV2Filter* filter = filterOf(f);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->getFeature(), &f);
    EXPECT_EQ(f.checkResExistOrLoaded(), kReady);
    // Not built in: named intensities are active intensities.
    EXPECT_EQ(f.setIntensity("points+7", 3.f), 0);
    float v = 0.f;
    ASSERT_EQ(filter->getActiveIntensity("points+7", v), 0);
    EXPECT_FLOAT_EQ(v, 1.f);
    ASSERT_EQ(f.getIntensity("points+7", v), 0);
    EXPECT_EQ(f.setOpacity("points+7", {}), 0);
    EXPECT_EQ(f.setOpacity("points+7", {0.5f}), 0);
    EXPECT_EQ(f.setIntensity(0.25f), 0);
    // Version 2.0 packages name parts by type and zPosition.
    EXPECT_TRUE(f.play("points7"));
    EXPECT_FALSE(f.play("points"));
    EXPECT_TRUE(f.hide("points7"));
    EXPECT_TRUE(f.setUniform("points7", "ptSize", 5.f));
    EXPECT_FLOAT_EQ(f.getUniform("points7", "ptSize"), 5.f);
    EXPECT_TRUE(f.setOptimize(false));
    EXPECT_EQ(f.getLTGScene(), nullptr);
    ASSERT_EQ(f.initWithFile(""), 0);
    EXPECT_EQ(f.getRenderProtocol(), nullptr);
}

TEST_F(FaceMakeupV2FeatureTest, BuiltInMakeupRefusesOpacities) {
    FaceMakeupV2Feature f;
    ASSERT_EQ(f.setMakeupResource(package("builtin_opacity")), 0);
    f.checkResExistOrLoaded();
    EXPECT_EQ(f.setOpacity("mask+49999", {0.5f}), -1);
}

// An effect instance that runs the scene engine.
class EngineEffect : public VQE::EffectInterface {
public:
    VQE::RenderCache* getRenderCache() override { return nullptr; }
    bool getUseLustrin() override { return true; }
};

TEST_F(FaceMakeupV2FeatureTest, SceneEnginePathUsesTheInstalledCreator) {
    EngineEffect effect;
    const std::string folder = package("lustrin");
    const std::string noSlash = folder.substr(0, folder.size() - 1);
    {
        // Nothing installed: the chain filter draws, and the line says so.
        FaceMakeupV2Feature f(true);
        f.setEffectInterface(&effect);
        calv_test::LogCapture log;
        ASSERT_EQ(f.initWithFile(folder), 0);
        EXPECT_TRUE(filterOf(f));
        EXPECT_EQ(log.levelOf("no scene-engine makeup"), VQEBasic::VQELog::callbackLevel(4));
    }
    std::string seenFolder;
    std::string seenTag;
    bool succeed = true;
    FaceMakeupV2Feature::setLustrinCreator([&](const std::string& path, VQE::vqe_protocol_param_st* record,
                                               VQE::VQEBaseFeature*, VQE::EffectInterface*) -> VQE::VQEProtocol* {
        seenFolder = path;
        seenTag = record ? record->tag : "";
        delete record;
        return succeed ? new FaceMakeupV2Filter() : nullptr;
    });
    {
        FaceMakeupV2Feature f(true);
        f.setEffectInterface(&effect);
        calv_test::LogCapture log;
        ASSERT_EQ(f.initWithFile(noSlash), 0);
        EXPECT_EQ(seenFolder, folder);
        EXPECT_EQ(seenTag, "makeup_test");
        EXPECT_TRUE(log.contains("does not end with /"));
        EXPECT_TRUE(f.getRenderProtocol());
        succeed = false;
        EXPECT_EQ(f.initWithFile(folder), -1);
        EXPECT_EQ(f.getRenderProtocol(), nullptr);
        EXPECT_EQ(f.initWithFile(platform::testing::scratchDir("makeup_feature", "lustrin_empty")), -1);
        EXPECT_TRUE(log.contains("LustrinFeature: parse Config file"));
    }
    {
        // The plain feature never takes the engine path.
        FaceMakeupV2Feature f(false);
        f.setEffectInterface(&effect);
        seenFolder.clear();
        ASSERT_EQ(f.initWithFile(folder), 0);
        EXPECT_TRUE(seenFolder.empty());
    }
    FaceMakeupV2Feature::setLustrinCreator(nullptr);
}

// The app's thread sets intensities and folders while the frame thread checks
// (and reloads); run under ThreadSanitizer this shows the tables are guarded.
TEST_F(FaceMakeupV2FeatureTest, SettersRaceTheResourceCheck) {
    FaceMakeupV2Feature f;
    const std::string a = package("race_a"), b = package("race_b", "race_b");
    ASSERT_EQ(f.setMakeupResource(a), 0);
    std::atomic<bool> done{false};
    std::thread frame([&] {
        while (!done) {
            const int32_t r = f.checkResExistOrLoaded();
            EXPECT_NE(r & kReady, 0);
            float v = 0.f;
            f.getIntensity("MaskIntensity49999", v);
        }
    });
    for (int i = 0; i < 300; ++i) {
        f.setIntensity("MaskIntensity49999", (i % 3) * 0.5f);
        f.setIntensity("LipKeypointIntensity50000", 0.25f);
        f.setIntensity("MaskIntensity3", 0.1f);
        if (i % 50 == 0) f.setMakeupResource(i % 100 == 0 ? b : a);
    }
    done = true;
    frame.join();
    f.checkResExistOrLoaded();
    float v = 0.f;
    ASSERT_EQ(f.getIntensity("LipKeypointIntensity50000", v), 0);
    EXPECT_FLOAT_EQ(v, 0.25f);
}

}  // namespace
