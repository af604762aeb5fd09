// The animation system: pass order, layers and enabling, the actor and
// material channels behind the by-id operations, and their answers for
// unknown ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_core/core/Material.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "second_engine/AnimationModule/Component/AnimComponent.h"
#include "second_engine/AnimationModule/Component/DynamicJoint.h"
#include "second_engine/AnimationModule/Component/IKComponents.h"
#include "second_engine/AnimationModule/Component/MaterialAnimation.h"
#include "second_engine/Entity.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Scene.h"

using namespace QuorEngine;

namespace {

using Log = std::vector<std::string>;

// Same class names as the engine's classes (no names of their own), so the
// system lists them; they only record.
struct RecordingJoint : DynamicJoint {
    Log* log = nullptr;
    void onStarted(const FrameContext&) override { log->push_back("joint start"); }
    void onPreUpdate(const FrameContext&) override { log->push_back("joint pre"); }
    void onUpdate(const FrameContext&) override { log->push_back("joint update"); }
};

struct RecordingIK : FABRIK {
    Log* log = nullptr;
    void onStarted(const FrameContext&) override { log->push_back("ik start"); }
    void onPreUpdate(const FrameContext&) override { log->push_back("ik pre"); }
    void onUpdate(const FrameContext&) override { log->push_back("ik update"); }
};

struct RecordingChannel : AnimationChannel {
    Log* log = nullptr;
    void init() override {}
    void update(double) override { log->push_back("anim update"); }
};

class DerivedAnim : public AnimComponent {
    QUOR_CLASS_NAMES("DerivedAnim", "AnimComponent")
};

struct SystemScene {
    VRC::SharePtr<Scene> scene{Scene::create({"AnimationSystem"}, 0)};
    AnimationSystem* system = scene->getSystem<AnimationSystem>();
    std::vector<VRC::SharePtr<Component>> manual;

    // Attaches a component made outside the registry and reports it.
    template <class T>
    T* attach(Entity* entity, T* component) {
        manual.emplace_back(component);
        component->onAttachToEntity(entity);
        system->onNotifyComponentAdded(component);
        return component;
    }
    ~SystemScene() {
        for (auto& component : manual) {
            system->onNotifyComponentRemoved(component.get());
            component->onDetachToEntity(component->getEntity());
        }
    }
};

// An actor whose child "arm" moves along x from 0 to 10 over 1 s.
AnimComponent* makeActor(Scene* scene, const char* name, uint32_t layer = 0) {
    Entity* root = scene->createEntity(name);
    root->m_layer = layer;
    Entity* arm = scene->createEntity(std::string(name) + "_arm");
    root->getTransform().addTransform(&arm->getTransform());
    auto* component = root->addComponent<AnimComponent>();
    FSkeleton* skeleton = component->getSkeletonMaster();
    skeleton->getBone(1)->m_animated = true;
    auto* channel = component->getAnimationChannel<ActorAnimationChannel>();
    for (const auto& spec : {std::make_pair("move", 10.0f), std::make_pair("idle", -10.0f)}) {
        auto* animation = new FAnimation(spec.first);
        animation->m_boneCount = 2;
        animation->m_fps = 10;
        animation->m_frameCount = 10;
        animation->getAnimationKeyFrameByTime(0)->setKeyFramePosition(1, VRC::Vec3(0, 0, 0));
        animation->getAnimationKeyFrameByTime(10)->setKeyFramePosition(1, VRC::Vec3(spec.second, 0, 0));
        animation->generateKeyFrames(skeleton);
        channel->getAnimationSystem()->addAnimation(animation);
        channel->addAnimationName(spec.first);
        channel->addAnimationName(spec.first);
    }
    return component;
}

TEST(AnimationSystem, ClassesAreRegisteredByName) {
    for (const char* name : {"AnimComponent", "AnimationSystem", "ActionEventContainer", "ActionSystem", "DynamicJoint",
                             "DynamicJointCollider", "FABRIK", "RotationLimitAngle", "RotationLimitHinge"}) {
        SCOPED_TRACE(name);
        QuorClass* object = QuorRegistry::create(VRC::Name(name));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getClassType(), VRC::Name(name));
        QuorRegistry::destroy(object);
    }
    EXPECT_EQ(QuorRegistry::create(VRC::Name("IK")), nullptr) << "abstract";
    EXPECT_EQ(QuorRegistry::create(VRC::Name("RotationLimit")), nullptr) << "abstract";
}

