// Entities and components: attach and detach rules, derivation lookups, tags,
// inherited visibility, start-time notifications, searches, copies.

#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {
namespace {

class EntityTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        makeScene();
    }
};

TEST_F(EntityTest, UniqueClassesAddOnceOthersEachTime) {
    Entity* e = m_scene->createEntityBy("e");
    Component* t1 = e->addComponentBy(Name("Transform"));
    Component* t2 = e->addComponentBy(Name("Transform"));
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1, t2);
    Component* m1 = e->addComponentBy(Name("MultiComponent"));
    Component* m2 = e->addComponentBy(Name("MultiComponent"));
    ASSERT_NE(m1, nullptr);
    EXPECT_NE(m1, m2);
    EXPECT_EQ(e->getComponents().size(), 3);
    EXPECT_EQ(e->addComponentBy(Name("NoSuchClass")), nullptr);
    // A class that is no component is refused and not leaked into the list.
    EXPECT_EQ(e->addComponentBy(Name("Scene")), nullptr);
    EXPECT_EQ(e->getComponents().size(), 3);
    // The abstract base cannot be created; on an entity holding a unique
    // component the lookup by base finds that one instead.
    EXPECT_EQ(m_scene->createEntity()->addComponentBy(Name("Component")), nullptr);
    EXPECT_EQ(e->addComponentBy(Name("Component")), t1);
}

TEST_F(EntityTest, ComponentLookupFollowsDerivationSystemLookupNeedsExactClass) {
    Entity* e = m_scene->createEntityBy("e");
    Component* special = addComp<SpecialComponent>(e);
    EXPECT_EQ(e->getComponentBy(Name("MultiComponent")), special);
    EXPECT_EQ(e->getComponentBy(Name("Component")), special);
    EXPECT_EQ(e->getComponentsBy(Name("MultiComponent")).size(), 1);
    EXPECT_EQ(e->getComponentBy(Name("Transform")), nullptr);

    m_scene->setSystemList({"OtherSystem", "TestRendererSystem"});
    EXPECT_NE(m_scene->getSystemBy(Name("OtherSystem")), nullptr);
    EXPECT_EQ(m_scene->getSystemBy(Name("RecordSystem")), nullptr);
    EXPECT_EQ(m_scene->getSystemBy(Name("RendererSystem")), nullptr);
    EXPECT_EQ(m_scene->getSystemBy(Name("Nope")), nullptr);
}

TEST_F(EntityTest, TagBits) {
    Entity* e = m_scene->createEntityBy("e");
    e->addTag(31);
    EXPECT_TRUE(e->hasTag(31));
    EXPECT_EQ(e->getTag(), 0x80000000u);
    e->addTag(32);
    e->addTag(1000);
    EXPECT_EQ(e->getTag(), 0x80000000u);
    EXPECT_FALSE(e->hasTag(32));
    Vector found;
    EXPECT_TRUE(m_scene->findEntitiesBy(31, found));
    EXPECT_EQ(found.size(), 1);
    Vector none;
    m_scene->findEntitiesBy(40, none);
    EXPECT_EQ(none.size(), 0);
}

TEST_F(EntityTest, HidingAParentHidesItsSubtree) {
    Entity* root = node("root");
    Entity* child = node("child", root);
    Entity* grandchild = node("grandchild", child);
    root->setVisible(false);
    EXPECT_FALSE(child->isVisible());
    EXPECT_FALSE(grandchild->isVisible());
    EXPECT_TRUE(child->isSelfVisible());
    EXPECT_TRUE(grandchild->isSelfVisible());
    root->setVisible(true);
    EXPECT_TRUE(child->isVisible());
    EXPECT_TRUE(grandchild->isVisible());

    // initSelfVisible touches only the entity itself.
    root->initSelfVisible(false);
    EXPECT_FALSE(root->isVisible());
    EXPECT_TRUE(child->isVisible());
    // A component of a hidden entity is not inherited-enabled.
    Component* c = addComp<MultiComponent>(root);
    EXPECT_TRUE(c->isEnabled());
    EXPECT_FALSE(c->isInheritedEnabled());
}

