// Key-framed 2D animations: easing, the clock (scene and states), loading,
// the overlay's matrix and its removal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curve_engine/src/animation/AnimComponents2D.h"
#include "curve_engine/src/animation/AnimSystem.h"
#include "curve_engine/src/animation/AnimTransform2D.h"
#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "render_core/core/Vec3.h"

using namespace CurveEngine;

namespace {

class AnimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene = Scene2D::create({"AnimSystem"});
        m_entity = m_scene->createEntity("animated");
    }
    template <class T>
    T* anim(const std::vector<float>& keys) {
        T* a = m_entity->addComponent<T>();
        a->load(keys.data(), static_cast<int>(keys.size()));
        return a;
    }
    AnimTransform2D* overlay() const { return m_entity->getTransform()->getAnimTransform(); }

    VRC::SharePtr<Scene2D> m_scene;
    Entity2D* m_entity = nullptr;
};

}  // namespace

TEST(AnimKeyFrame, EasingsFromTheTable) {
    struct Row {
        int type;
        float d, e;
    } rows[] = {{AnimKeyFrame::LINEAR, 0.5f, 0.5f},
                {AnimKeyFrame::QUAD_IN, 0.5f, 0.25f},
                {AnimKeyFrame::QUAD_OUT, 0.5f, 0.75f},
                {AnimKeyFrame::QUAD_IN_OUT, 0.25f, 0.125f},
                {AnimKeyFrame::QUAD_IN_OUT, 0.75f, 0.875f},
                {AnimKeyFrame::BOUNCE_OUT, 0.5f, 7.5625f * (0.5f - 0.54545456f) * (0.5f - 0.54545456f) + 0.75f},
                {AnimKeyFrame::BOUNCE_OUT, 1.0f, 1.0f},
                {AnimKeyFrame::SINGLE_BOUNCE_OUT, 0.5f, 0.5625f},
                {99, 0.3f, 0.3f}};
    for (const Row& r : rows) {
        AnimKeyFrame key;
        key.accType = r.type;
        EXPECT_NEAR(key.ease(r.d), r.e, 1e-4f) << "type " << r.type;
    }
    AnimKeyFrame user;
    user.accType = AnimKeyFrame::USER_FUNC;
    user.userFunc = [](float d) { return d * 3; };
    EXPECT_FLOAT_EQ(user.ease(0.5f), 1.5f);
}

TEST_F(AnimFixture, InterpolatesWithTheEarlierKeysEasing) {
    struct Row {
        int type;
        float expected;
    } rows[] = {{AnimKeyFrame::QUAD_IN, 2.5f}, {AnimKeyFrame::QUAD_OUT, 7.5f}, {AnimKeyFrame::BOUNCE_OUT, 7.65625f * 1.0f}};
    for (const Row& r : rows) {
        SetUp();
        auto* rot = anim<Rotate2DAnimComponent>({0, 0, 1, 10});
        rot->setKeyFrameAccType(0, static_cast<AnimKeyFrame::ACCELERATE_TYPE>(r.type));
        rot->setKeyFrameAccType(5, AnimKeyFrame::QUAD_IN);  // ignored
        rot->start();
        rot->onUpdate(1.0f);
        rot->onUpdate(1.5f);
        ASSERT_EQ(rot->getCurrentValues().size(), 1u);
        const float expected = r.type == AnimKeyFrame::BOUNCE_OUT
                                   ? 10.0f * (7.5625f * (0.5f - 0.54545456f) * (0.5f - 0.54545456f) + 0.75f)
                                   : r.expected;
        EXPECT_NEAR(rot->getCurrentValues()[0], expected, 1e-3f);
    }
}

TEST_F(AnimFixture, ClockStatesLoopsAndReplay) {
    // A single key holds, and a non-looping one stops past its time.
    auto* alpha = anim<SpriteAlphaAnimComponent>({0.5f, 0.3f});
    alpha->start();
    alpha->onUpdate(0.0f);
    EXPECT_FLOAT_EQ(overlay()->m_alpha, 0.3f);
    alpha->onUpdate(0.4f);
    EXPECT_EQ(alpha->getState(), AnimBaseComponent::ANIM_PLAYING);
    alpha->onUpdate(2.0f);
    EXPECT_EQ(alpha->getState(), AnimBaseComponent::ANIM_STOPPED);
    EXPECT_FLOAT_EQ(overlay()->m_alpha, 0.3f);
    // Looping over a zero-length range holds a finite value.
    alpha->loop = true;
    alpha->start();
    alpha->onUpdate(5.0f);
    alpha->onUpdate(7.0f);
    ASSERT_EQ(alpha->getCurrentValues().size(), 1u);
    EXPECT_TRUE(std::isfinite(alpha->getCurrentValues()[0]));
    EXPECT_FLOAT_EQ(alpha->getCurrentValues()[0], 0.3f);

    // Looping over [1, 3] with the clock at 0.5 evaluates at 2.5.
    auto* move = anim<Move2DAnimComponent>({1, 0, 0, 3, 20, 40});
    move->loop = true;
    move->start();
    move->onUpdate(10.0f);
    move->onUpdate(10.5f);
    EXPECT_NEAR(move->getCurrentValues()[0], 15.0f, 1e-4f);
    EXPECT_NEAR(move->getCurrentValues()[1], 30.0f, 1e-4f);
}