TEST(AnimationSystem, PassesRunInOrder) {
    SystemScene s;
    ASSERT_NE(s.system, nullptr);
    Log log;
    Entity* entity = s.scene->createEntity("e");
    auto* ik = s.attach(entity, new RecordingIK());
    ik->log = &log;
    auto* joint = s.attach(entity, new RecordingJoint());
    joint->log = &log;
    auto* anim = entity->addComponent<AnimComponent>();
    auto* channel = new RecordingChannel();
    channel->log = &log;
    anim->m_channels[2].reset(channel);
    s.scene->onUpdate(0.016);
    s.scene->onUpdate(0.016);
    EXPECT_EQ(log, (Log{"joint start", "joint pre", "ik start", "ik pre", "anim update", "joint update", "ik update",
                        "joint pre", "ik pre", "anim update", "joint update", "ik update"}));
    EXPECT_TRUE(anim->m_started);
    EXPECT_EQ(s.system->jointCount(), 1u);
    EXPECT_EQ(s.system->ikCount(), 1u);
}

TEST(AnimationSystem, LayersEnablingAndExactClasses) {
    SystemScene s;
    s.scene->addLayer(2);
    AnimComponent* onTwo = makeActor(s.scene.get(), "two", 2);
    AnimComponent* hidden = makeActor(s.scene.get(), "hidden");
    Entity* parent = s.scene->createEntity("parent");
    parent->getTransform().addTransform(&hidden->getEntity()->getTransform());
    parent->setVisible(false);
    AnimComponent* disabled = makeActor(s.scene.get(), "disabled");
    disabled->setEnable(false);
    for (AnimComponent* c : {onTwo, hidden, disabled})
        c->getAnimationChannel<ActorAnimationChannel>()->playAnimation("move", true, 0, -1, nullptr);
    const auto timeOf = [](AnimComponent* c) {
        return c->getAnimationChannel<ActorAnimationChannel>()->getAnimationSystem()->getAnimationState("move")->getTimePosition();
    };
    const float start = timeOf(onTwo);
    s.system->onUpdate(1, 0.1);
    EXPECT_FLOAT_EQ(timeOf(onTwo), start);
    s.system->onUpdate(2, 0.1);
    EXPECT_NEAR(timeOf(onTwo), start + 0.1f, 1e-5f);
    s.system->onUpdate(0, 0.1);
    EXPECT_FALSE(hidden->m_started);
    EXPECT_FALSE(disabled->m_started);
    EXPECT_FLOAT_EQ(timeOf(hidden), start);
    EXPECT_FLOAT_EQ(timeOf(disabled), start);

    const size_t listed = s.system->animComponentCount();
    DerivedAnim derived;
    derived.Ref();  // on the stack: never released to zero
    s.system->onNotifyComponentAdded(&derived);
    EXPECT_EQ(s.system->animComponentCount(), listed);
    s.scene->removeEntity(onTwo->getEntity());
    EXPECT_EQ(s.system->animComponentCount(), listed - 1);
}

