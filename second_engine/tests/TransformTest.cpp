// Transforms: local and world setters, lazy matrices, change propagation to
// children before listeners, and what deleting a parent entity leaves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "second_engine/Entity.h"
#include "second_engine/Scene.h"
#include "second_engine/Transform.h"

using namespace QuorEngine;

namespace {

void expectNear(const VRC::Vec3& a, const VRC::Vec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectSameRotation(const VRC::Quat& a, const VRC::Quat& b, float tol) {
    EXPECT_NEAR(std::fabs(a.dot(b)), 1.0f, tol);
}

// Records each notification with the dirty state of a watched transform.
struct Listener : TransformListener {
    std::vector<std::string>* log = nullptr;
    std::string name;
    const Transform* watched = nullptr;
    void onTransformChanged() override {
        std::string entry = name;
        if (watched && (watched->getDirtyFlags() & Transform::DIRTY_WORLD_MATRIX))
            entry += " sees child marked";
        log->push_back(entry);
    }
};

struct Case {
    const char* name;
    std::function<void()> run;
};

TEST(Transform, Behaviours) {
    const Case cases[] = {
        {"setLocalMatrix then setPosition keeps orientation and scale",
         [] {
             Transform t;
             const VRC::Quat q(0.7f, VRC::Vec3(1, 2, 3));
             const VRC::Vec3 s(2, 3, 4);
             t.setLocalMatrix(VRC::Mat4::transform(VRC::Vec3(5, 6, 7), s, q));
             expectNear(t.getPosition(), VRC::Vec3(5, 6, 7), 1e-5f);
             t.setPosition(VRC::Vec3(-1, 0, 1));
             expectNear(t.getScale(), s, 1e-5f);
             expectSameRotation(t.getOrientation(), q, 1e-5f);
             const VRC::Mat4 expected = VRC::Mat4::transform(VRC::Vec3(-1, 0, 1), s, q);
             for (int i = 0; i < 16; ++i)
                 EXPECT_NEAR(t.getLocalMatrix().m[i], expected.m[i], 1e-4f);
         }},
        {"world setters under a rotated and scaled parent read back",
         [] {
             Transform parent, child;
             parent.setPosition(VRC::Vec3(3, -2, 1));
             parent.setOrientation(VRC::Quat(1.1f, VRC::Vec3(0.3f, 1, -0.2f)));
             parent.setScale(VRC::Vec3(2, 0.5f, 3));
             ASSERT_TRUE(parent.addTransform(&child));
             child.setWorldPosition(VRC::Vec3(0.5f, 4, -3));
             expectNear(child.getWorldPosition(), VRC::Vec3(0.5f, 4, -3), 1e-5f);
             // Under non-uniform parent scale only orientations about the
             // parent's axes stay rigid; a uniform parent shows the rest.
             Transform uniform, rotated;
             uniform.setOrientation(VRC::Quat(0.6f, VRC::Vec3(1, 1, 0)));
             uniform.setScale(VRC::Vec3(2, 2, 2));
             ASSERT_TRUE(uniform.addTransform(&rotated));
             const VRC::Quat q(0.9f, VRC::Vec3(0, 1, 1));
             rotated.setWorldOrientation(q);
             expectSameRotation(rotated.getWorldOrientation(), q, 1e-5f);
             rotated.setWorldScale(VRC::Vec3(1, 4, 6));
             expectNear(rotated.getWorldScale(), VRC::Vec3(1, 4, 6), 1e-5f);
             child.setWorldScale(VRC::Vec3(4, 1, 6));
             expectNear(child.getScale(), VRC::Vec3(2, 2, 2), 1e-5f);
             // A descendant's world matrix is parent world times child local.
             const VRC::Mat4 product = parent.getWorldMatrix() * child.getLocalMatrix();
             for (int i = 0; i < 16; ++i) EXPECT_NEAR(child.getWorldMatrix().m[i], product.m[i], 1e-5f);
         }},
        {"children are marked before listeners are told",
         [] {
             Transform parent, child;
             parent.addTransform(&child);
             child.getWorldMatrix();  // clean
             std::vector<std::string> log;
             Listener l;
             l.log = &log;
             l.name = "parent listener";
             l.watched = &child;
             parent.addTransformChangedListener(&l);
             log.clear();
             parent.setPosition(VRC::Vec3(1, 0, 0));
             EXPECT_EQ(log, (std::vector<std::string>{"parent listener sees child marked"}));
         }},
        {"a listener registered twice is told twice; removing once keeps one",
         [] {
             Transform t;
             std::vector<std::string> log;
             Listener l;
             l.log = &log;
             l.name = "l";
             t.addTransformChangedListener(&l);
             t.addTransformChangedListener(&l);
             log.clear();
             t.setScale(VRC::Vec3(2, 2, 2));
             EXPECT_EQ(log.size(), 2u);
             t.removeTransformChangedListener(&l);  // also tells it
             log.clear();
             t.setScale(VRC::Vec3(3, 3, 3));
             EXPECT_EQ(log.size(), 1u);
             t.removeTransformChangedListener(&l);
         }},
        {"removeTransform of a non-child is refused and tells nobody",
         [] {
             Transform a, b;
             std::vector<std::string> log;
             Listener l;
             l.log = &log;
             l.name = "b";
             b.addTransformChangedListener(&l);
             log.clear();
             EXPECT_FALSE(a.removeTransform(&b));
             EXPECT_TRUE(log.empty());
             EXPECT_TRUE(a.addTransform(&b));
             EXPECT_FALSE(a.addTransform(&b));
             Transform c;
             EXPECT_FALSE(c.addTransform(&b));  // b has a parent
             b.removeTransformChangedListener(&l);
         }},
        {"a child deleted before its parent leaves no entry behind",
         [] {
             Transform parent;
             {
                 Transform child;
                 ASSERT_TRUE(parent.addTransform(&child));
             }
             EXPECT_TRUE(parent.getChildren().empty());
             parent.setPosition(VRC::Vec3(1, 1, 1));  // tells no dead child
         }},
        {"deleting a parent entity leaves its children as roots in the scene",
         [] {
             VRC::SharePtr<Scene> scene(Scene::create({}, 0));
             Entity* parent = scene->createEntity("parent");
             Entity* child = scene->createEntity("child");
             Entity* other = scene->createEntity("other");
             parent->getTransform().addTransform(&child->getTransform());
             parent->getTransform().addTransform(&other->getTransform());
             parent->getTransform().setPosition(VRC::Vec3(5, 0, 0));
             EXPECT_EQ(child->getTransform().getWorldMatrix().m[12], 5.0f);
             ASSERT_TRUE(scene->removeEntity(parent));
             EXPECT_EQ(child->getTransform().getParent(), nullptr);
             EXPECT_EQ(other->getTransform().getParent(), nullptr);
             EXPECT_EQ(scene->getEntities().size(), 2u);
             EXPECT_EQ(child->getTransform().getWorldPosition(), VRC::Vec3(0, 0, 0));
             EXPECT_EQ(child->getTransform().getWorldMatrix().m[12], 0.0f);  // not the old product
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

}  // namespace
