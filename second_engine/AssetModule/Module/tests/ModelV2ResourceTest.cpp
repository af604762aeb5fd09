// The model resource: alternative material list, configuration hand-over,
// and assets ended through the asset module when it goes.
#include <gtest/gtest.h>

#include <memory>

#include "render_core/core/Material.h"
#include "second_engine/AssetModule/Config/Animation/AnimationConfig.h"
#include "second_engine/AssetModule/Module/AModel.h"
#include "second_engine/AssetModule/Module/AssetModule.h"
#include "second_engine/AssetModule/Module/ModelV2Resource.h"

using namespace QuorEngine;

namespace {

TEST(ModelV2Resource, AlternativeMaterials) {
    ModelV2Resource resource("model");
    VRC::MaterialStore a("a"), b("b");
    EXPECT_EQ(resource.getAlternativeMaterialAtIndex(0), nullptr);
    resource.addAlternativeMaterial(&a);
    resource.addAlternativeMaterial(&b);
    resource.addAlternativeMaterial(&a);
    EXPECT_EQ(resource.getAlternativeMaterialCount(), 3);
    resource.removeAlternativeMaterial(&a);
    ASSERT_EQ(resource.getAlternativeMaterialCount(), 2);
    EXPECT_EQ(resource.getAlternativeMaterialAtIndex(0), &b);
    EXPECT_EQ(resource.getAlternativeMaterialAtIndex(1), &a);
    EXPECT_EQ(resource.getAlternativeMaterialAtIndex(-1), nullptr);
    EXPECT_EQ(resource.getAlternativeMaterialAtIndex(2), nullptr);
    VRC::MaterialStore other("c");
    resource.removeAlternativeMaterial(&other);
    EXPECT_EQ(resource.getAlternativeMaterialCount(), 2);
    resource.setMaterial(&b);
    EXPECT_EQ(resource.getMaterial(), &b);
}

// A store whose one parameter field counts its destruction.
std::unique_ptr<AnimationStoreConfig> CountedStore(int* destroyed) {
    struct Counted : ParamFieldConfig {
        explicit Counted(int* d) : count(d) {}
        ~Counted() override { ++*count; }
        int* count;
    };
    auto store = std::make_unique<AnimationStoreConfig>();
    auto animation = std::make_unique<AnimationConfig>();
    auto info = std::make_unique<AnimationInfoConfig>();
    info->m_materialController = std::make_unique<MaterialControllerConfig>();
    std::unique_ptr<ParamFieldConfig> field(new Counted(destroyed));
    info->m_materialController->addParamFieldConfig(field);
    animation->addAnimationInfoConfig(info);
    store->addAnimationConfig(animation);
    return store;
}

TEST(ModelV2Resource, ConfigurationIsTakenAndReplaced) {
    int destroyed = 0;
    {
        ModelV2Resource resource("model");
        std::unique_ptr<AnimationStoreConfig> first = CountedStore(&destroyed);
        AnimationStoreConfig* raw = first.get();
        resource.setAnimationStoreConfig(first);
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(resource.getAnimationStoreConfig(), raw);
        std::unique_ptr<AnimationStoreConfig> second = CountedStore(&destroyed);
        resource.setAnimationStoreConfig(second);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(ModelV2Resource, DestructionEndsModelAndAnimation) {
    struct Probe : YM::AModel {
        explicit Probe(int* d) : destroyed(d) {}
        ~Probe() override { ++*destroyed; }
        int* destroyed;
    };
    int destroyed = 0;
    {
        AssetModule module;
        auto* resource = new ModelV2Resource("model");
        resource->Ref();
        resource->setModel(new Probe(&destroyed));
        resource->setAnimation(new YM::AAnimation());
        resource->Unref();
        EXPECT_EQ(destroyed, 1);
        ModelV2Resource empty("empty");  // nothing to unload
    }
    // Without a module the assets are still destroyed, not leaked.
    {
        ModelV2Resource resource("model");
        resource.setModel(new Probe(&destroyed));
    }
    EXPECT_EQ(destroyed, 2);
}

}  // namespace
