// Effect-node exclusion: competitions under scene keys, link groups, wildcard
// keys, priorities, the only-hidden kind, and recomputation only on change.

#include "scene_engine/Runtime/Engine/LustrinFramework/NodeExclusion.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {
namespace {

class NodeExclusionTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        makeScene();
    }
    EffectNodeExclusion* exclusion(Entity* e, const std::string& key, int priority = 1000, int group = -1,
                                   LTGExclusiveType type = LTGExclusiveType::ALL) {
        auto* x = static_cast<EffectNodeExclusion*>(e->addComponentBy(Name("EffectNodeExclusion")));
        x->setSceneKey(key);
        x->setPriority(priority);
        x->setGroupId(group);
        x->setExclusiveType(type);
        return x;
    }
    Entity* entity(const std::string& name) { return m_scene->createEntityBy(name); }
    void frame() { m_scene->onUpdate(0.0); }
    NodeExclusionSystem* system() { return m_scene->getSystem<NodeExclusionSystem>(); }
};

TEST_F(NodeExclusionTest, OneAloneIsShownAndOfTwoOnAKeyTheFirstRegistered) {
    Entity* alone = entity("alone");
    exclusion(alone, "solo");
    Entity* x = entity("x");
    Entity* y = entity("y");
    exclusion(x, "a");
    exclusion(y, "a");
    ASSERT_NE(system(), nullptr);
    frame();
    EXPECT_TRUE(alone->isVisible());
    EXPECT_TRUE(x->isVisible());
    EXPECT_FALSE(y->isVisible());
    // The same on every run, in fresh scenes.
    for (int run = 0; run < 5; ++run) {
        SharePtr<Scene> scene(create<Scene>());
        Entity* first = scene->createEntityBy("first");
        Entity* second = scene->createEntityBy("second");
        static_cast<EffectNodeExclusion*>(first->addComponentBy(Name("EffectNodeExclusion")))->setSceneKey("a");
        static_cast<EffectNodeExclusion*>(second->addComponentBy(Name("EffectNodeExclusion")))->setSceneKey("a");
        scene->onUpdate(0.0);
        EXPECT_TRUE(first->isVisible());
        EXPECT_FALSE(second->isVisible());
    }
}

TEST_F(NodeExclusionTest, LinkGroupAcrossKeysShowsBoth) {
    Entity* x = entity("x");
    Entity* y = entity("y");
    exclusion(x, "a", 5, 3);
    exclusion(y, "b", 7, 3);
    frame();
    EXPECT_TRUE(x->isVisible());
    EXPECT_TRUE(y->isVisible());
}

TEST_F(NodeExclusionTest, OnlyExcludedIsHiddenByAStrictlyHigherPriority) {
    struct Case {
        int onlyPriority;
        bool hidden;
    };
    for (const Case c : {Case{3, true}, Case{5, false}, Case{7, false}}) {
        SCOPED_TRACE(c.onlyPriority);
        m_scene = nullptr;
        m_scenes.clear();
        makeScene();
        Entity* x = entity("x");
        Entity* z = entity("z");
        exclusion(x, "a", 5);
        exclusion(z, "a_x", c.onlyPriority, -1, LTGExclusiveType::ONLY_EXCLUDED);
        frame();
        EXPECT_TRUE(x->isVisible());
        EXPECT_EQ(z->isVisible(), !c.hidden);
    }
}

TEST_F(NodeExclusionTest, WildcardsJoinMatchingGroupsOrStartTheirOwn) {
    Entity* f1 = entity("f1");
    Entity* f2 = entity("f2");
    Entity* face = entity("face");
    Entity* hair = entity("hair");
    Entity* hai = entity("hai");
    exclusion(f1, "face_1", 1);
    exclusion(f2, "face_2", 1);
    exclusion(face, "face*", 1);
    exclusion(hair, "hair*", 1);
    exclusion(hai, "hai*", 1);  // joins the group that "hair*" started
    frame();
    EXPECT_TRUE(f1->isVisible());
    EXPECT_TRUE(f2->isVisible());
    EXPECT_FALSE(face->isVisible());  // a later member of both face groups
    EXPECT_TRUE(hair->isVisible());
    EXPECT_FALSE(hai->isVisible());
}

TEST_F(NodeExclusionTest, DisabledCompetitorFollowsItsLinkGroup) {
    Entity* first = entity("first");
    Entity* linked = entity("linked");
    Entity* disabled = entity("disabled");
    exclusion(first, "b");
    exclusion(linked, "b", 1000, 1);
    exclusion(disabled, "a", 1000, 1)->setEnable(false);
    frame();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(linked->isVisible());
    EXPECT_FALSE(disabled->isVisible());  // in no key group, hidden with its link group
}

TEST_F(NodeExclusionTest, OnlyRealChangesRecompute) {
    Entity* x = entity("x");
    EffectNodeExclusion* ex = exclusion(x, "a", 5);
    frame();
    const int after = system()->recomputations();
    x->setVisible(false);  // someone else hid it; no recomputation puts it back
    ex->setPriority(5);
    ex->setSceneKey("a");
    ex->setGroupId(-1);
    ex->setExclusiveType(LTGExclusiveType::ALL);
    frame();
    EXPECT_EQ(system()->recomputations(), after);
    EXPECT_FALSE(x->isVisible());
    ex->setPriority(6);
    frame();
    EXPECT_EQ(system()->recomputations(), after + 1);
    EXPECT_TRUE(x->isVisible());
    ex->setEnable(false);
    frame();
    EXPECT_EQ(system()->recomputations(), after + 2);
}

TEST_F(NodeExclusionTest, RemovingTheHiderShowsNothingByItself) {
    Entity* x = entity("x");
    Entity* z = entity("z");
    EffectNodeExclusion* hider = exclusion(x, "a", 5);
    exclusion(z, "a_x", 3, -1, LTGExclusiveType::ONLY_EXCLUDED);
    frame();
    ASSERT_FALSE(z->isVisible());
    const int before = system()->recomputations();
    x->removeComponent(hider);
    frame();
    EXPECT_EQ(system()->recomputations(), before + 1);
    EXPECT_FALSE(z->isVisible());  // only ever hidden: nothing shows it again
}

}  // namespace
}  // namespace calv_testing
