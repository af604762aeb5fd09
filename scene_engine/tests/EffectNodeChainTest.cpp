// Effect-node chains without a device: order and its stability, membership
// from the hierarchy and from exclusion, validity, the rebuild hook, the
// marks on the textures, removal, the node lookup from a component, and the
// scene's command-buffer hand-over.

#include <string>
#include <utility>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EffectNode.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/NodeExclusion.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/tests/SceneFixture.h"

namespace calv_testing {

// A feature-like node: records the chains it is shown and may keep an
// external output while another node follows it.
class RecordingNode : public EffectNode {
    LTG_DECLARE_RTTI(RecordingNode)
public:
    void onRebuildChain(EffectNodeList& chain, int index) override { seen.emplace_back(chain.size(), index); }
    bool keepsExternalOutput() const override { return keeps; }
    bool keeps = false;
    std::vector<std::pair<size_t, int>> seen;
};

LTG_CLASS_RTTI(RecordingNode, EffectNode, "RecordingNode", "calv_testing::RecordingNode", )

void registerChainTestRttis() {
    registerSceneTestRttis();
    InitRTTIOnStart<RecordingNode, EffectNode>();
}

namespace {

class EffectChainTest : public SceneTest {
protected:
    RTTIManager::RegistrationList extraRegistrations() const override { return &registerChainTestRttis; }
    void SetUp() override {
        SceneTest::SetUp();
        makeScene();
    }
    // Pooled objects go back before the instance that owns the pools.
    void TearDown() override {
        m_textures.clear();
        SceneTest::TearDown();
    }
    RenderTexture* texture() {
        RenderTexture* rt = create<RenderTexture>();
        m_textures.emplace_back(rt);
        return rt;
    }
    // A root entity with a node reading one texture and writing another.
    RecordingNode* stage(const std::string& name, int order, int minor, Entity* parent = nullptr) {
        Entity* e = node(name, parent);
        auto* n = addComp<RecordingNode>(e);
        n->setRenderOrder(order);
        n->setMinorOrder(minor);
        n->setDefaultInput(texture());
        Vector outputs;
        outputs.pushBack(Variant(static_cast<Object*>(texture())));
        n->setOutputTextures(outputs);
        return n;
    }
    void frame() { m_scene->onUpdate(0.016); }
    RenderSystem* render() { return m_scene->getRenderSystem(); }
    std::vector<std::string> chain() {
        std::vector<std::string> names;
        for (EffectNode* n : render()->getEffectNodeList()) names.push_back(n->getEntity()->getName());
        return names;
    }
    static RenderTexture* outputOf(EffectNode* n) {
        return static_cast<RenderTexture*>(n->getOutputTextures()[0].getObject());
    }
    using Names = std::vector<std::string>;
    std::vector<SharePtr<RenderTexture>> m_textures;
};

TEST_F(EffectChainTest, WithoutEnabledNodesTheRenderSystemGetsAnEmptyChain) {
    ASSERT_NE(render(), nullptr);
    ASSERT_NE(m_scene->getSystem<EffectNodeSystem>(), nullptr) << "every scene gets the effect-node system by name";
    frame();
    EXPECT_TRUE(render()->getEffectNodeList().empty());
    RecordingNode* only = stage("only", 0, 0);
    frame();
    EXPECT_EQ(chain(), Names{"only"});
    only->setEnable(false);
    frame();
    EXPECT_TRUE(render()->getEffectNodeList().empty()) << "the previous frame's chain is replaced";
}

TEST_F(EffectChainTest, NodesChainByRenderOrderThenMinorOrder) {
    stage("a", 10, 0);
    stage("b", 5, 2);
    stage("c", 5, 1);
    frame();
    EXPECT_EQ(chain(), (Names{"c", "b", "a"}));
}

TEST_F(EffectChainTest, EqualKeysKeepTheirAddOrderFrameAfterFrame) {
    // Enough equal nodes among others that an unstable sort would mix them.
    Names expected;
    for (int i = 0; i < 24; ++i) {
        stage("low" + std::to_string(i), i % 3 == 0 ? 1 : 7, 0);
        stage("eq" + std::to_string(i), 4, 4);
        expected.push_back("eq" + std::to_string(i));
    }
    for (int f = 0; f < 100; ++f) {
        frame();
        Names equal;
        for (const std::string& n : chain())
            if (n.rfind("eq", 0) == 0) equal.push_back(n);
        ASSERT_EQ(equal, expected) << "frame " << f;
    }
}

TEST_F(EffectChainTest, DisabledNodesAndHiddenTreesLeaveTheNextChainAndComeBackInPlace) {
    Entity* group = node("group");
    stage("a", 1, 0);
    RecordingNode* b = stage("b", 2, 0, group);
    stage("c", 3, 0);
    frame();
    EXPECT_EQ(chain(), (Names{"a", "b", "c"}));
    b->setEnable(false);
    frame();
    EXPECT_EQ(chain(), (Names{"a", "c"}));
    b->setEnable(true);
    frame();
    EXPECT_EQ(chain(), (Names{"a", "b", "c"}));
    group->setVisible(false);
    frame();
    EXPECT_EQ(chain(), (Names{"a", "c"})) << "a hidden ancestor takes the node out";
    group->setVisible(true);
    frame();
    EXPECT_EQ(chain(), (Names{"a", "b", "c"}));
}

TEST_F(EffectChainTest, OnlyTheShownTreeOfTwoCompetingPackagesIsChained) {
    RecordingNode* first = stage("packageA", 1, 0);
    RecordingNode* second = stage("packageB", 1, 0);
    for (RecordingNode* n : {first, second}) {
        auto* x = static_cast<EffectNodeExclusion*>(n->getEntity()->addComponentBy(Name("EffectNodeExclusion")));
        x->setSceneKey("face");
    }
    frame();
    EXPECT_EQ(chain(), Names{"packageA"});
    EXPECT_FALSE(second->getEntity()->isVisible());
}

TEST_F(EffectChainTest, EveryChainNodeIsShownTheChainWithItsIndex) {
    RecordingNode* a = stage("a", 1, 0);
    RecordingNode* b = stage("b", 2, 0);
    RecordingNode* off = stage("off", 0, 0);
    off->setEnable(false);
    frame();
    EXPECT_EQ(a->seen, (std::vector<std::pair<size_t, int>>{{2, 0}}));
    EXPECT_EQ(b->seen, (std::vector<std::pair<size_t, int>>{{2, 1}}));
    EXPECT_TRUE(off->seen.empty());
}

TEST_F(EffectChainTest, ChainTexturesAreMarkedExternalAndFlippedSkippingOtherElements) {
    RecordingNode* n = stage("n", 0, 0);
    RenderTexture* extraIn = texture();
    RenderTexture* extraOut = texture();
    Vector inputs;
    inputs.pushBack(Variant(static_cast<Object*>(extraIn)));
    inputs.pushBack(Variant(static_cast<Object*>(n->getEntity())));  // not a texture: skipped
    n->setInputTextures(inputs);
    Vector outputs = n->getOutputTextures();
    outputs.pushBack(Variant(static_cast<Object*>(extraOut)));
    n->setOutputTextures(outputs);
    frame();
    EXPECT_EQ(n->getDefaultInput()->getBuiltInTextureType(), LTGBuiltInTextureType::EXTERNAL);
    EXPECT_EQ(outputOf(n)->getBuiltInTextureType(), LTGBuiltInTextureType::EXTERNAL) << "a one-node chain is last";
    EXPECT_TRUE(extraIn->getYFlipTag());
    EXPECT_TRUE(extraOut->getYFlipTag());
    EXPECT_TRUE(outputOf(n)->getYFlipTag());
    EXPECT_TRUE(n->getValid());
}

TEST_F(EffectChainTest, AFormerLastNodeTurnsNormalAndRecreatesUnlessItKeepsExternalOutputs) {
    for (bool keeps : {false, true}) {
        SCOPED_TRACE(keeps ? "keeps" : "does not keep");
        makeScene();
        m_scene = m_scenes.back();
        RecordingNode* first = stage("first", 1, 0);
        first->keeps = keeps;
        frame();
        RenderTexture* out = outputOf(first);
        ASSERT_EQ(out->getBuiltInTextureType(), LTGBuiltInTextureType::EXTERNAL);
        EXPECT_FALSE(out->isColorDirty()) << "a lent handle needs no storage";
        stage("second", 2, 0);
        frame();
        if (keeps) {
            EXPECT_EQ(out->getBuiltInTextureType(), LTGBuiltInTextureType::EXTERNAL);
            EXPECT_FALSE(out->isColorDirty());
        } else {
            EXPECT_EQ(out->getBuiltInTextureType(), LTGBuiltInTextureType::NORAML);
            EXPECT_TRUE(out->isColorDirty());
            EXPECT_TRUE(out->isColorAttachmentChanged());
        }
    }
}

TEST_F(EffectChainTest, ANodeWithoutUsableOutputOrInputIsInvalidAndStaysSo) {
    EngineLogCapture log;
    RecordingNode* noOutputs = stage("noOutputs", 1, 0);
    noOutputs->setOutputTextures(Vector());
    RecordingNode* notATexture = stage("notATexture", 2, 0);
    Vector wrong;
    wrong.pushBack(Variant(static_cast<Object*>(notATexture->getEntity())));
    notATexture->setOutputTextures(wrong);
    RecordingNode* noInput = stage("noInput", 3, 0);
    noInput->setDefaultInput(nullptr);
    RecordingNode* fine = stage("fine", 4, 0);
    frame();
    frame();
    EXPECT_FALSE(noOutputs->getValid());
    EXPECT_FALSE(notATexture->getValid());
    EXPECT_FALSE(noInput->getValid());
    EXPECT_TRUE(fine->getValid());
    EXPECT_EQ(log.count("has no default input"), 1) << "logged once, not every frame";
    EXPECT_EQ(chain(), (Names{"noOutputs", "notATexture", "noInput", "fine"})) << "invalid nodes stay in the chain";
    // Giving outputs later does not make a node valid by itself.
    Vector outputs;
    outputs.pushBack(Variant(static_cast<Object*>(texture())));
    noOutputs->setOutputTextures(outputs);
    frame();
    EXPECT_FALSE(noOutputs->getValid());
    noOutputs->setValid(true);
    EXPECT_TRUE(noOutputs->getValid());
    noOutputs->setEnable(false);
    EXPECT_FALSE(noOutputs->getValid()) << "valid needs the node enabled in the hierarchy";
}

TEST_F(EffectChainTest, ARemovedNodeLeavesTheListAndTheRenderSystemsCopyAtOnce) {
    RecordingNode* a = stage("a", 1, 0);
    stage("b", 2, 0);
    frame();
    EffectNodeSystem* system = m_scene->getSystem<EffectNodeSystem>();
    ASSERT_EQ(system->getNodes().size(), 2u);
    Entity* owner = a->getEntity();
    ASSERT_TRUE(owner->removeComponent(a));
    EXPECT_EQ(system->getNodes().size(), 1u);
    EXPECT_EQ(chain(), Names{"b"});
    EXPECT_TRUE(system->isDirty());
}

TEST_F(EffectChainTest, ComponentsFindTheNodeOfTheirTreesRoot) {
    RecordingNode* root = stage("root", 0, 0);
    Entity* child = node("child", root->getEntity());
    Entity* grandChild = node("grandChild", child);
    auto* leaf = addComp<MultiComponent>(grandChild);
    EXPECT_EQ(leaf->getEffectNode(), root);
    EXPECT_EQ(root->getEffectNode(), root);
    Entity* loose = node("loose");
    EXPECT_EQ(addComp<MultiComponent>(loose)->getEffectNode(), nullptr);
}

TEST_F(EffectChainTest, ReflectedPropertiesReadAndWriteTheNode) {
    RecordingNode* n = stage("n", 0, 0);
    RTTI* record = n->getRTTI();
    auto prop = [&](const char* name) { return record->getProperty(Name(name), true); };
    ASSERT_NE(prop("renderOrder"), nullptr);
    prop("renderOrder")->set(n, Variant(12));
    prop("minorOrder")->set(n, Variant(3));
    EXPECT_EQ(n->getRenderOrder(), 12);
    EXPECT_EQ(n->getMinorOrder(), 3);
    EXPECT_EQ(prop("defaultInput")->get(n).getObject(), n->getDefaultInput());
    Vector none;
    prop("outputTextures")->set(n, Variant(none));
    EXPECT_EQ(n->getOutputTextures().size(), 0);
    // No device: the instance answers no renderer type, so nothing is stored.
    EXPECT_EQ(int(prop("rendererType")->get(n)), 0);
    n->setRendererType(RendererType::GLES2);
    EXPECT_EQ(int(prop("rendererType")->get(n)), 7);
}

TEST_F(EffectChainTest, CommandBuffersQueueOnTheRenderSystemOrAreDroppedWithoutOne) {
    const int live = TestNode::s_liveCount;
    m_scene->commitCommandBuffer(create<TestNode>());
    ASSERT_EQ(render()->getCommandBuffers().size(), 1u);
    EXPECT_EQ(TestNode::s_liveCount, live + 1) << "held until the render takes it";
    EXPECT_EQ(render()->takeCommandBuffers().size(), 1u);
    EXPECT_EQ(TestNode::s_liveCount, live);

    Scene* bare = makeScene();
    bare->setSystemList({"EventSystem"});
    ASSERT_EQ(bare->getRenderSystem(), nullptr);
    bare->commitCommandBuffer(create<TestNode>());
    EXPECT_EQ(TestNode::s_liveCount, live) << "dropped, not leaked";
    bare->commitCommandBuffer(nullptr);
}

}  // namespace
}  // namespace calv_testing
