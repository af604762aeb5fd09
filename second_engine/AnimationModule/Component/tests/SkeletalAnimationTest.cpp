// Key-frame skeletal animation: key lookup and interpolation, state clocks,
// the blender's switch and cross-fade, key completion, event windows, and
// archive values that must not break the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "second_engine/AnimationModule/Component/SkeletalAnimation.h"
#include "second_engine/Entity.h"
#include "second_engine/Scene.h"

using namespace QuorEngine;

namespace {

constexpr unsigned long kTicksPerMs = kElpasedPrecision / 1000;

// root -> arm -> hand, bones 0, 1, 2; arm and hand animated.
struct Rig {
    VRC::SharePtr<Scene> scene{Scene::create({}, 0)};
    Entity* root = scene->createEntity("root");
    Entity* arm = scene->createEntity("arm");
    Entity* hand = scene->createEntity("hand");
    FSkeleton skeleton{"rig"};
    FAnimationSystem system;

    Rig() {
        root->getTransform().addTransform(&arm->getTransform());
        arm->getTransform().addTransform(&hand->getTransform());
        root->getTransform().setPosition(VRC::Vec3(7, 7, 7));
        hand->getTransform().setPosition(VRC::Vec3(0, 3, 0));
        generateFSkeleton(&skeleton, root, nullptr);
        skeleton.getBone(1)->m_animated = true;
        skeleton.getBone(2)->m_animated = true;
        system.setSkeleton(&skeleton);
    }

    // Keys at the given frames moving the arm along x by the given values.
    FAnimation* addArmAnimation(const std::string& name, uint32_t fps, uint32_t frames,
                                const std::vector<std::pair<float, float>>& keys) {
        auto* animation = new FAnimation(name);
        animation->m_boneCount = 3;
        animation->m_fps = fps;
        animation->m_frameCount = frames;
        for (const auto& key : keys)
            animation->getAnimationKeyFrameByTime(key.first)->setKeyFramePosition(1, VRC::Vec3(key.second, 0, 0));
        animation->generateKeyFrames(&skeleton);
        system.addAnimation(animation);
        return animation;
    }

    float armX() const { return arm->getTransform().getPosition().x; }
};

TEST(SkeletalAnimation, KeyIndexAndPoseTable) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> keys;
        unsigned long ticks;
        unsigned int index;
        float x;
    };
    const Case cases[] = {
        {"keys 0 and 10: 0.5 s is index 0 at weight 0.5", {{0, 0}, {10, 10}}, 5000000, 0, 5.0f},
        {"keys 0 and 10: 1.0 s is key 1", {{0, 0}, {10, 10}}, 10000000, 1, 10.0f},
        {"keys 2 and 6: before frame 2 is the last key", {{2, 2}, {6, 6}}, 1000000, 1, 6.0f},
        {"keys 2 and 6: after frame 6 is the last key", {{2, 2}, {6, 6}}, 8000000, 1, 6.0f},
        {"keys entered out of order are sorted", {{10, 10}, {0, 0}}, 2500000, 0, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        FAnimation* animation = rig.addArmAnimation("a", 10, 10, c.keys);
        AnimationState state(animation, false, 0, static_cast<int>(animation->getKeyFrameCount()));
        state.reset();
        state.update(c.ticks);
        EXPECT_EQ(state.getCurrentKeyFrameIndex(), c.index);
        VRC::Vec3 position(-1, -1, -1), scale;
        VRC::Quat rotation;
        state.calcBonePose(rig.skeleton.getBone(1), 0, position, rotation, scale);
        EXPECT_NEAR(position.x, c.x, 1e-4f);
        EXPECT_NEAR(scale.x, 1.0f, 1e-6f);
    }
}

