// Behaviour components and their system, application information, and the
// look-at constraint.

#include <cmath>

#include "foundation/Math/Rotation.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/AppInfo.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/LookAt.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {
namespace {

void expectSameRotation(const Quaternionf& a, const Quaternionf& b, float tol = 1e-4f) {
    EXPECT_NEAR(std::fabs(Dot(Normalize(a), Normalize(b))), 1.0f, tol)
        << "(" << a.x << "," << a.y << "," << a.z << "," << a.w << ") vs (" << b.x << "," << b.y << "," << b.z
        << "," << b.w << ")";
}

void expectNear(const Vector3f& a, const Vector3f& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class BehaviorTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        makeScene();
        m_scene->setSystemList({"TransformSystem", "BehaviorSystem", "LookAtSystem"});
    }
    LookAt* lookAt(Entity* e, Entity* target) {
        auto* l = static_cast<LookAt*>(e->addComponentBy(Name("LookAt")));
        l->setTarget(target->getTransform());
        return l;
    }
};

TEST_F(BehaviorTest, InvisibleBehaviourIsStartedNotUpdated) {
    Entity* shown = m_scene->createEntityBy("shown");
    Entity* hidden = m_scene->createEntityBy("hidden");
    auto* a = addComp<RecordBehavior>(shown);
    auto* b = addComp<RecordBehavior>(hidden);
    hidden->setVisible(false);
    m_scene->onUpdate(0.5);
    m_scene->onUpdate(0.25);
    EXPECT_EQ(a->started, 1);
    EXPECT_EQ(b->started, 1);
    EXPECT_EQ(a->updates, 2);
    EXPECT_EQ(b->updates, 0);
    EXPECT_DOUBLE_EQ(a->lastFrameTime, 0.25);
    // One attached after the start is updated but never started.
    auto* late = addComp<RecordBehavior>(m_scene->createEntityBy("late"));
    m_scene->onUpdate(0.1);
    EXPECT_EQ(late->started, 0);
    EXPECT_EQ(late->updates, 1);
}

TEST_F(BehaviorTest, AppInfoDefaults) {
    AppInfo* info = AppInfo::instance();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, AppInfo::instance());
    Property* state = AppInfo::getRTTIStatic()->getProperty(Name("clientState"), true);
    Property* male = AppInfo::getRTTIStatic()->getProperty(Name("maleMakeupEnabled"), true);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(male, nullptr);
    EXPECT_EQ(state->get(info).toString(), "preview");
    EXPECT_TRUE(static_cast<bool>(male->get(info)));
}

TEST_F(BehaviorTest, TargetAtOwnPositionLeavesAimUpAndOffset) {
    Entity* e = node("e");
    Entity* target = node("target");
    LookAt* l = lookAt(e, target);
    l->setMode(LTGLookAtMode::LOOK_AT_POINT);
    l->setAimDirection(LTGLookAtDirection::X);
    l->setUpDirection(LTGLookAtDirection::Z);
    l->setOffsetRotation({0, 30, 0});
    m_scene->onUpdate(0.0);
    Quaternionf q2;
    ASSERT_TRUE(LookRotationToQuaternion({1, 0, 0}, {0, 0, 1}, &q2));
    const Quaternionf q3 = EulerToQuaternion(Vector3f{0, 30, 0} * 0.017453294f);
    expectSameRotation(e->getTransform()->getWorldOrientation(), q2 * q3);
}

TEST_F(BehaviorTest, OppositeOrEqualAimAndUpGiveNoAimRotation) {
    struct Case { LTGLookAtDirection aim, up; };
    for (const Case& c : {Case{LTGLookAtDirection::X, LTGLookAtDirection::MINUS_X},
                          Case{LTGLookAtDirection::Y, LTGLookAtDirection::Y}}) {
        Entity* e = node("e");
        Entity* target = node("t");
        target->getTransform()->setLocalPosition({0, 0, 5});
        LookAt* l = lookAt(e, target);
        l->setMode(LTGLookAtMode::LOOK_AT_POINT);
        l->setAimDirection(c.aim);
        l->setUpDirection(c.up);
        l->apply();
        // Only Q1: +Z along the direction to the target, here the identity.
        expectSameRotation(e->getTransform()->getWorldOrientation(), Quaternionf::identity());
    }
}

TEST_F(BehaviorTest, RemovedTargetTransformNullsTheTarget) {
    Entity* e = node("e");
    Entity* target = node("target");
    target->getTransform()->setLocalPosition({5, 0, 0});
    LookAt* l = lookAt(e, target);
    l->setMode(LTGLookAtMode::LOOK_AT_POINT);
    m_scene->onUpdate(0.0);
    const Quaternionf turned = e->getTransform()->getWorldOrientation();
    expectNear(turned * Vector3f{0, 0, 1}, {1, 0, 0});
    target->removeComponent(target->getTransform());
    EXPECT_EQ(l->getTarget(), nullptr);
    m_scene->onUpdate(0.0);
    expectSameRotation(e->getTransform()->getWorldOrientation(), turned);
}

TEST_F(BehaviorTest, DirectionModeFollowsTargetZPointModeFacesTarget) {
    Entity* e = node("e");
    Entity* target = node("target");
    const Quaternionf tq = Normalize(AxisAngleToQuaternion(Normalize(Vector3f{1, 1, 0}), 0.9f));
    target->getTransform()->setLocalOrientation(tq);
    target->getTransform()->setLocalPosition({-3, 4, 2});
    LookAt* l = lookAt(e, target);
    EXPECT_EQ(l->getMode(), LTGLookAtMode::LOOK_AT_DIRECTION);
    m_scene->onUpdate(0.0);
    expectNear(e->getTransform()->getWorldOrientation() * Vector3f{0, 0, 1}, tq * Vector3f{0, 0, 1});

    l->setMode(LTGLookAtMode::LOOK_AT_POINT);
    e->getTransform()->setLocalPosition({1, 1, 1});
    m_scene->onUpdate(0.0);
    const Vector3f toTarget = Normalize(Vector3f{-3, 4, 2} - Vector3f{1, 1, 1});
    expectNear(e->getTransform()->getWorldOrientation() * Vector3f{0, 0, 1}, toTarget);
    // The entity's +Y leans toward the scene's up.
    EXPECT_GT((e->getTransform()->getWorldOrientation() * Vector3f{0, 1, 0}).y, 0.0f);
}

}  // namespace
}  // namespace calv_testing
