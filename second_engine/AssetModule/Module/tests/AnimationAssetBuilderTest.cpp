// Material animations from an animation store configuration: one animation
// per configuration with its scheduled controllers, sprite-sheet textures by
// name, and a rebuild that replaces everything.
#include <gtest/gtest.h>

#include <memory>

#include "render_core/testing/LogCapture.h"
#include "second_engine/AnimationModule/Component/AnimComponent.h"
#include "second_engine/AssetModule/Config/Animation/AnimationConfig.h"
#include "second_engine/AssetModule/Module/AnimationAssetBuilder.h"
#include "second_engine/AssetModule/Module/AssetModule.h"
#include "second_engine/tests/EngineTestSupport.h"

using namespace QuorEngine;

namespace {

std::unique_ptr<AnimationStoreConfig> MakeStore() {
    auto store = std::make_unique<AnimationStoreConfig>();
    store->m_name = "fx";
    auto animation = std::make_unique<AnimationConfig>();
    animation->m_name = "glow";
    animation->m_duration = 4.0f;
    for (int begin : {2, 0}) {
        auto info = std::make_unique<AnimationInfoConfig>();
        info->m_beginTime = begin;
        info->m_materialController = std::make_unique<MaterialControllerConfig>();
        auto field = std::make_unique<ParamFieldConfig>();
        field->m_paramName = "u_alpha";
        field->m_dataType = 10;
        field->m_values = {0.0f};
        info->m_materialController->addParamFieldConfig(field);
        info->m_materialController->m_duration = 3;
        animation->addAnimationInfoConfig(info);
    }
    auto uv = std::make_unique<UVParamArrayConfig>();
    uv->m_paramName = "u_tex";
    uv->m_rowNum = 2;
    uv->m_colNum = 2;
    uv->m_frameCount = 4;
    uv->m_textureCount = 2;
    uv->m_textureNames = {"a.png", "b.png"};
    animation->m_infos[0]->m_materialController->m_paramArray = std::move(uv);
    store->addAnimationConfig(animation);
    return store;
}

TEST(AnimationAssetBuilder, MaterialPathBuildsScheduledControllers) {
    se_test::NullRenderEngine engine;
    AnimComponent component;
    auto store = MakeStore();
    std::unordered_map<std::string, VRC::Resource*> resources;
    AssetModule module;
    ASSERT_TRUE(module.createMaterialAnimation(&engine, &component, store.get(), resources));
    MaterialAnimationChannel* channel = component.getAnimationChannel<MaterialAnimationChannel>();
    EXPECT_EQ(channel->m_name, "fx");
    MAnimation* glow = channel->getMaterialAnimation("glow");
    ASSERT_NE(glow, nullptr);
    ASSERT_EQ(glow->getSchedule().size(), 2u);
    EXPECT_EQ(glow->getSchedule()[0].beginTime, 2.0f);
    MaterialController* first = glow->getSchedule()[0].controller;
    EXPECT_EQ(first->m_duration, 3.0f);
    EXPECT_EQ(first->m_paramArray.uniformName, "u_tex");
    ASSERT_EQ(first->m_paramArray.textures.size(), 2u);
    EXPECT_FALSE(first->m_paramArray.textures[0]);  // no resource under that name
    EXPECT_EQ(resources.count("a.png"), 1u);        // the lookup entered it
    const std::string firstName = first->getName();
    EXPECT_EQ(firstName.rfind("MaterialController_", 0), 0u) << firstName;

    // Building again replaces the animation and names the controllers anew.
    ASSERT_TRUE(AnimationAssetBuilder::convert(&engine, &component, store.get(), resources));
    MAnimation* again = channel->getMaterialAnimation("glow");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->getSchedule()[0].controller->getName(), firstName);
    EXPECT_EQ(channel->m_animations.size(), 1u);
}

TEST(AnimationAssetBuilder, MissingInputChangesNothing) {
    se_test::NullRenderEngine engine;
    AnimComponent component;
    auto store = MakeStore();
    std::unordered_map<std::string, VRC::Resource*> resources;
    calv_test::LogCapture log;
    EXPECT_FALSE(AnimationAssetBuilder::convert(nullptr, &component, store.get(), resources));
    EXPECT_FALSE(AnimationAssetBuilder::convert(&engine, nullptr, store.get(), resources));
    EXPECT_FALSE(AnimationAssetBuilder::convert(&engine, &component, nullptr, resources));
    EXPECT_EQ(log.count("AnimationAssetBuilder::convert cfg error!"), 3);
    EXPECT_TRUE(component.getAnimationChannel<MaterialAnimationChannel>()->m_animations.empty());
}

}  // namespace
