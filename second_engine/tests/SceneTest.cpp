// Scenes: update order over layers and systems, system lookup, entities and
// their deep copies, and the order of teardown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_core/core/ToString.h"
#include "second_engine/Camera.h"
#include "second_engine/Entity.h"
#include "second_engine/EventComponent.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/Scene.h"
#include "second_engine/tests/EngineTestSupport.h"

using namespace QuorEngine;
using se_test::journal;

namespace {

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        se_test::registerTestClasses();
        journal().clear();
    }
};

TEST_F(SceneTest, OneFrameRunsPreThenLayersTimesSystemsThenPost) {
    VRC::SharePtr<Scene> scene(Scene::create({"RecordA", "ModelSystem", "RecordB"}, 2));
    EXPECT_EQ(scene->getVersion(), 2);
    ASSERT_EQ(scene->getSystems().size(), 2u);  // the unregistered name is skipped
    scene->addLayer(3);
    scene->onUpdate(0.016);
    const std::vector<std::string> expected = {
        "RecordA.pre",       "RecordB.pre",       "RecordA.update(0)", "RecordB.update(0)",
        "RecordA.update(3)", "RecordB.update(3)", "RecordA.post",      "RecordB.post"};
    EXPECT_EQ(journal(), expected);

    VRC::SharePtr<Scene> empty(Scene::create({}, 0));
    empty->onUpdate(0.016);  // no systems, nothing happens
    EXPECT_TRUE(empty->getSystems().empty());
}

TEST_F(SceneTest, EqualNamesGiveTwoSystemsAndLookupFindsTheFirst) {
    VRC::SharePtr<Scene> scene(Scene::create({"RecordA", "RecordA"}, 0));
    ASSERT_EQ(scene->getSystems().size(), 2u);
    EXPECT_NE(scene->getSystems()[0].get(), scene->getSystems()[1].get());
    EXPECT_EQ(scene->getSystem("RecordA"), scene->getSystems()[0].get());
    EXPECT_EQ(scene->getSystem<se_test::RecordA>(), scene->getSystems()[0].get());
    EXPECT_EQ(scene->getSystem("MeshSystem"), nullptr);
}

TEST_F(SceneTest, LayersEntitiesAndLookups) {
    VRC::SharePtr<Scene> scene(Scene::create({}, 0));
    scene->addLayer(3);
    scene->addLayer(3);
    EXPECT_EQ(scene->getLayers(), (std::vector<uint32_t>{0, 3}));
    scene->removeLayer(3);
    scene->removeLayer(0);
    EXPECT_EQ(scene->getLayers(), (std::vector<uint32_t>{0}));

    Entity* unnamed = scene->createEntity();
    EXPECT_EQ(unnamed->getName().getName(), VRC::ToString(unnamed->m_guid));
    Entity* first = scene->createEntity("twin");
    Entity* second = scene->createEntity("twin");
    EXPECT_EQ(scene->findEntityBy(VRC::Name("twin")), first);
    EXPECT_EQ(scene->findEntityBy(static_cast<unsigned long>(second->m_guid)), second);
    second->m_tagMask = 4;
    std::vector<Entity*> tagged;
    EXPECT_TRUE(scene->findEntitiesBy(0xffffffffu, tagged));
    EXPECT_EQ(tagged, (std::vector<Entity*>{second}));  // mask 0 never matches
    EXPECT_TRUE(scene->removeEntity(first));
    EXPECT_FALSE(scene->removeEntity(first));
    EXPECT_EQ(scene->findEntityBy(VRC::Name("twin")), second);
}

TEST_F(SceneTest, CloneEntityFromCopiesAThreeLevelTree) {
    VRC::SharePtr<Scene> scene(Scene::create({}, 0));
    Entity* root = scene->createEntity("root");
    Entity* child = scene->createEntity("child");
    Entity* grandchild = scene->createEntity("grandchild");
    root->getTransform().addTransform(&child->getTransform());
    child->getTransform().addTransform(&grandchild->getTransform());
    root->getTransform().setPosition(VRC::Vec3(1, 2, 3));
    child->getTransform().setScale(VRC::Vec3(2, 2, 2));
    grandchild->getTransform().setOrientation(VRC::Quat(0.5f, VRC::Vec3::UNIT_Y));
    root->addComponent<Camera>();
    child->addComponent<EventComponent>();
    child->addComponent<MaterialComponent>();
    grandchild->addComponent("ScriptedBehavior");

    Entity* copy = scene->cloneEntityFrom(root);
    ASSERT_NE(copy, nullptr);
    std::vector<const Entity*> originals{root, child, grandchild};
    const Entity* c = copy;
    for (const Entity* original : originals) {
        ASSERT_NE(c, nullptr);
        EXPECT_NE(c, original);
        EXPECT_EQ(c->getName().getName(), original->getName().getName());
        EXPECT_EQ(c->getTransform().getLocalMatrix(), original->getTransform().getLocalMatrix());
        ASSERT_EQ(c->getComponents().size(), original->getComponents().size());
        for (size_t i = 0; i < c->getComponents().size(); ++i) {
            EXPECT_EQ(c->getComponents()[i]->getClassType(),
                      original->getComponents()[i]->getClassType());
            EXPECT_EQ(c->getComponents()[i]->getEntity(), c);
        }
        const auto& children = c->getTransform().getChildren();
        c = children.empty() ? nullptr : children[0]->getEntity();
    }
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(scene->getEntities().size(), 6u);
}

TEST_F(SceneTest, EntitiesAreDeletedBeforeSystemsAreDestroyed) {
    {
        VRC::SharePtr<Scene> scene(Scene::create({"RecordA"}, 0));
        scene->createEntity("e")->addComponent<Camera>();
        journal().clear();
    }
    const std::vector<std::string> expected = {"RecordA.removed Camera", "RecordA.destroyed"};
    EXPECT_EQ(journal(), expected);
}

TEST_F(SceneTest, ComponentsAreAddedOncePerClassAndFollowVisibility) {
    VRC::SharePtr<Scene> scene(Scene::create({}, 0));
    Entity* parent = scene->createEntity("parent");
    Entity* e = scene->createEntity("e");
    parent->getTransform().addTransform(&e->getTransform());
    Component* camera = e->addComponent("Camera");
    EXPECT_EQ(e->addComponent("Camera"), camera);
    EXPECT_EQ(e->addComponent("ModelSystem"), nullptr);
    EXPECT_EQ(e->getComponents().size(), 1u);
    EXPECT_TRUE(camera->isInheritedEnabled());
    parent->setVisible(false);
    EXPECT_FALSE(camera->isInheritedEnabled());
    parent->setVisible(true);
    camera->setEnable(false);
    EXPECT_FALSE(camera->isInheritedEnabled());
    EXPECT_TRUE(e->removeComponent("Camera"));
    EXPECT_FALSE(e->removeComponent("Camera"));
    EXPECT_EQ(e->cloneComponentOf(nullptr), nullptr);
}

}  // namespace