TEST(SkeletalAnimation, StateClockLoopsOrHolds) {
    Rig rig;
    FAnimation* animation = rig.addArmAnimation("a", 10, 10, {{0, 0}, {10, 10}});
    AnimationState looping(animation, true, 0, 2), once(animation, false, 0, 2);
    looping.reset();
    once.reset();
    looping.update(15000000);
    once.update(15000000);
    EXPECT_NEAR(looping.getTimePosition(), 0.5f, 1e-5f);
    EXPECT_TRUE(looping.isPlaying());
    EXPECT_FLOAT_EQ(once.getTimePosition(), 1.0f);
    EXPECT_FALSE(once.isPlaying());

    // Through the system: a stopped state leaves the transforms as they are.
    EXPECT_NEAR(rig.system.playAnimation("a", false), 1000.0f, 1e-3f);
    rig.system.update(9000000);
    const float held = rig.armX();
    EXPECT_NEAR(held, 9.0f, 1e-3f);
    rig.system.update(5000000);
    rig.system.update(5000000);
    EXPECT_FLOAT_EQ(rig.armX(), held);
    EXPECT_FALSE(rig.system.getAnimationState("a")->isPlaying());
}

TEST(SkeletalAnimation, RootAndUntargetedBonesKeepTheirPose) {
    Rig rig;
    rig.skeleton.getBone(2)->m_animated = false;
    auto* animation = new FAnimation("a");
    animation->m_boneCount = 3;
    animation->m_fps = 10;
    animation->m_frameCount = 10;
    for (float t : {0.0f, 10.0f}) {
        AnimationKeyFrame* key = animation->getAnimationKeyFrameByTime(t);
        key->setKeyFramePosition(0, VRC::Vec3(100, 100, 100));
        key->setKeyFramePosition(1, VRC::Vec3(t, 0, 0));
        key->setKeyFramePosition(2, VRC::Vec3(50, 50, 50));
    }
    animation->generateKeyFrames(&rig.skeleton);
    rig.system.addAnimation(animation);
    rig.system.playAnimation("a", true);
    rig.hand->getTransform().setPosition(VRC::Vec3(0, 4, 0));
    rig.system.update(5000000);
    EXPECT_NEAR(rig.armX(), 5.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rig.root->getTransform().getPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(rig.hand->getTransform().getPosition().y, 4.0f);
}

TEST(SkeletalAnimation, UnsetValuesComeFromThePreviousKeyOrTheEntity) {
    Rig rig;
    rig.arm->getTransform().setScale(VRC::Vec3(2, 2, 2));
    const VRC::Quat turned(0.5f, VRC::Vec3(0, 0, 1));
    auto* animation = new FAnimation("a");
    animation->m_boneCount = 3;
    animation->m_fps = 10;
    animation->m_frameCount = 10;
    AnimationKeyFrame* first = animation->getAnimationKeyFrameByTime(0);
    first->setKeyFramePosition(1, VRC::Vec3(1, 0, 0));
    first->setKeyFrameRotation(1, turned);
    animation->getAnimationKeyFrameByTime(5)->setKeyFramePosition(1, VRC::Vec3(5, 0, 0));
    animation->generateKeyFrames(&rig.skeleton);
    AnimationKeyFrame* second = animation->getAnimationKeyFrameByIndex(1);
    EXPECT_FLOAT_EQ(second->getKeyFramePosition(1).x, 5.0f);
    EXPECT_EQ(second->getKeyFrameRotation(1), turned);
    EXPECT_NEAR(first->getKeyFrameScale(1).x, 2.0f, 1e-5f);
    EXPECT_NEAR(second->getKeyFrameScale(1).y, 2.0f, 1e-5f);
    // The hand had no key at all: its rest position from the entity.
    EXPECT_NEAR(second->getKeyFramePosition(2).y, 3.0f, 1e-5f);
    EXPECT_TRUE(isVec3Valid(second->getKeyFramePosition(0)));
    delete animation;
}

TEST(SkeletalAnimation, PlayRestartsAndCrossFades) {
    Rig rig;
    rig.system.getBlender()->m_mode = ABM_CROSS_FADE;
    rig.addArmAnimation("zero", 10, 10, {{0, 0}, {10, 0}});
    rig.addArmAnimation("ten", 10, 10, {{0, 10}, {10, 10}});
    rig.addArmAnimation("twenty", 10, 10, {{0, 20}, {10, 20}});
    AnimationBlender* blender = rig.system.getBlender();

    rig.system.playAnimation("zero", true);
    rig.system.update(3000000);
    EXPECT_GT(rig.system.getAnimationState("zero")->getTimePosition(), 0.29f);
    rig.system.playAnimation("zero", true);  // the current one: restart, no fade
    EXPECT_FLOAT_EQ(rig.system.getAnimationState("zero")->getTimePosition(), 0.0f);
    EXPECT_EQ(blender->getTargetState(), nullptr);

    rig.system.playAnimation("ten", true);
    EXPECT_EQ(blender->getTargetState(), rig.system.getAnimationState("ten"));
    rig.system.update(50 * kTicksPerMs);
    EXPECT_NEAR(rig.armX(), 10.0f * 50 / 200, 1e-3f);
    rig.system.update(50 * kTicksPerMs);
    EXPECT_NEAR(rig.armX(), 10.0f * 100 / 200, 1e-3f);

    // A third play during the fade: the old target stops, the fade restarts.
    rig.system.playAnimation("twenty", true);
    EXPECT_FALSE(rig.system.getAnimationState("ten")->isPlaying());
    EXPECT_EQ(blender->m_transitionElapsed, 0u);
    rig.system.update(100 * kTicksPerMs);
    EXPECT_NEAR(rig.armX(), 20.0f * 100 / 200, 1e-3f);
    rig.system.update(101 * kTicksPerMs);
    EXPECT_EQ(blender->getCurrentState(), rig.system.getAnimationState("twenty"));
    EXPECT_EQ(blender->getTargetState(), nullptr);
    EXPECT_FALSE(rig.system.getAnimationState("zero")->isPlaying());
    EXPECT_NEAR(rig.armX(), 20.0f, 1e-3f);
}

TEST(SkeletalAnimation, SwitchModeReplacesAtOnce) {
    Rig rig;
    rig.addArmAnimation("zero", 10, 10, {{0, 0}, {10, 0}});
    rig.addArmAnimation("ten", 10, 10, {{0, 10}, {10, 10}});
    rig.system.playAnimation("zero", true);
    rig.system.playAnimation("ten", true);
    EXPECT_EQ(rig.system.getBlender()->getCurrentState(), rig.system.getAnimationState("ten"));
    EXPECT_FALSE(rig.system.getAnimationState("zero")->isPlaying());
    rig.system.update(kTicksPerMs);
    EXPECT_NEAR(rig.armX(), 10.0f, 1e-4f);
}

struct Counter {
    std::vector<std::string> log;
    std::function<void(void*)> note(const std::string& what) {
        return [this, what](void*) { log.push_back(what); };
    }
};

TEST(SkeletalAnimation, EventWindows) {
    Rig rig;
    // 8 frames at 8 fps: one second, and 125 ms steps are exact in float.
    rig.addArmAnimation("a", 8, 8, {{0, 0}, {8, 8}});
    Counter counter;
    rig.system.addAnimationEventFunction("a", 250.0f, counter.note("boundary"), nullptr);
    rig.system.addAnimationEventFunction("other", 250.0f, counter.note("other animation"), nullptr);
    rig.system.playAnimation("a", true);
    rig.system.getAnimationState("a")->reset();  // from exactly 0
    rig.system.update(1250000);  // window [125, 250]
    rig.system.update(1250000);  // window [250, 375]
    rig.system.update(1250000);
    EXPECT_EQ(counter.log, (std::vector<std::string>{"boundary", "boundary"}));

    // Off the boundaries: an event at 0 fires once per loop, when the window wraps.
    Rig loop;
    loop.addArmAnimation("a", 8, 8, {{0, 0}, {8, 8}});
    Counter zero;
    loop.system.addAnimationEventFunction("a", 0.0f, zero.note("zero"), nullptr);
    loop.system.playAnimation("a", true);
    for (int frame = 0; frame < 30; ++frame) loop.system.update(1000000);
    EXPECT_EQ(zero.log.size(), 3u);
}

TEST(SkeletalAnimation, DeletingEventsMatchesTimeExactly) {
    Rig rig;
    Counter counter;
    rig.system.addAnimationEventFunction("a", 100.0f, counter.note("first"), nullptr);
    rig.system.addAnimationEventFunction("a", 100.0f, counter.note("second"), nullptr);
    rig.system.delAnimationEventFunction("a", std::nextafter(100.0f, 200.0f));
    rig.system.delAnimationEventFunction("b", 100.0f);
    EXPECT_EQ(rig.system.getEvents().size(), 2u);
    rig.system.delAnimationEventFunction("a", 100.0f);
    ASSERT_EQ(rig.system.getEvents().size(), 1u);
    rig.system.getEvents()[0].callback(nullptr);
    EXPECT_EQ(counter.log, std::vector<std::string>{"second"});
}

TEST(SkeletalAnimation, CallbacksMayDeleteAndAddEvents) {
    Rig rig;
    rig.addArmAnimation("a", 8, 8, {{0, 0}, {8, 8}});
    std::vector<std::string> log;
    FAnimationSystem& system = rig.system;
    // The first deletes itself and the second (same name and time), and adds a third.
    system.addAnimationEventFunction("a", 250.0f, [&](void*) {
        log.push_back("first");
        system.delAnimationEventFunction("a", 250.0f);
        system.delAnimationEventFunction("a", 250.0f);
        system.addAnimationEventFunction("a", 250.0f, [&](void*) { log.push_back("third"); }, nullptr);
    }, nullptr);
    system.addAnimationEventFunction("a", 250.0f, [&](void*) { log.push_back("second"); }, nullptr);
    system.playAnimation("a", true);
    system.getAnimationState("a")->reset();
    system.update(1250000);
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    system.update(1250000);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
}

TEST(SkeletalAnimation, StoppedStateDeliversNoEvents) {
    Rig rig;
    rig.addArmAnimation("a", 8, 8, {{0, 0}, {8, 8}});
    Counter counter;
    rig.system.addAnimationEventFunction("a", 0.0f, counter.note("zero"), nullptr);
    rig.system.addAnimationEventFunction("a", 50.0f, counter.note("early"), nullptr);
    rig.system.playAnimation("a", false);
    for (int frame = 0; frame < 9; ++frame) rig.system.update(1000000);  // ends during frame 10
    const size_t whilePlaying = counter.log.size();
    rig.system.update(1000000);
    rig.system.update(1000000);
    EXPECT_FALSE(rig.system.getAnimationState("a")->isPlaying());
    const size_t atEnd = counter.log.size();
    for (int frame = 0; frame < 5; ++frame) rig.system.update(1000000);
    EXPECT_EQ(counter.log.size(), atEnd);
    EXPECT_LE(atEnd - whilePlaying, 2u);
}

TEST(SkeletalAnimation, ArchiveValuesDoNotBreakTheClock) {
    Rig rig;
    // No frame rate, or no frames: never starts.
    rig.addArmAnimation("no fps", 0, 10, {{0, 0}, {10, 10}});
    rig.addArmAnimation("no frames", 10, 0, {{0, 0}, {10, 10}});
    EXPECT_EQ(rig.system.playAnimation("no fps", true), -1.0f);
    EXPECT_EQ(rig.system.playAnimation("no frames", true), -1.0f);
    EXPECT_EQ(rig.system.playAnimation("missing", true), -1.0f);
    EXPECT_EQ(rig.system.getBlender()->getCurrentState(), nullptr);
    EXPECT_EQ(rig.system.getAnimationDuration("no fps"), 0.0f);
    EXPECT_EQ(rig.system.getAnimationDuration("missing"), -1.0f);
    rig.system.update(1000000);
    EXPECT_TRUE(std::isfinite(rig.armX()));

    // A state over part of the animation: its index passes the key list and
    // the pose stays untouched there.
    rig.addArmAnimation("a", 10, 10, {{0, 0}, {10, 10}});
    std::string stateName;
    EXPECT_GT(rig.system.playAnimation("a", false, 1, 2, &stateName), 0.0f);
    EXPECT_EQ(stateName, "a_1_2");
    rig.arm->getTransform().setPosition(VRC::Vec3(-3, 0, 0));
    rig.system.update(10000000);
    EXPECT_GE(rig.system.getAnimationState("a_1_2")->getCurrentKeyFrameIndex(), 2u);
    EXPECT_FLOAT_EQ(rig.armX(), -3.0f);
}

TEST(SkeletalAnimation, UpdateFrameToMovesBothWays) {
    Rig rig;
    std::vector<std::pair<float, float>> keys;
    for (int f = 0; f < 10; ++f) keys.emplace_back(static_cast<float>(f), static_cast<float>(f));
    rig.addArmAnimation("a", 10, 10, keys);
    EXPECT_FALSE(rig.system.updateAnimationTo(3));  // no current state
    rig.system.playAnimation("a", true);
    rig.system.update(5000000);
    AnimationState* state = rig.system.getAnimationState("a");
    EXPECT_EQ(state->getCurrentKeyFrameIndex(), 5u);
    EXPECT_TRUE(rig.system.updateAnimationTo(2));
    EXPECT_EQ(state->getCurrentKeyFrameIndex(), 2u);
    EXPECT_NEAR(state->getTimePosition(), 0.2f, 1e-4f);
    EXPECT_TRUE(rig.system.updateAnimationTo(7));
    EXPECT_NEAR(state->getTimePosition(), 0.7f, 1e-4f);
    EXPECT_EQ(rig.system.getFrameIndexCount(""), 10u);
    EXPECT_EQ(rig.system.getFrameIndexCount("a"), 10u);
    EXPECT_EQ(rig.system.getFrameIndexCount("missing"), 0u);
}

TEST(SkeletalAnimation, SkeletonLookupsAndNames) {
    Rig rig;
    EXPECT_EQ(rig.skeleton.getBoneCount(), 3u);
    EXPECT_EQ(rig.skeleton.getRootBone(), rig.skeleton.getBone(static_cast<unsigned short>(0)));
    EXPECT_EQ(rig.skeleton.getBone(2)->m_parentId, 1);
    EXPECT_EQ(rig.skeleton.getBone(static_cast<unsigned short>(0))->m_parentId, -1);
    EXPECT_EQ(rig.skeleton.getBoneIdByName(std::string("hand")), 2);
    EXPECT_EQ(rig.skeleton.getBoneIdByName(std::string("han")), -1);
    EXPECT_EQ(rig.skeleton.getBoneIdByName(rig.arm), 1);
    EXPECT_EQ(rig.system.getBlender()->m_boneMatrices.size(), 3u);
    EXPECT_EQ(generateAnimName("walk", 3, 12), "walk_3_12");
    EXPECT_EQ(generateAnimName(std::string(2000, 'x'), 1, 2).size(), 1023u);

    // Replacing an animation of the same name.
    rig.addArmAnimation("a", 10, 10, {{0, 0}});
    rig.addArmAnimation("a", 20, 10, {{0, 0}});
    EXPECT_EQ(rig.system.getAnimation("a")->getFps(), 20u);

    // A removed bone entity is skipped, never touched.
    rig.addArmAnimation("b", 10, 10, {{0, 0}, {10, 10}});
    rig.system.playAnimation("b", true);
    rig.scene->removeEntity(rig.hand);
    rig.system.update(1000000);
    EXPECT_NEAR(rig.armX(), 1.0f, 1e-3f);
}

TEST(SkeletalAnimation, ObjectSpacePoseAndControllers) {
    Rig rig;
    rig.addArmAnimation("a", 10, 10, {{0, 0}, {10, 10}});
    rig.system.playAnimation("a", true);
    AnimationBlender* blender = rig.system.getBlender();
    SkeletonPose pose;
    pose.resize(3);
    pose.positions = {VRC::Vec3(5, 5, 5), VRC::Vec3(1, 0, 0), VRC::Vec3(0, 2, 0)};
    pose.scales.assign(3, VRC::Vec3(1, 1, 1));
    pose.rotations.assign(3, VRC::Quat());
    blender->calcSkeletonObjectSpacePose(pose);
    EXPECT_FLOAT_EQ(pose.positions[0].x, 0.0f);
    EXPECT_NEAR(pose.positions[2].x, 1.0f, 1e-5f);
    EXPECT_NEAR(pose.positions[2].y, 2.0f, 1e-5f);

    SkeletonController controller(rig.skeleton.getBone(1));
    const VRC::Quat extra(0.3f, VRC::Vec3(0, 1, 0));
    controller.setRotation(extra);
    blender->m_controllers.push_back(&controller);
    blender->calcSkeletonControllers(0, pose);
    EXPECT_NEAR(std::fabs(pose.rotations[1].dot(extra)), 1.0f, 1e-6f);
}

}  // namespace
