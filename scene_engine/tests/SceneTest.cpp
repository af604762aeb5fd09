// The scene: system order, rendering, start and update rules, script hooks,
// entity removal, listener events, shader keyword state.

#include "graphics_device/LUSL/KeywordProgramManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EventSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/TransformSystem.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {
namespace {

class SceneFrameTest : public SceneTest {};

std::vector<std::string> registeredOnly(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names) {
        if (RTTI::getRTTI(n.c_str())) out.push_back(n);
    }
    return out;
}

TEST_F(SceneFrameTest, ExtraSystemsSitBetweenHeadAndTail) {
    SharePtr<Scene> s(new Scene({"RecordSystem", "EventSystem", "OtherSystem"}));
    std::vector<std::string> expected = registeredOnly(Scene::headSystemNames());
    expected.push_back("RecordSystem");
    expected.push_back("OtherSystem");
    for (const std::string& n : registeredOnly(Scene::tailSystemNames())) expected.push_back(n);
    EXPECT_EQ(s->getSystemList(), expected);
    // The head name kept its head position.
    EXPECT_EQ(s->getSystemList()[1], "EventSystem");
    EXPECT_EQ(Scene::headSystemNames().size(), 17u);
    EXPECT_EQ(Scene::tailSystemNames().size(), 15u);
    s->removeAllSystems();
}

TEST_F(SceneFrameTest, WithoutRenderSystemOnlyRendererSystemsRender) {
    makeScene();
    m_scene->setSystemList({"TestRendererSystem", "RecordSystem"});
    EXPECT_EQ(m_scene->getRenderSystem(), nullptr);
    EXPECT_EQ(m_scene->getRendererSystems().size(), 1u);
    m_scene->onUpdate(0.0);
    m_scene->onRender();
    EXPECT_EQ(sceneLog(), (std::vector<std::string>{"RecordSystem.start", "RecordSystem.update",
                                                     "TestRendererSystem.render"}));
    // A subclass of RenderSystem is not the render system; only the exact class is.
    m_scene->setSystemList({"TestRenderSystem", "RenderSystem"});
    ASSERT_NE(m_scene->getRenderSystem(), nullptr);
    EXPECT_EQ(m_scene->getRenderSystem()->getRTTI(), RenderSystem::getRTTIStatic());
}

TEST_F(SceneFrameTest, DisabledSystemNeverUpdatesNorSeesComponents) {
    makeScene();
    m_scene->setSystemList({"RecordSystem", "OtherSystem"});
    PrimitiveVector<std::string> disabled;
    disabled.pushBack("OtherSystem");
    m_scene->setDisableSystems(disabled);
    Entity* e = m_scene->createEntityBy("e");
    addComp<MultiComponent>(e);
    auto* other = static_cast<RecordSystem*>(m_scene->getSystemBy(Name("OtherSystem")));
    auto* record = static_cast<RecordSystem*>(m_scene->getSystemBy(Name("RecordSystem")));
    for (int i = 0; i < 3; ++i) m_scene->onUpdate(0.01);
    EXPECT_FALSE(other->isEnabled());
    EXPECT_EQ(other->updates, 0);
    EXPECT_TRUE(other->added.empty());
    EXPECT_EQ(record->updates, 3);
    EXPECT_EQ(record->added.size(), 1u);
    EXPECT_EQ(std::count(sceneLog().begin(), sceneLog().end(), "RecordSystem.disabled"), 1);
    other->enable(true);
    m_scene->onUpdate(0.01);
    EXPECT_EQ(other->updates, 1);
}

TEST_F(SceneFrameTest, SystemAddedDuringUpdateRunsThatFrame) {
    makeScene();
    m_scene->setSystemList({"RecordSystem"});
    static_cast<RecordSystem*>(m_scene->getSystemBy(Name("RecordSystem")))->addOnUpdate = "OtherSystem";
    m_scene->onUpdate(0.0);
    auto* other = static_cast<RecordSystem*>(m_scene->getSystemBy(Name("OtherSystem")));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->updates, 1);
}