TEST_F(AnimFixture, StoppedAnimationsReplayInsideTheirRangeAndPauseKeepsTime) {
    auto* scale = anim<Scale2DAnimComponent>({0, 1, 1, 2, 3, 3});
    scale->start();
    scale->onUpdate(1.0f);
    scale->onUpdate(1.5f);
    scale->stop();
    scale->onUpdate(1.6f);
    EXPECT_EQ(scale->getState(), AnimBaseComponent::ANIM_PLAYING);
    scale->onUpdate(5.0f);  // past the end
    EXPECT_EQ(scale->getState(), AnimBaseComponent::ANIM_STOPPED);
    scale->onUpdate(3.0f);  // the scene clock jumps back into the range
    EXPECT_EQ(scale->getState(), AnimBaseComponent::ANIM_PLAYING);

    auto* rot = anim<Rotate2DAnimComponent>({0, 0, 10, 100});
    rot->start();
    rot->onUpdate(0.0f);
    rot->onUpdate(1.0f);
    rot->pause();
    rot->onUpdate(3.0f);
    rot->resume();
    EXPECT_FLOAT_EQ(rot->getTime(), 3.0f);

    // start at scene time 0 after a later one: the first delta is 0.
    rot->start();
    rot->onUpdate(0.0f);
    EXPECT_FLOAT_EQ(rot->getTime(), 0.0f);
}

TEST_F(AnimFixture, LoadCountsEqualTimesAndDetach) {
    const std::vector<float> seven{0, 1, 2, 1, 3, 4, 9};
    auto* move = m_entity->addComponent<Move2DAnimComponent>();
    move->load(seven.data(), 7);
    EXPECT_EQ(move->getKeyFrames().size(), 2u);
    auto* rot = m_entity->addComponent<Rotate2DAnimComponent>();
    const std::vector<float> five{0, 1, 2, 3, 4};
    rot->load(five.data(), 5);
    EXPECT_EQ(rot->getKeyFrames().size(), 2u);
    rot->reload(five.data(), 4);
    EXPECT_EQ(rot->getKeyFrames().size(), 2u);

    // Two keys at one time: the earlier key's values at it, the later's after it.
    auto* scale = m_entity->addComponent<Scale2DAnimComponent>();
    const std::vector<float> keys{0, 1, 1, 1, 2, 2, 1, 5, 5, 2, 6, 6};
    scale->load(keys.data(), static_cast<int>(keys.size()));
    scale->start();
    scale->onUpdate(1.0f);
    scale->onUpdate(2.0f);
    EXPECT_FLOAT_EQ(scale->getCurrentValues()[0], 2.0f);
    scale->onUpdate(2.001f);
    EXPECT_NEAR(scale->getCurrentValues()[0], 5.0f, 0.01f);

    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(m_entity->removeComponent("Rotate2DAnimComponent"));
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(m_entity->getComponent<AnimTransform2D>(), nullptr);
    move->start();
    move->onUpdate(0.5f);  // no overlay: nothing to write, nothing breaks
}

TEST_F(AnimFixture, OverlayMatrixComposesAboutTheRotationCentre) {
    m_entity->getComponent<BoundingBox2D>()->setLocalBox2D(VRC::Box2D(VRC::Vec2(-50, -25), VRC::Vec2(50, 25)));
    Transform2D* t = m_entity->getTransform();
    t->setPosition(VRC::Vec2(100, 50));
    m_entity->addComponent<AnimTransform2D>();
    AnimTransform2D* o = overlay();
    ASSERT_NE(o, nullptr);
    // Neutral overlay: the transform's own matrix.
    const VRC::Mat4 own = t->getLocalMatrix();
    EXPECT_EQ(t->getWorldMatrix(), own);
    o->setPosition(VRC::Vec2(10, 0));
    o->setRotation(90.0f);
    const VRC::Vec3 centre = t->getWorldMatrix() * VRC::Vec3(0, 0, 0);
    EXPECT_NEAR(centre.x, 110.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 50.0f, 1e-3f);
    const VRC::Vec3 right = t->getWorldMatrix() * VRC::Vec3(50, 0, 0);
    EXPECT_NEAR(right.x, 110.0f, 1e-3f);
    EXPECT_NEAR(right.y, 100.0f, 1e-3f);
    t->setScale(VRC::Vec2(0, 1));
    EXPECT_EQ(o->getLocalMatrix(t), VRC::Mat4::IDENTITY);
}

TEST_F(AnimFixture, AnimSystemAndAlphaOfAncestors) {
    auto* alpha = anim<SpriteAlphaAnimComponent>({0, 0.5f});
    alpha->start();
    Entity2D* child = m_scene->createEntity("child");
    m_entity->getTransform()->addChild(child->getTransform());
    auto* childAlpha = child->addComponent<SpriteAlphaAnimComponent>();
    const float keys[] = {0, 0.5f};
    childAlpha->load(keys, 2);
    childAlpha->start();
    auto* renderer = child->addComponent<SpriteRenderer>();
    m_scene->onUpdate(0.1);
    EXPECT_FLOAT_EQ(renderer->getAnimAlpha(), 0.25f);
}
