// The "Mix" feature as the registration list and a package make it: the
// layout filter is the feature's render protocol, and a package background
// becomes a feature of its own that the layout draws first.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effect/Features/Mix/MixFeature.h"
#include "effect/Features/Mix/MixFilterColRow.h"
#include "effect/Features/Mix/MixParser.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"

namespace {

const std::string kMix = std::string(CALV_SOURCE_DIR) + "/effect/Features/Mix/";

TEST(MixFeature, ExamplePackageLoadsItsGrid) {
    VQE::FeatureRegisterConfig::registerMultiview();
    std::unique_ptr<VQE::VQEBaseFeature> feature(VQE::VQEFeatureFactory::createFeature("Mix"));
    ASSERT_TRUE(feature);
    EXPECT_EQ(feature->initWithConfig(nullptr), -1);
    ASSERT_EQ(feature->initWithFile(kMix + "resources/grid_quad/mix"), 0);
    auto* grid = dynamic_cast<VQE::MixFilterColRow*>(feature->getRenderProtocol());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->getTag(), "Mix_grid_quad");
    auto* record = dynamic_cast<VQE::vqe_mix_colrow_st*>(grid->getParam());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->columns, 2);
    EXPECT_EQ(record->samplerMap.size(), 4u);
    EXPECT_FALSE(dynamic_cast<VQE::MixFeature*>(feature.get())->getBackgroundFeature());
}

TEST(MixFeature, BackgroundFeatureIsBuiltAndHandedToTheLayout) {
    VQE::FeatureRegisterConfig::registerMultiview();
    protocol_test::FakeEffect effect;
    std::unique_ptr<VQE::VQEBaseFeature> feature(VQE::VQEFeatureFactory::createFeature("Mix"));
    ASSERT_TRUE(feature);
    feature->setEffectInterface(&effect);
    ASSERT_EQ(feature->initWithFile(kMix + "tests/data/with_background"), 0);
    auto* mix = dynamic_cast<VQE::MixFeature*>(feature.get());
    ASSERT_TRUE(mix->getBackgroundFeature());
    VQE::VQEProtocol* background = mix->getBackgroundFeature()->getRenderProtocol();
    ASSERT_TRUE(background);
    EXPECT_EQ(background->getTag(), "Mix_back");
    auto* front = dynamic_cast<VQE::MixInterface*>(feature->getRenderProtocol());
    ASSERT_TRUE(front);
    EXPECT_EQ(front->getBackGroundFilter(), background);
}

TEST(MixFeature, UnknownLayoutFailsTheFeature) {
    VQE::FeatureRegisterConfig::registerMultiview();
    std::unique_ptr<VQE::VQEBaseFeature> feature(VQE::VQEFeatureFactory::createFeature("Mix"));
    EXPECT_EQ(feature->initWithFile(kMix + "tests/data/no_such_package"), -1);
    EXPECT_FALSE(feature->getRenderProtocol());
}

}  // namespace