TEST_F(SceneFrameTest, RemovingAParentRemovesItsChildren) {
    makeScene();
    m_scene->setSystemList({"RecordSystem"});
    Entity* top = node("top");
    Entity* parent = node("parent", top);
    Entity* child = node("child", parent);
    Entity* other = node("other");
    m_scene->onUpdate(0.0);
    SharePtr<Entity> keepParent(parent);
    SharePtr<Entity> keepChild(child);
    EXPECT_TRUE(m_scene->removeEntity(parent));
    EXPECT_EQ(m_scene->findEntity(parent), -1);
    EXPECT_EQ(m_scene->findEntity(child), -1);
    EXPECT_EQ(child->getScene(), nullptr);
    EXPECT_EQ(m_scene->getEntities().size(), 2);
    EXPECT_EQ(top->getTransform()->getChildCount(), 0);
    EXPECT_EQ(child->getTransform()->getParentTransform(), parent->getTransform());
    auto* sys = static_cast<RecordSystem*>(m_scene->getSystemBy(Name("RecordSystem")));
    EXPECT_EQ(sys->removed.size(), 2u);
    EXPECT_FALSE(m_scene->removeEntity(parent));
    EXPECT_FALSE(m_scene->removeEntity(nullptr));
    EXPECT_NE(m_scene->findEntity(other), -1);
}

TEST_F(SceneFrameTest, StartedOnceUpdatedEachFrame) {
    makeScene();
    m_scene->setSystemList({"RecordSystem", "OtherSystem"});
    std::vector<int> fired;
    auto cb = [](void* user, void*, int id) { static_cast<std::vector<int>*>(user)->push_back(id); };
    for (int id : {1100, 1101, 1102}) m_scene->addListener(id, cb, &fired);
    for (int i = 0; i < 3; ++i) m_scene->onUpdate(0.1);
    EXPECT_EQ(fired, (std::vector<int>{1100, 1100, 1101, 1102, 1102, 1102}));
    for (int id : {1100, 1101, 1102}) m_scene->removeListener(id, cb, &fired);
}

TEST_F(SceneFrameTest, CustomDataAndCompatFlag) {
    makeScene();
    Variant out(5);
    EXPECT_FALSE(m_scene->getCustomData("missing", out));
    EXPECT_EQ(static_cast<int>(out), 5);
    m_scene->setCustomData("isCompatScene", Variant(true));
    m_scene->onUpdate(0.0);
    ASSERT_NE(m_scene->getRenderSystem(), nullptr);
    EXPECT_TRUE(m_scene->getRenderSystem()->isCompatScene());
}

// Records, when it renders, which keyword program manager is current.
TEST_F(SceneFrameTest, UnifiedShadersGiveTheSceneItsKeywordState) {
    m_quorer->setUnifiedShader(true);
    makeScene();
    SharePtr<Scene> second(create<Scene>());
    m_scene->onUpdate(0.0);
    second->onUpdate(0.0);
    KeywordProgramManager* mine = m_scene->getKeywordProgramManager();
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, second->getKeywordProgramManager());
    const int bit = mine->createKeyword("LE_FRAMEBUFFER_FETCH");
    ASSERT_GE(bit, 0);
    EXPECT_TRUE((mine->getGlobalKeywordSet() >> bit) & 1u);
    m_scene->onUpdate(0.0);
    EXPECT_EQ(m_quorer->getCurrentKeywordProgramManager(), mine);
    second->onRender();
    EXPECT_EQ(m_quorer->getCurrentKeywordProgramManager(), second->getKeywordProgramManager());
    m_scene->onRender();
    EXPECT_EQ(m_quorer->getCurrentKeywordProgramManager(), mine);
    m_scene = nullptr;
    m_scenes.clear();
    EXPECT_EQ(m_quorer->getCurrentKeywordProgramManager(), nullptr);
    second = nullptr;
}

TEST_F(SceneFrameTest, CloneAndInstantiateCopyTheTree) {
    makeScene();
    Entity* root = node("root");
    Entity* child = node("child", root);
    addComp<MultiComponent>(child)->setNumber(9);
    root->getTransform()->setLocalPosition({1, 0, 0});
    Entity* copy = m_scene->cloneEntityFrom(root);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getTransform()->getChildCount(), 1);
    Entity* childCopy = copy->getTransform()->getChild(0)->getEntity();
    EXPECT_EQ(childCopy->getName(), "child");
    EXPECT_EQ(static_cast<MultiComponent*>(childCopy->getComponentBy(Name("MultiComponent")))->getNumber(), 9);
    EXPECT_FLOAT_EQ(copy->getTransform()->getLocalPosition().x, 1.0f);

    Entity* inst = m_scene->instantiateEntityFrom(root);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->getPrefabObjectGuid(), root->getGuid());
    Entity* instChild = inst->getTransform()->getChild(0)->getEntity();
    Component* ic = instChild->getComponentBy(Name("MultiComponent"));
    EXPECT_EQ(ic->getPrefabObjectGuid(), child->getComponentBy(Name("MultiComponent"))->getGuid());
    EXPECT_EQ(m_scene->findEntitiesByName("child", nullptr).size(), 3);
}

}  // namespace
}  // namespace calv_testing