TEST(AnimationSystem, ActorOperationsById) {
    SystemScene s;
    AnimComponent* actor = makeActor(s.scene.get(), "actor");
    const unsigned long id = actor->getEntity()->m_guid;
    Entity* arm = s.scene->findEntityBy(VRC::Name("actor_arm"));
    auto* channel = actor->getAnimationChannel<ActorAnimationChannel>();
    EXPECT_EQ(channel->getAnimationNames(), (std::vector<std::string>{"move", "idle"}));

    std::string state;
    EXPECT_NEAR(s.system->playActorAnimation(id, "move", true, 0, -1, &state), 1000.0f, 1e-3f);
    EXPECT_EQ(state, "move");
    EXPECT_TRUE(s.system->isActorAnimationPlaying(id, "move"));
    s.scene->onUpdate(0.5);
    EXPECT_NEAR(arm->getTransform().getPosition().x, 5.0f, 1e-3f);

    // Paused: no time passes, and resuming continues from there.
    s.system->pauseActorAnimation(id);
    s.scene->onUpdate(0.3);
    EXPECT_NEAR(arm->getTransform().getPosition().x, 5.0f, 1e-3f);
    s.system->resumeActorAnimation(id);
    s.scene->onUpdate(0.1);
    EXPECT_NEAR(arm->getTransform().getPosition().x, 6.0f, 1e-3f);

    // Stop without an idle name does nothing; with one it fades to idle, looping.
    s.system->stopActorAnimation(id);
    EXPECT_EQ(channel->getAnimationSystem()->getBlender()->getTargetState(), nullptr);
    s.system->setIdleActorAnimation(id, "idle");
    s.system->stopActorAnimation(id);
    FAnimationSystem* animations = channel->getAnimationSystem();
    EXPECT_EQ(animations->getBlender()->getTargetState(), animations->getAnimationState("idle"));
    EXPECT_TRUE(animations->getAnimationState("idle")->isLoop());
    s.scene->onUpdate(0.1);  // 100 of 200 ms: half way between move (7) and idle (-1)
    EXPECT_NEAR(arm->getTransform().getPosition().x, 3.0f, 1e-2f);
    s.scene->onUpdate(0.15);
    EXPECT_EQ(animations->getBlender()->getCurrentState(), animations->getAnimationState("idle"));
    EXPECT_FALSE(s.system->isActorAnimationPlaying(id, "move"));

    int fired = 0;
    // Idle is at 250 ms; the next frame's window is [550, 850].
    s.system->addActorAnimationEventFunction(id, "idle", 600.0f, [&](void*) { ++fired; }, nullptr);
    s.scene->onUpdate(0.3);
    EXPECT_EQ(fired, 1);
    s.system->delActorAnimationEventFunction(id, "idle", 600.0f);
    EXPECT_TRUE(animations->getEvents().empty());
    EXPECT_EQ(s.system->getActorAnimationFrameIndexCount(id, "idle"), 10u);
    EXPECT_TRUE(s.system->updateActorAnimationTo(id, 1));
    EXPECT_NE(s.system->getActorSkeletonPosePtr(id), nullptr);
    EXPECT_NEAR(s.system->getActionAnimationDuration(id, "idle"), 1000.0f, 1e-3f);
    s.system->resetActorAnimation(id, "", ABM_CROSS_FADE);
    EXPECT_NEAR(animations->getAnimationState("idle")->getTimePosition(), 1e-7f, 1e-6f);
}

TEST(AnimationSystem, UnknownIdsGiveTheTableAnswers) {
    SystemScene s;
    Entity* plain = s.scene->createEntity("plain");
    for (unsigned long id : {12345678ul, static_cast<unsigned long>(plain->m_guid)}) {
        std::string state = "untouched";
        EXPECT_EQ(s.system->playActorAnimation(id, "move", true, 0, -1, &state), -1.0f);
        EXPECT_EQ(state, "untouched");
        EXPECT_EQ(s.system->getActionAnimationDuration(id, "move"), -1.0f);
        EXPECT_FALSE(s.system->isActorAnimationPlaying(id, "move"));
        EXPECT_FALSE(s.system->updateActorAnimationTo(id, 3));
        EXPECT_EQ(s.system->getActorAnimationFrameIndexCount(id, "move"), 0u);
        EXPECT_EQ(s.system->getActorSkeletonPosePtr(id), nullptr);
        EXPECT_EQ(s.system->playMaterialAnimation(id, "m", true), -1.0f);
        EXPECT_FALSE(s.system->isMaterialAnimationPlaying(id, "m"));
        s.system->setIdleActorAnimation(id, "idle");
        s.system->pauseActorAnimation(id);
        s.system->resumeActorAnimation(id);
        s.system->stopActorAnimation(id);
        s.system->resetActorAnimation(id, "move", ABM_SWITCH);
        s.system->addActorAnimationEventFunction(id, "move", 0.0f, [](void*) {}, nullptr);
        s.system->delActorAnimationEventFunction(id, "move", 0.0f);
        s.system->addMaterialAnimationMaterial(id, "m", nullptr);
        s.system->pauseMaterialAnimation(id, "m");
        s.system->resumeMaterialAnimation(id, "m");
        s.system->stopMaterialAnimation(id, "m");
        s.system->pauseAllMaterialAnimation(id);
        s.system->resumeAllMaterialAnimation(id);
        s.system->stopAllMaterialAnimation(id);
    }
}

