// Rotation limits and the FABRIK chain solver driven by the animation
// system: reaching, singularities, weights, colliders, limits, and chains
// that lose a bone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render_core/core/Math.h"
#include "render_core/testing/LogCapture.h"
#include "second_engine/AnimationModule/Component/DynamicJoint.h"
#include "second_engine/AnimationModule/Component/IKComponents.h"
#include "second_engine/AnimationModule/Module/IK/IKSolver.h"
#include "second_engine/Entity.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Scene.h"

using namespace QuorEngine;

namespace {

constexpr float kDeg = VRC::Math::PI / 180.0f;

float angleBetween(const VRC::Quat& a, const VRC::Quat& b) {
    return 2.0f * std::acos(std::fmin(std::fabs(a.dot(b)), 1.0f)) / kDeg;
}

TEST(RotationLimits, Table) {
    VRC::SharePtr<Scene> scene(Scene::create({}, 0));
    const VRC::Vec3 z(0, 0, 1);
    const VRC::Quat twist60(60 * kDeg, z), swing30(30 * kDeg, VRC::Vec3(1, 0, 0));
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"RotateTowards with 0 degrees stays", [&] {
             EXPECT_EQ(RotationLimit::RotateTowards(twist60, swing30, 0.0f), twist60);
         }},
        {"RotateTowards with near-equal inputs answers the target", [&] {
             const VRC::Quat near(twist60.w + 1e-8f, twist60.x, twist60.y, twist60.z);
             EXPECT_EQ(RotationLimit::RotateTowards(twist60, near, 1.0f), near);
         }},
        {"RotateTowards limits the angle", [&] {
             const VRC::Quat r = RotationLimit::RotateTowards(VRC::Quat(), twist60, 20.0f);
             EXPECT_NEAR(angleBetween(r, VRC::Quat()), 20.0f, 0.5f);
         }},
        {"LimitTwist at 180 leaves the rotation", [&] {
             EXPECT_EQ(RotationLimit::LimitTwist(twist60 * swing30, z, VRC::Vec3(0, 1, 0), 180.0f), twist60 * swing30);
         }},
        {"LimitTwist at 0 removes the twist", [&] {
             const VRC::Quat r = RotationLimit::LimitTwist(twist60, z, VRC::Vec3(0, 1, 0), 0.0f);
             EXPECT_NEAR(angleBetween(r, VRC::Quat()), 0.0f, 0.1f);
         }},
        {"swing 0 and twist 0 lock the rest rotation", [&] {
             auto* limit = scene->createEntity("angle")->addComponent<RotationLimitAngle>();
             const VRC::Quat rest(0.3f, VRC::Vec3(0, 1, 0));
             limit->SetDefaultLocalRotation(rest);
             bool changed = false;
             const VRC::Quat r = limit->GetLimitedLocalRotation(rest * twist60 * swing30, changed);
             EXPECT_TRUE(changed);
             EXPECT_NEAR(angleBetween(r, rest), 0.0f, 0.1f);
         }},
        {"an unchanged rotation comes back with changed false", [&] {
             auto* limit = scene->createEntity("wide")->addComponent<RotationLimitAngle>();
             limit->SetSwingLimit(90.0f);
             limit->SetTwistLimit(180.0f);
             bool changed = true;
             const VRC::Quat in = VRC::Quat(10 * kDeg, VRC::Vec3(1, 0, 0));
             EXPECT_EQ(limit->GetLimitedLocalRotation(in, changed), in);
             EXPECT_FALSE(changed);
         }},
        {"a hinge with min = max = 0 stays at rest", [&] {
             RotationLimitHinge hinge;
             hinge.m_minAngle = hinge.m_maxAngle = 0.0f;
             EXPECT_NEAR(angleBetween(hinge.LimitRotation(twist60 * swing30), VRC::Quat()), 0.0f, 1e-3f);
         }},
        {"a hinge without limits is unbounded about its axis", [&] {
             RotationLimitHinge hinge;
             hinge.m_useLimits = false;
             const VRC::Quat about(170 * kDeg, z);
             const VRC::Quat r = hinge.LimitRotation(about * swing30);
             EXPECT_NEAR(std::fabs((r * VRC::Vec3(0, 0, 1)).z), 1.0f, 1e-4f) << "only about the axis";
             EXPECT_GT(angleBetween(r, VRC::Quat()), 150.0f);
         }},
        {"the hinge angle stays in [min, max] across big jumps", [&] {
             RotationLimitHinge hinge;
             for (float degrees : {80.0f, 170.0f, -100.0f, 120.0f, -179.0f, 60.0f, 300.0f}) {
                 hinge.LimitRotation(VRC::Quat(degrees * kDeg, z));
                 EXPECT_GE(hinge.m_lastAngle, -45.0f);
                 EXPECT_LE(hinge.m_lastAngle, 90.0f);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST(RotationLimits, ZeroAxisLogsOnce) {
    VRC::SharePtr<Scene> scene(Scene::create({}, 0));
    auto* limit = scene->createEntity("e")->addComponent<RotationLimitAngle>();
    limit->m_axis = VRC::Vec3(0, 0, 0);
    calv_test::LogCapture log;
    bool changed = false;
    const VRC::Quat in(0.5f, VRC::Vec3(1, 0, 0));
    EXPECT_EQ(limit->GetLimitedLocalRotation(in, changed), in) << "the swing is unlimited";
    limit->GetLimitedLocalRotation(in, changed);
    EXPECT_EQ(log.count("Calvorine-960 [RotationLimit 83] Axis is Vector3.zero."), 1) << log.text();
}

// b0 -> b1 -> b2 -> b3 along x, one unit apart; an "ik" entity with the FABRIK.
struct Arm {
    VRC::SharePtr<Scene> scene{Scene::create({"AnimationSystem"}, 0)};
    std::vector<Entity*> bones;
    Entity* ik = scene->createEntity("ik");
    FABRIK* component = ik->addComponent<FABRIK>();
    IKFABRSolver* solver = component->getSolver();

    explicit Arm(size_t count = 4, bool chain = true) {
        for (size_t i = 0; i < count; ++i) {
            bones.push_back(scene->createEntity("b" + std::to_string(i)));
            if (i > 0) {
                bones[i - 1]->getTransform().addTransform(&bones[i]->getTransform());
                bones[i]->getTransform().setPosition(VRC::Vec3(1, 0, 0));
            }
        }
        if (chain) setChain();
    }
    bool setChain() {
        std::vector<Transform*> transforms;
        for (Entity* b : bones) transforms.push_back(&b->getTransform());
        return solver->SetChain(transforms, &ik->getTransform());
    }
    VRC::Vec3 at(size_t i) const { return bones[i]->getTransform().getWorldPosition(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) scene->onUpdate(1.0 / 30.0);
    }
};

TEST(Fabrik, ReachesOrPointsAtTheTarget) {
    Arm arm;
    ASSERT_TRUE(arm.solver->IsInitiated());
    EXPECT_EQ(arm.solver->GetIKPosition(), VRC::Vec3(3, 0, 0)) << "the end's position at first initiation";
    arm.solver->SetIKPosition(VRC::Vec3(1.5f, 1.5f, 0.5f));
    arm.frames(10);
    EXPECT_LT(arm.at(3).distance(VRC::Vec3(1.5f, 1.5f, 0.5f)), 1e-3f);
    EXPECT_NEAR(arm.at(0).distance(VRC::Vec3(0, 0, 0)), 0.0f, 1e-4f) << "the root stays";
    for (size_t i = 0; i + 1 < 4; ++i) EXPECT_NEAR(arm.at(i).distance(arm.at(i + 1)), 1.0f, 1e-3f);

    Entity* target = arm.scene->createEntity("target");
    target->getTransform().setPosition(VRC::Vec3(10, 5, 0));
    arm.solver->SetTargetTransform(&target->getTransform());
    arm.frames(5);
    VRC::Vec3 direction = arm.at(3) - arm.at(0), wanted(10, 5, 0);
    direction.normalize();
    wanted.normalize();
    EXPECT_GT(direction.dotProduct(wanted), 0.9999f);
    EXPECT_NEAR((arm.at(3) - arm.at(0)).length(), 3.0f, 1e-3f);

    // A removed target is dropped; the last target position stays.
    arm.scene->removeEntity(target);
    arm.frames(1);
    EXPECT_EQ(arm.solver->GetTarget(), nullptr);
}

TEST(Fabrik, OneBoneNeverInitiatesAndLogsEveryFrame) {
    Arm arm(1, false);
    calv_test::LogCapture log;
    EXPECT_FALSE(arm.setChain());
    arm.frames(3);
    EXPECT_FALSE(arm.solver->IsInitiated());
    // SetChain, then the first frame's start and update, then once a frame.
    EXPECT_EQ(log.count("Calvorine-960 [IKSolverHeuristic 55] IK chain has less than 2 Joint."), 1 + 2 + 1 + 1)
        << log.text();
    IKFABRSolver empty;
    empty.Initiate(nullptr);
    EXPECT_EQ(log.count("Calvorine-960 [IKSolverHeuristic 51] IK chain has no Joints."), 1);
    empty.SolveForward(VRC::Vec3());
    empty.SolveBackward(VRC::Vec3());
    EXPECT_EQ(log.count("Calvorine-960 [IKFABRSolver 42] Trying to solve uninitiated FABRIK chain."), 1);
    EXPECT_EQ(log.count("Calvorine-960 [IKFABRSolver 55] Trying to solve uninitiated FABRIK chain."), 1);
}

TEST(Fabrik, IterationsAndTheSingularityOffset) {
    // A target straight along the stretched chain.
    Arm straight;
    straight.solver->SetIKPosition(VRC::Vec3(2.5f, 0, 0));
    const VRC::Vec3 offset = straight.solver->GetSingularityOffset();
    EXPECT_NEAR(offset.dotProduct(VRC::Vec3(1, 0, 0)), 0.0f, 1e-6f) << "sideways";
    EXPECT_NEAR(offset.length(), 0.5f, 1e-5f) << "half the second-last bone";
    straight.frames(1);
    EXPECT_GT(std::fabs(straight.at(1).y) + std::fabs(straight.at(1).z), 1e-3f) << "bent by the first iteration";
    straight.frames(2);
    EXPECT_LT(straight.at(3).distance(VRC::Vec3(2.5f, 0, 0)), 1e-3f) << "later iterations go to the target itself";

    Arm one;
    one.solver->SetMaxInterations(1);
    one.solver->SetIKPosition(VRC::Vec3(2.5f, 0, 0));
    one.frames(1);
    EXPECT_NEAR(one.at(1).y, 0.0f, 1e-5f) << "one iteration uses no offset";
    EXPECT_EQ(one.solver->lastSolveCount(), 1);

    Arm none;
    none.solver->SetMaxInterations(0);
    none.solver->SetIKPosition(VRC::Vec3(0, 3, 0));
    none.frames(1);
    EXPECT_EQ(none.solver->lastSolveCount(), 0);
    EXPECT_LT(none.at(3).distance(VRC::Vec3(3, 0, 0)), 1e-4f) << "mapped back from the pre-solve positions";
}

TEST(Fabrik, WeightMovesTheEndPartWay) {
    Arm arm;
    arm.solver->SetIKPositionWeight(0.5f);
    arm.solver->SolveForward(VRC::Vec3(3, 2, 0));
    EXPECT_LT(arm.solver->GetJoints()[3].solverPosition.distance(VRC::Vec3(3, 1, 0)), 1e-5f);
    arm.solver->SetIKPositionWeight(0.0f);
    arm.solver->SetIKPosition(VRC::Vec3(0, 3, 0));
    arm.frames(2);
    EXPECT_LT(arm.at(3).distance(VRC::Vec3(3, 0, 0)), 1e-5f) << "weight 0 skips the solve";
}

TEST(Fabrik, CollidersAddOneSolve) {
    Arm arm;
    Entity* ball = arm.scene->createEntity("ball");
    ball->getTransform().setPosition(VRC::Vec3(2.0f, 1.0f, 0));
    auto* collider = ball->addComponent<DynamicJointCollider>();
    collider->m_radius = 0.5f;
    arm.solver->AddCollider(collider);
    arm.solver->AddCollider(collider);
    EXPECT_EQ(arm.solver->GetColliders().size(), 1u);
    arm.solver->SetIKPosition(VRC::Vec3(2.2f, 1.1f, 0));  // inside the ball
    arm.frames(1);
    EXPECT_EQ(arm.solver->lastSolveCount(), 4 + 1);
    EXPECT_GE(arm.at(3).distance(VRC::Vec3(2.0f, 1.0f, 0)), 0.45f) << "the end was pushed out";
    arm.solver->SetIKPosition(VRC::Vec3(0, 2.5f, 0));  // far from the ball
    arm.frames(1);
    EXPECT_EQ(arm.solver->lastSolveCount(), 4);
    arm.scene->removeEntity(ball);
    arm.frames(1);
    EXPECT_TRUE(arm.solver->GetColliders().empty());
}

TEST(Fabrik, RotationLimitsApplyOnlyWhenAskedFor) {
    for (bool useLimits : {true, false}) {
        SCOPED_TRACE(useLimits ? "limits on" : "limits off");
        Arm arm(4, false);
        auto* hinge = arm.bones[0]->addComponent<RotationLimitHinge>();
        hinge->m_useLimits = false;  // free about z: the first bone stays in the xy plane
        arm.solver->SetRotationLimit(useLimits);
        ASSERT_TRUE(arm.setChain());
        arm.solver->SetIKPosition(VRC::Vec3(1.0f, 1.0f, 1.5f));
        arm.frames(3);
        EXPECT_EQ(arm.solver->GetJoints()[0].rotationLimit, hinge) << "looked up either way";
        const float outOfPlane = std::fabs(arm.at(1).z);
        if (useLimits)
            EXPECT_LT(outOfPlane, 1e-4f);
        else
            EXPECT_GT(outOfPlane, 1e-2f);
    }
}

TEST(Fabrik, RemovingABoneUninitiatesTheChain) {
    Arm arm;
    arm.frames(1);
    arm.scene->removeEntity(arm.bones[3]);
    arm.bones.pop_back();
    arm.frames(1);
    EXPECT_EQ(arm.solver->GetJoints().size(), 3u);
    arm.solver->SetIKPosition(VRC::Vec3(1, 1, 0));
    arm.frames(5);
    EXPECT_TRUE(arm.solver->IsInitiated()) << "initiated again over the bones left";
    EXPECT_LT(arm.at(2).distance(VRC::Vec3(1, 1, 0)), 1e-3f);

    Arm solo(2);
    solo.scene->removeEntity(solo.bones[1]);
    solo.frames(2);
    EXPECT_FALSE(solo.solver->IsInitiated());

    auto* copy = static_cast<FABRIK*>(arm.component->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getSolver(), arm.solver);
    EXPECT_TRUE(copy->getSolver()->GetJoints().empty());
    QuorRegistry::destroy(copy);
}

}  // namespace
