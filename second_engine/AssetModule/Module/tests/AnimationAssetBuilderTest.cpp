// Material animations from an animation store configuration: one animation
// per configuration with its scheduled controllers, sprite-sheet textures by
// name, and a rebuild that replaces everything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "render_core/core/Material.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/testing/LogCapture.h"
#include "second_engine/AnimationModule/Component/AnimComponent.h"
#include "second_engine/AnimationModule/Component/SkeletalAnimation.h"
#include "second_engine/AssetModule/Module/AExJson.h"
#include "second_engine/AssetModule/Module/AModel.h"
#include "second_engine/AssetModule/Module/tests/AnimationStoreFixture.h"
#include "second_engine/AssetModule/Module/tests/ArchiveTestSupport.h"
#include "second_engine/Entity.h"
#include "second_engine/Scene.h"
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

namespace {

struct Actor {
    VRC::SharePtr<Scene> scene{Scene::create({"AnimationSystem"}, 0)};
    AnimComponent* component = nullptr;
    Actor() {
        Entity* root = scene->createEntity("actor");
        Entity* arm = scene->createEntity("arm");
        root->getTransform().addTransform(&arm->getTransform());
        component = root->addComponent<AnimComponent>();
    }
};

YM::AAnimationElement Clip(const char* name, double fps, std::vector<YM::ANodeAnim> channels) {
    YM::AAnimationElement clip;
    clip.name = name;
    clip.duration = 10.0;
    clip.ticksPerSecond = fps;
    clip.channels = std::move(channels);
    return clip;
}

TEST(AnimationAssetBuilder, BonePathKeysMergeAndQuaternionsReorder) {
    Actor actor;
    YM::ANodeAnim arm;
    arm.nodeName = "arm";
    arm.positionKeys = {{3.0, {1, 0, 0}}, {3.00000001, {2, 0, 0}}, {0.0, {0, 0, 0}}};
    arm.rotationKeys = {{0.0, {0.0f, 0.0f, 0.7071f, 0.7071f}}};
    YM::ANodeAnim ghost;
    ghost.nodeName = "ghost";
    ghost.positionKeys = {{5.0, {9, 9, 9}}};
    YM::AAnimation archive;
    archive.clips = {Clip("walk", 24.0, {arm, ghost}), Clip("none", -3.0, {ghost}),
                     Clip("nan", std::nan(""), {}), Clip("huge", 1e12, {})};
    se_test::NullRenderEngine engine;
    AssetModule module;
    ASSERT_TRUE(module.createBoneAnimation(&engine, &archive, actor.component));

    ActorAnimationChannel* channel = actor.component->getAnimationChannel<ActorAnimationChannel>();
    EXPECT_EQ(channel->getAnimationNames(), (std::vector<std::string>{"walk", "none", "nan", "huge"}));
    auto* walk = dynamic_cast<FAnimation*>(channel->getAnimationSystem()->getAnimation("walk"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getFps(), 24u);
    EXPECT_EQ(walk->getFrameCount(), 10u);
    FSkeleton* skeleton = actor.component->getSkeletonMaster();
    const int bone = skeleton->getBoneIdByName("arm");
    ASSERT_GE(bone, 0);
    EXPECT_TRUE(skeleton->getBone(uint16_t(bone))->m_animated);
    ASSERT_EQ(walk->getKeyFrameCount(), 2u);  // 0 and 3 (3.00000001 shares it)
    AnimationKeyFrame* at3 = walk->getAnimationKeyFrameByIndex(1);
    EXPECT_FLOAT_EQ(at3->m_time, 3.0f);
    EXPECT_FLOAT_EQ(at3->getKeyFramePosition(uint16_t(bone)).x, 2.0f);  // the later key wins
    const VRC::Quat q = walk->getAnimationKeyFrameByIndex(0)->getKeyFrameRotation(uint16_t(bone));
    EXPECT_FLOAT_EQ(q.w, 0.7071f);
    EXPECT_FLOAT_EQ(q.z, 0.7071f);
    EXPECT_FLOAT_EQ(q.x, 0.0f);

    auto* none = dynamic_cast<FAnimation*>(channel->getAnimationSystem()->getAnimation("none"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getKeyFrameCount(), 0u);
    EXPECT_EQ(none->getFps(), 0u);  // negative: never starts
    EXPECT_EQ(channel->getAnimationSystem()->getAnimation("nan")->getFps(), 0u);
    EXPECT_EQ(channel->getAnimationSystem()->getAnimation("huge")->getFps(), UINT32_MAX);
}

TEST(AnimationAssetBuilder, BonePathNeedsEngineAnimationAndSkeleton) {
    YM::AAnimation archive;
    se_test::NullRenderEngine engine;
    AnimComponent detached;  // no entity: no skeleton
    Actor actor;
    calv_test::LogCapture log;
    EXPECT_FALSE(AnimationAssetBuilder(nullptr, &archive, actor.component).convert());
    EXPECT_FALSE(AnimationAssetBuilder(&engine, nullptr, actor.component).convert());
    EXPECT_FALSE(AnimationAssetBuilder(&engine, &archive, &detached).convert());
    EXPECT_FALSE(AnimationAssetBuilder(&engine, &archive, nullptr).convert());
    EXPECT_EQ(log.count("AnimationAssetBuilder::convert asset error!"), 4);
}

}  // namespace

namespace {

// An ex-json animation store, loaded through the asset module, drives a float
// uniform of a pass once the material channel plays it.
TEST(AnimationAssetBuilder, ExJsonStoreDrivesAPassUniform) {
    const std::string path = ymtest::TestPath("fade");
    ASSERT_TRUE(ymtest::SaveFadeStore(path));

    AssetModule module;
    std::unique_ptr<AnimationStoreConfig> store(module.loadAnimationCfg(path.c_str()));
    ASSERT_NE(store, nullptr);
    se_test::NullRenderEngine engine;
    AnimComponent component;
    std::unordered_map<std::string, VRC::Resource*> resources;
    ASSERT_TRUE(module.createMaterialAnimation(&engine, &component, store.get(), resources));

    VRC::SharePtr<VRC::Material> material(new VRC::Material());
    auto* technique = new VRC::Technique();
    auto* pass = new VRC::RenderState("pass");
    pass->addUniform(VRC::ShaderUniform::create("alpha", 0.0f));
    technique->addRenderState(pass);
    material->addTechnique(technique);
    MaterialAnimationChannel* channel = component.getAnimationChannel<MaterialAnimationChannel>();
    channel->addMaterialForAnimation("fade", material.get());
    EXPECT_GT(channel->play("fade", false), 0.0f);
    channel->update(0.99);  // with play's own 0.01 s: half of the 2 s controller
    float alpha = -1.0f;
    std::memcpy(&alpha, pass->getShaderUniform("alpha")->getData(), sizeof alpha);
    EXPECT_NEAR(alpha, 0.5f, 1e-3f);
}

}  // namespace
