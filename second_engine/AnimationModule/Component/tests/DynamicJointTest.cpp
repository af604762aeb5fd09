// Dynamic joints: fixed-rate stepping, following, pull back to rest,
// colliders, write-back, and scene values that must not produce NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render_core/framework/value/Value.h"
#include "second_engine/AnimationModule/Component/DynamicJoint.h"
#include "second_engine/Entity.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Scene.h"

using namespace QuorEngine;

namespace {

VRC::Value* fixed(float v) {
    auto* value = VRC::ValueFixed::create();
    value->setValue(v);
    return value;
}

bool finite(const VRC::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// model -> root (the joint's entity) -> a -> b, hanging down one unit per bone.
struct Chain {
    VRC::SharePtr<Scene> scene{Scene::create({"AnimationSystem"}, 0)};
    Entity* model = scene->createEntity("model");
    Entity* root = scene->createEntity("root");
    Entity* a = scene->createEntity("a");
    Entity* b = scene->createEntity("b");
    DynamicJoint* joint = nullptr;

    explicit Chain(bool add = true) {
        model->getTransform().addTransform(&root->getTransform());
        root->getTransform().addTransform(&a->getTransform());
        a->getTransform().addTransform(&b->getTransform());
        a->getTransform().setPosition(VRC::Vec3(0, -1, 0));
        b->getTransform().setPosition(VRC::Vec3(0, -1, 0));
        if (add) joint = root->addComponent<DynamicJoint>();
    }
    void frame(double seconds) { scene->onUpdate(seconds); }
    VRC::Vec3 at(Entity* e) const { return e->getTransform().getWorldPosition(); }
};

TEST(DynamicJoint, StepsAtTheUpdateRate) {
    Chain thirty;
    thirty.frame(1.0 / 30.0);
    EXPECT_EQ(thirty.joint->lastStepCount(), 0) << "the first frame runs no step";
    int total = 0;
    for (int i = 0; i < 30; ++i) {
        thirty.frame(1.0 / 30.0);
        EXPECT_GE(thirty.joint->lastStepCount(), 1);
        EXPECT_LE(thirty.joint->lastStepCount(), 2);
        total += thirty.joint->lastStepCount();
    }
    EXPECT_NEAR(total, 60, 2);

    Chain slow;
    slow.frame(0.1);
    for (int i = 0; i < 5; ++i) {
        slow.frame(0.1);
        EXPECT_EQ(slow.joint->lastStepCount(), 3);
        EXPECT_NEAR(slow.joint->m_timeAccumulator, 0.1, 1e-9) << "the rest was dropped";
    }
}

TEST(DynamicJoint, WithoutForcesPointsFollowAndKeepTheirLengths) {
    Chain c;
    c.frame(1.0 / 30.0);
    for (int i = 0; i < 20; ++i) {
        c.model->getTransform().setPosition(VRC::Vec3(0.05f * static_cast<float>(i), 0, 0));
        c.frame(1.0 / 30.0);
        EXPECT_NEAR(c.at(c.a).distance(c.at(c.root)), 1.0f, 1e-4f);
        EXPECT_NEAR(c.at(c.b).distance(c.at(c.a)), 1.0f, 1e-4f);
    }
    EXPECT_LT(c.at(c.b).x, c.at(c.root).x) << "the tip trails behind the move";
}

TEST(DynamicJoint, ElasticityOrStiffnessOneHoldsTheRestPose) {
    struct Case {
        const char* name;
        float elasticity, stiffness;
        bool atRest;
    };
    const Case cases[] = {{"elasticity 1", 1, 0, true}, {"stiffness 1", 0, 1, true}, {"neither", 0, 0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Chain c;
        c.joint->m_elasticity = fixed(k.elasticity);
        c.joint->m_stiffness = fixed(k.stiffness);
        c.joint->m_force = VRC::Vec3(0.2f, 0, 0);
        for (int i = 0; i < 6; ++i) c.frame(1.0 / 30.0);
        const bool atRest = c.at(c.b).distance(VRC::Vec3(0, -2, 0)) < 1e-4f;
        EXPECT_EQ(atRest, k.atRest) << c.at(c.b).x;
    }
}

TEST(DynamicJoint, ColliderShapes) {
    VRC::SharePtr<Scene> scene(Scene::create({}, 0));
    auto* collider = scene->createEntity("c")->addComponent<DynamicJointCollider>();
    struct Case {
        const char* name;
        float radius, height;
        VRC::Vec3 in, out;
    };
    const Case cases[] = {
        {"height 1, radius 0.5: a sphere", 0.5f, 1.0f, VRC::Vec3(0.2f, 0.45f, 0), VRC::Vec3(0.2f, 0.45f, 0) * (0.5f / VRC::Vec3(0.2f, 0.45f, 0).length())},
        {"height 2, radius 0.5: a capsule", 0.5f, 2.0f, VRC::Vec3(0.2f, 0.45f, 0), VRC::Vec3(0.5f, 0.45f, 0)},
        {"capsule cap", 0.5f, 2.0f, VRC::Vec3(0, 0.9f, 0), VRC::Vec3(0, 1.0f, 0)},
        {"unit sphere: 0.25 moves out to 1", 1.0f, 0.0f, VRC::Vec3(0, 0, 0.25f), VRC::Vec3(0, 0, 1)},
        {"a point at the centre stays", 1.0f, 0.0f, VRC::Vec3(0, 0, 0), VRC::Vec3(0, 0, 0)},
        {"a point on the axis stays", 0.5f, 2.0f, VRC::Vec3(0, 0.2f, 0), VRC::Vec3(0, 0.2f, 0)},
        {"outside: untouched", 0.5f, 0.0f, VRC::Vec3(2, 0, 0), VRC::Vec3(2, 0, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        collider->m_radius = k.radius;
        collider->m_height = k.height;
        VRC::Vec3 p = k.in;
        collider->collide(p, 0.0f);
        EXPECT_NEAR(p.x, k.out.x, 1e-5f);
        EXPECT_NEAR(p.y, k.out.y, 1e-5f);
        EXPECT_NEAR(p.z, k.out.z, 1e-5f);
    }
    // Scaled and moved with its entity.
    collider->getEntity()->getTransform().setScale(VRC::Vec3(2, 2, 2));
    collider->getEntity()->getTransform().setPosition(VRC::Vec3(5, 0, 0));
    collider->m_radius = 0.5f;
    collider->m_height = 0.0f;
    VRC::Vec3 p(5.5f, 0, 0);
    collider->collide(p, 0.0f);
    EXPECT_NEAR(p.x, 6.0f, 1e-5f);
}

TEST(DynamicJoint, CollidersPushPointsOut) {
    Chain c;
    Entity* ball = c.scene->createEntity("ball");
    ball->getTransform().setPosition(VRC::Vec3(0.3f, -2.0f, 0));
    auto* collider = ball->addComponent<DynamicJointCollider>();
    collider->m_radius = 0.5f;
    c.joint->addCollider(collider);
    c.joint->addCollider(collider);
    EXPECT_EQ(c.joint->getColliders().size(), 1u);
    for (int i = 0; i < 4; ++i) c.frame(1.0 / 30.0);
    EXPECT_GE(c.at(c.b).distance(VRC::Vec3(0.3f, -2.0f, 0)), 0.5f - 1e-3f);
    // A removed collider is dropped, never touched.
    c.scene->removeEntity(ball);
    c.frame(1.0 / 30.0);
    EXPECT_TRUE(c.joint->getColliders().empty());
}

TEST(DynamicJoint, ParentWithTwoChildrenKeepsItsOrientation) {
    Chain c;
    Entity* other = c.scene->createEntity("other");
    c.a->getTransform().addTransform(&other->getTransform());
    other->getTransform().setPosition(VRC::Vec3(0.5f, -1, 0));
    c.joint->m_force = VRC::Vec3(0.1f, 0, 0);
    for (int i = 0; i < 5; ++i) c.frame(1.0 / 30.0);
    EXPECT_EQ(c.a->getTransform().getOrientation(), VRC::Quat()) << "not turned towards either child";
    EXPECT_GT(c.at(c.b).x, 0.0f) << "the children are moved";
    EXPECT_NE(c.root->getTransform().getOrientation(), VRC::Quat()) << "a single-child parent turns";
}

TEST(DynamicJoint, ScaleZeroAndRemovedBonesStayFinite) {
    Chain hidden(false);
    hidden.model->getTransform().setScale(VRC::Vec3(0, 0, 0));
    auto* joint = hidden.root->addComponent<DynamicJoint>();
    joint->m_force = VRC::Vec3(0.1f, 0, 0);
    hidden.frame(1.0 / 30.0);
    hidden.model->getTransform().setScale(VRC::Vec3(1, 1, 1));
    for (int i = 0; i < 5; ++i) hidden.frame(1.0 / 30.0);
    EXPECT_TRUE(finite(hidden.at(hidden.b)));
    EXPECT_TRUE(finite(hidden.b->getTransform().getPosition()));

    Chain c;
    c.frame(1.0 / 30.0);
    c.scene->removeEntity(c.a);  // b goes with it from the joint's points
    c.frame(1.0 / 30.0);
    EXPECT_EQ(c.joint->getJoints().size(), 1u);
    EXPECT_TRUE(finite(c.at(c.b)));
}

TEST(DynamicJoint, ReEnablingRestartsFromThePose) {
    Chain c;
    c.frame(1.0 / 30.0);
    c.frame(1.0 / 30.0);
    c.joint->setEnable(false);
    c.b->getTransform().setPosition(VRC::Vec3(0, -2, 0));
    c.joint->setEnable(true);
    EXPECT_EQ(c.joint->getJoints()[2].initLocalPosition, VRC::Vec3(0, -2, 0));
    EXPECT_NEAR(c.joint->getJoints()[2].position.y, -3.0f, 1e-5f);

    c.joint->m_force = VRC::Vec3(1, 2, 3);
    c.joint->m_updateRate = 30;
    auto* copy = static_cast<DynamicJoint*>(c.joint->clone());
    EXPECT_EQ(copy->m_force, VRC::Vec3(1, 2, 3));
    EXPECT_EQ(copy->m_updateRate, 30);
    EXPECT_TRUE(copy->getJoints().empty());
    QuorRegistry::destroy(copy);
}

}  // namespace