TEST_F(EntityTest, ComponentsReachSystemsAtStartOnlyIfStillThere) {
    m_scene->setSystemList({"RecordSystem"});
    auto* sys = static_cast<RecordSystem*>(m_scene->getSystemBy(Name("RecordSystem")));
    Entity* e = m_scene->createEntityBy("e");
    Component* kept = addComp<MultiComponent>(e);
    Component* gone = addComp<MultiComponent>(e);
    e->removeComponent(gone);
    EXPECT_TRUE(sys->added.empty());
    EXPECT_TRUE(sys->removed.empty());
    m_scene->onUpdate(0.016);
    ASSERT_EQ(sys->added.size(), 1u);
    EXPECT_EQ(sys->added[0], kept);
    EXPECT_TRUE(sys->removed.empty());
    // After the start every change is reported at once.
    Component* late = addComp<MultiComponent>(e);
    ASSERT_EQ(sys->added.size(), 2u);
    EXPECT_EQ(sys->added[1], late);
    e->removeComponent(late);
    ASSERT_EQ(sys->removed.size(), 1u);
    EXPECT_EQ(sys->removed[0], late);
}

TEST_F(EntityTest, SearchWithoutTransformFindsOnlyItself) {
    Entity* e = m_scene->createEntityBy("lonely");
    EXPECT_EQ(e->getEntityByName(Name("lonely")), e);
    EXPECT_EQ(e->getEntityByName(Name("other")), nullptr);
    Entity* root = node("root");
    Entity* a = node("a", root);
    Entity* b = node("b", a);
    EXPECT_EQ(root->getEntityByName(Name("b")), b);
    EXPECT_EQ(m_scene->findEntityBy("b", nullptr), b);
    EXPECT_EQ(m_scene->findEntityBy("b", a), b);
    EXPECT_EQ(m_scene->findEntityBy("root", a), nullptr);
    addComp<MultiComponent>(root);
    addComp<MultiComponent>(b);
    EXPECT_EQ(root->getComponentsRecursiveBy(Name("MultiComponent")).size(), 2);
    EXPECT_EQ(root->getComponentsRecursiveBy(Name("NoSuchClass")).size(), 0);
}

TEST_F(EntityTest, CloneKeepsPrefabGuidInstantiateKeepsNoName) {
    Entity* src = node("source");
    Guid g;
    g.data[0] = 7;
    src->setPrefabObjectGuid(g);
    src->addTag(3);
    src->setLayer(5);
    auto* m = addComp<MultiComponent>(src);
    m->setNumber(42);

    Entity* cloned = m_scene->createEntity();
    src->cloneTo(cloned);
    EXPECT_EQ(cloned->getName(), "source");
    EXPECT_EQ(cloned->getPrefabObjectGuid(), g);
    EXPECT_TRUE(cloned->hasTag(3));
    EXPECT_EQ(cloned->getLayer(), 5u);
    auto* cm = static_cast<MultiComponent*>(cloned->getComponentBy(Name("MultiComponent")));
    ASSERT_NE(cm, nullptr);
    EXPECT_NE(cm, m);
    EXPECT_EQ(cm->getNumber(), 42);
    EXPECT_EQ(cm->getEntity(), cloned);

    Entity* inst = m_scene->createEntity();
    src->instantiateTo(inst);
    EXPECT_EQ(inst->getName(), "");
    EXPECT_TRUE(inst->hasTag(3));
    auto* im = static_cast<MultiComponent*>(inst->getComponentBy(Name("MultiComponent")));
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->getNumber(), 42);
    EXPECT_EQ(im->getEntity(), inst);
}

TEST_F(EntityTest, ComponentOfAnotherEntityStaysWithIt) {
    Entity* a = m_scene->createEntityBy("a");
    Entity* b = m_scene->createEntityBy("b");
    Component* c = addComp<MultiComponent>(a);
    EXPECT_FALSE(b->addComponent(c));
    EXPECT_EQ(c->getEntity(), a);
    EXPECT_EQ(b->getComponents().size(), 0);
    EXPECT_EQ(a->getComponents().size(), 1);
    Vector list{Variant(c)};
    b->addComponents(list);
    EXPECT_EQ(b->getComponents().size(), 0);
}

TEST_F(EntityTest, EnableFiresListenerOnlyOnChange) {
    Entity* e = m_scene->createEntityBy("e");
    Component* c = addComp<MultiComponent>(e);
    std::vector<int> fired;
    auto cb = [](void* user, void*, int id) { static_cast<std::vector<int>*>(user)->push_back(id); };
    c->addListener(COMPONENT_EVENT_ENABLED, cb, &fired);
    c->addListener(COMPONENT_EVENT_DISABLED, cb, &fired);
    c->setEnable(true);
    c->setEnable(false);
    c->setEnable(false);
    c->setEnable(true);
    EXPECT_EQ(fired, (std::vector<int>{1, 0}));
    c->removeListener(COMPONENT_EVENT_ENABLED, cb, &fired);
    c->removeListener(COMPONENT_EVENT_DISABLED, cb, &fired);
}

}  // namespace
}  // namespace calv_testing