TEST(AnimationSystem, MaterialChannelById) {
    SystemScene s;
    Entity* entity = s.scene->createEntity("m");
    auto* materialComponent = entity->addComponent<MaterialComponent>();
    VRC::SharePtr<VRC::Material> material(new VRC::Material());
    auto* technique = new VRC::Technique();
    auto* pass = new VRC::RenderState("pass");
    pass->addUniform(VRC::ShaderUniform::create("alpha", 0.0f));
    technique->addRenderState(pass);
    material->addTechnique(technique);
    materialComponent->setMaterial(material.get());
    auto* component = entity->addComponent<AnimComponent>();
    auto* channel = component->getAnimationChannel<MaterialAnimationChannel>();
    for (const char* name : {"a", "b"}) {
        MAnimation* animation = channel->createMaterialAnimation(name, 2.0f);
        auto* controller = new MaterialController(nullptr, MaterialController::CLT_LINEAR,
                                                  MaterialController::CWT_LOOP, 1.0f, name);
        MaterialController::ParamInfo info;
        info.uniformName = "alpha";
        info.dataType = VRC::DT_FLOAT;
        info.setBaseValue({1.0f});
        controller->addControllerInfo(info);
        animation->addController(0.0f, controller);
    }
    s.scene->onUpdate(0.0);  // onStarted hands the entity's material to every animation
    EXPECT_EQ(channel->getMaterialAnimation("a")->getSchedule()[0].controller->getOwners().size(), 1u);

    const unsigned long id = entity->m_guid;
    EXPECT_FLOAT_EQ(s.system->playMaterialAnimation(id, "a", true), 2.0f);
    EXPECT_NEAR(channel->getMaterialAnimation("a")->getElapsed(), 0.01f, 1e-6f);
    EXPECT_FLOAT_EQ(s.system->playMaterialAnimation(id, "b", true), 2.0f);
    EXPECT_NEAR(channel->getMaterialAnimation("a")->getElapsed(), 0.02f, 1e-6f);  // advanced again
    EXPECT_NEAR(channel->getMaterialAnimation("b")->getElapsed(), 0.01f, 1e-6f);

    s.system->pauseMaterialAnimation(id, "a");
    EXPECT_FALSE(s.system->isMaterialAnimationPlaying(id, "a"));
    s.scene->onUpdate(0.5);
    EXPECT_NEAR(channel->getMaterialAnimation("a")->getElapsed(), 0.02f, 1e-6f);
    EXPECT_NEAR(channel->getMaterialAnimation("b")->getElapsed(), 0.51f, 1e-5f);
    s.system->resumeMaterialAnimation(id, "a");
    s.scene->onUpdate(0.5);
    EXPECT_NEAR(channel->getMaterialAnimation("a")->getElapsed(), 0.52f, 1e-5f);
    // b wrote last (map order), its 1 s loop wrapped to 0.01 s.
    EXPECT_NEAR(material->getFloat("alpha"), 0.01f, 1e-4f);

    s.system->stopAllMaterialAnimation(id);
    EXPECT_FALSE(s.system->isMaterialAnimationPlaying(id, "b"));
    EXPECT_FLOAT_EQ(channel->getMaterialAnimation("b")->getElapsed(), 0.0f);
    EXPECT_EQ(channel->play("missing", true), -1.0f);
}

}  // namespace
