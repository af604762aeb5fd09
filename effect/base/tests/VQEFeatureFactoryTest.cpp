#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/tests/FeatureTestSupport.h"
#include "render_core/testing/LogCapture.h"
#include "effect/effect_framework/config/EffectConfig.h"

using namespace feature_test;
using VQE::VQEBaseFeature;
using VQE::VQEFeatureFactory;

namespace {

const std::string kPackage = std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/effect_pkg/";

struct NamedFeature : VQEBaseFeature {
    explicit NamedFeature(int id) : id(id) {}
    void setFeatureName(const std::string& name) override { registeredAs = name; }
    int id;
    std::string registeredAs;
};

}  // namespace

TEST(VQEFeatureFactory, DuplicateNamesKeepTheFirstCreator) {
    VQEFeatureFactory::registerFeature("FactoryDup", [] { return new NamedFeature(1); });
    VQEFeatureFactory::registerFeature("FactoryDup", [] { return new NamedFeature(2); });
    std::unique_ptr<VQEBaseFeature> made(VQEFeatureFactory::createFeature("FactoryDup"));
    auto* named = dynamic_cast<NamedFeature*>(made.get());
    ASSERT_NE(nullptr, named);
    EXPECT_EQ(1, named->id);
    EXPECT_EQ("FactoryDup", named->registeredAs);
}

TEST(VQEFeatureFactory, ReplacementHandsBackThePreviousCreator) {
    auto idOf = [](const char* name) {
        std::unique_ptr<VQEBaseFeature> made(VQEFeatureFactory::createFeature(name));
        auto* named = dynamic_cast<NamedFeature*>(made.get());
        return named ? named->id : 0;
    };
    VQEFeatureFactory::registerFeature("FactorySwap", [] { return new NamedFeature(1); });
    VQEFeatureFactory::Creator real = VQEFeatureFactory::replaceFeature("FactorySwap", [] { return new NamedFeature(2); });
    EXPECT_EQ(2, idOf("FactorySwap"));
    VQEFeatureFactory::replaceFeature("FactorySwap", std::move(real));
    EXPECT_EQ(1, idOf("FactorySwap"));

    // A free name hands back nothing, and putting nothing back frees it again.
    VQEFeatureFactory::Creator none = VQEFeatureFactory::replaceFeature("FactoryFree", [] { return new NamedFeature(3); });
    EXPECT_FALSE(none);
    EXPECT_EQ(3, idOf("FactoryFree"));
    VQEFeatureFactory::replaceFeature("FactoryFree", std::move(none));
    EXPECT_EQ(nullptr, VQEFeatureFactory::createFeature("FactoryFree"));
}

TEST(VQEFeatureFactory, UnknownNamesGiveNone) {
    EXPECT_EQ(nullptr, VQEFeatureFactory::createFeature("NoSuchType"));
    EXPECT_EQ(nullptr, VQEFeatureFactory::createFeature("LustrinFeatureUnknown"));
    FakeEffectManager manager;
    EXPECT_EQ(nullptr, VQEFeatureFactory::buildFeature(&manager, "NoSuchType", kPackage, "a", nullptr));
    EXPECT_EQ(nullptr, VQEFeatureFactory::buildFeature(nullptr, "TestFeature", kPackage, "a", nullptr));
    EXPECT_EQ(nullptr, VQEFeatureFactory::buildFeature(&manager, "", kPackage, "a", nullptr));
}

TEST(VQEFeatureFactory, AvailableNamesInByteOrderThenTheTwoExtras) {
    VQE::FeatureRegisterConfig::registerFeatures();
    VQE::FeatureRegisterConfig::registerFeatures();  // idempotent
    EXPECT_TRUE(VQE::FeatureRegisterConfig::hasRegistered());
    VQEFeatureFactory::registerFeature("0Digits", [] { return new VQEBaseFeature(); });
    VQEFeatureFactory::registerFeature("multi_view_test", [] { return new VQEBaseFeature(); });
    std::vector<std::string> names = VQEFeatureFactory::getAvailableFeaturesName();
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ("VQAnimoji", names.back());
    EXPECT_EQ("VQArscan", names[names.size() - 2]);
    std::vector<std::string> registry(names.begin(), names.end() - 2);
    EXPECT_TRUE(std::is_sorted(registry.begin(), registry.end()));
    EXPECT_NE(registry.end(), std::find(registry.begin(), registry.end(), "BaseFeature"));
    EXPECT_EQ("0Digits", registry.front());  // digits before upper case
    EXPECT_EQ("multi_view_test", registry.back());  // lower case last
    std::unique_ptr<VQEBaseFeature> base(VQEFeatureFactory::createFeature("BaseFeature"));
    ASSERT_NE(nullptr, base);
    EXPECT_EQ("BaseFeature", base->getType());
}

TEST(VQEFeatureFactory, BuildFeatureInitialisesFromTheFolderOrLeavesNoTrace) {
    registerTestTypes();
    calv_test::LogCapture log;
    VQS::VqeEventSystem bus;
    FakeEffectManager manager;
    manager.bus = &bus;

    std::unique_ptr<VQEBaseFeature> feature(
        VQEFeatureFactory::buildFeature(&manager, "TestFeature", kPackage, "a", nullptr));
    ASSERT_NE(nullptr, feature);
    EXPECT_EQ("a", feature->getRelativePath());
    ASSERT_NE(nullptr, feature->getRenderProtocol());
    EXPECT_EQ(feature.get(), feature->getRenderProtocol()->getFeature());
    EXPECT_EQ(&manager, feature->getRenderProtocol()->getEffectInterface());
    EXPECT_EQ(&bus, feature->getEventSystem());
    EXPECT_EQ(1u, manager.table.count(feature.get()));

    EXPECT_EQ(nullptr, VQEFeatureFactory::buildFeature(&manager, "TestFeature", kPackage, "nothing", nullptr));
    EXPECT_TRUE(log.contains("Fail to create feature with file " + kPackage + "nothing/!!!!"));
    EXPECT_EQ(1u, manager.table.size());  // the failed one left the table again
    EXPECT_EQ(nullptr, VQEFeatureFactory::buildFeature(&manager, "TestFeature", kPackage, "../escape", nullptr));
}

TEST(VQEFeatureFactory, ChangeTypeFromTheEffectsBuiltInList) {
    registerTestTypes();
    FakeEffectManager manager;
    auto config = std::make_shared<vqe_effect_st>();
    config->rootPath = kPackage;
    auto item = std::make_unique<VQE::vqe_build_in_item_st>();
    item->type = "TestFeature";
    item->changeType = 2;
    config->buildIns.push_back(std::move(item));
    VQE::VQEEffect effect;
    effect.setConfig(config, &manager);
    std::unique_ptr<VQEBaseFeature> feature(
        VQEFeatureFactory::buildFeature(&manager, "TestFeature", kPackage, "a", &effect));
    ASSERT_NE(nullptr, feature);
    EXPECT_EQ(2, feature->getChangeType());
    feature->setEffect(nullptr);
}
