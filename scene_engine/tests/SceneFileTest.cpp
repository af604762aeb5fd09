// Scenes in engine files: the transform document form, a scene with its
// entities, components and hierarchy written and read back as text and as
// binary, and which prefab-made entities and components are left out.

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Serializer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Prefab.h"
#include "scene_engine/tests/FileFixture.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {
namespace {

void registerBoth() {
    registerFileTestRttis();
    registerSceneTestRttis();
}

class SceneFileTest : public FileTest {
protected:
    RTTIManager::RegistrationList extraRegistrations() const override { return &registerBoth; }
    void TearDown() override {
        m_scene = nullptr;
        FileTest::TearDown();
    }
    Entity* entity(const std::string& name, Entity* parent) {
        Entity* e = m_scene->createEntityBy(name);
        auto* t = static_cast<Transform*>(e->addComponentBy(Name("Transform")));
        if (parent) parent->getTransform()->addTransform(t);
        return e;
    }
    SharePtr<Scene> m_scene;
};

TEST_F(SceneFileTest, TransformDocumentForm) {
    SharePtr<Transform> root = make<Transform>();
    SharePtr<Transform> child = make<Transform>();
    root->setName("Root");
    root->setGuid(Guid(12, 34));
    root->setLocalPosition({0, 1.5f, 0});
    root->addTransform(child.get());
    place(root.get(), "t.scene", 2);
    place(child.get(), "t.scene", 3);
    persistent()->writeFile(Name("t.scene"), true);
    const std::string text = readText("t.scene");
    const std::string expected =
        "--- !Transform &2\n"
        "name: Root\n"
        "guid: {a: 12, b: 34}\n"
        "enabled: true\n"
        "prefabObjectGuid: {a: 0, b: 0}\n"
        "localPosition: {x: 0, y: 1.5, z: 0}\n"
        "localScale: {x: 1, y: 1, z: 1}\n"
        "localOrientation: {w: 1, x: 0, y: 0, z: 0}\n"
        "children:\n"
        "  - {localId: 3}\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

class SceneRoundTrip : public SceneFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SceneRoundTrip, EntitiesComponentsAndHierarchyReadBack) {
    const bool text = GetParam();
    m_scene = make<Scene>();
    Entity* root = entity("root", nullptr);
    Entity* child = entity("child", root);
    auto* m = static_cast<MultiComponent*>(child->addComponentBy(Name("MultiComponent")));
    m->setNumber(5);
    m->setEnable(false);
    child->addTag(4);
    child->initSelfVisible(false);
    root->getTransform()->setLocalPosition({1, 2, 3});
    child->getTransform()->setLocalScale({2, 2, 2});
    child->setPrefabObjectGuid(Guid(7, 8));  // no prefab: still written, Guid kept

    // The scene and the transforms are documents of their own; entities and
    // other components are embedded where they are held.
    place(m_scene.get(), "s.scene", 1);
    place(root->getTransform(), "s.scene", 2);
    place(child->getTransform(), "s.scene", 3);
    persistent()->writeFile(Name("s.scene"), text);

    SharePtr<AssetManager> fresh(create<AssetManager>());
    fresh->setRootDir(m_root);
    SharePtr<Object> back(fresh->SyncLoad("s.scene"));
    ASSERT_TRUE(back);
    auto* scene = dynamic_cast<Scene*>(back.get());
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getEntities().size(), 2);
    auto* r = static_cast<Entity*>(scene->getEntities()[0].getObject());
    auto* c = static_cast<Entity*>(scene->getEntities()[1].getObject());
    EXPECT_EQ(r->getName(), "root");
    EXPECT_EQ(c->getName(), "child");
    EXPECT_EQ(r->getScene(), scene);
    ASSERT_NE(r->getTransform(), nullptr);
    ASSERT_NE(c->getTransform(), nullptr);
    EXPECT_EQ(r->getTransform()->getChildCount(), 1);
    EXPECT_EQ(r->getTransform()->getChild(0), c->getTransform());
    EXPECT_EQ(c->getTransform()->getParentTransform(), r->getTransform());
    EXPECT_EQ(c->getTransform()->getEntity(), c);
    EXPECT_FLOAT_EQ(c->getTransform()->getWorldPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(c->getTransform()->getLocalScale().y, 2.0f);
    EXPECT_TRUE(c->hasTag(4));
    EXPECT_FALSE(c->isSelfVisible());
    EXPECT_EQ(c->getPrefabObjectGuid(), Guid(7, 8));
    auto* mb = static_cast<MultiComponent*>(c->getComponentBy(Name("MultiComponent")));
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(mb->getNumber(), 5);
    EXPECT_FALSE(mb->isEnabled());
    EXPECT_EQ(mb->getEntity(), c);
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, SceneRoundTrip, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Text" : "Binary"; });

TEST_F(SceneFileTest, PrefabMadeObjectsAreLeftOut) {
    m_scene = make<Scene>();
    SharePtr<Prefab> prefab = make<Prefab>();  // the prefab the objects came from
    Entity* top = entity("top", nullptr);
    Entity* madeParent = entity("madeParent", nullptr);
    madeParent->setPrefabObjectGuid(Guid(1, 1));
    Entity* underTop = entity("underTop", top);
    Entity* underMade = entity("underMade", madeParent);
    Entity* lonely = entity("lonely", nullptr);
    Entity* made = entity("made", top);
    made->setPrefabObjectGuid(Guid(2, 2));
    for (Entity* e : {underTop, underMade, lonely, made}) e->setPrefab(prefab.get());

    struct Case { Object* object; bool override; bool written; const char* what; };
    Component* plain = underTop->addComponentBy(Name("MultiComponent"));
    Component* madeComponent = underTop->addComponentBy(Name("MultiComponent"));
    madeComponent->setPrefabObjectGuid(Guid(3, 3));
    const Case cases[] = {
        {underTop, false, true, "added under a scene entity"},
        {underMade, false, false, "under a prefab-made entity"},
        {underMade, true, true, "under a prefab-made entity, override"},
        {lonely, false, false, "no parent transform"},
        {made, false, false, "prefab-made entity"},
        {plain, false, true, "component added to the instance"},
        {madeComponent, false, false, "prefab-made component"},
        {top, false, true, "entity without a prefab"},
    };
    for (const Case& c : cases) EXPECT_EQ(Serializer::needToBeSerialized(c.object, c.override), c.written) << c.what;
}

}  // namespace
}  // namespace calv_testing
