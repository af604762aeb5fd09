// Composer effects on a real GL context: nodes become effects that render
// beside the active effect, values reach them, brush calls reach their
// features, and scene keys decide which of them draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/RenderManager.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/tests/ComposerTestSupport.h"
#include "effect/base/tests/FeatureTestSupport.h"
#include "effect/base/tests/GlFrameTestSupport.h"
#include "effect/effect_framework/config/EffectContext.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/testing/LogCapture.h"

namespace {

using composer_test::BrushFeature;
using VQE::RenderManager;
using VQE::VQEBaseFeature;

constexpr unsigned W = 16;
constexpr unsigned H = 8;

std::string node(const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/composer_pkg/" + name;
}

class BusHost : public rm_test::RecordingHost {
public:
    VQS::VqeEventSystem* getEventSystem() override { return &bus; }
    VQS::VqeEventSystem bus;
};

class GlRenderManagerComposer : public rm_test::GlFrameTest<W, H> {
protected:
    void SetUp() override {
        GlFrameTest::SetUp();
        composer_test::registerComposerTestTypes();
        rm = std::make_unique<RenderManager>();
        rm->attachContext(&context);
        rm->setEffectListener(&host);
        ASSERT_EQ(rm->init(&host, VRC::ER_GLES30), 0);
        rm->initRenderEngine();
        rm->setComposerEnable(true);
    }
    void TearDown() override {
        rm.reset();
        GlFrameTest::TearDown();
    }
    int frames(int n = 3) {
        int r = 0;
        for (int i = 0; i < n && r == 0; ++i) {
            VRC::CBundle bundle;
            r = rm->processTexture(src.texture, nullptr, W, H, dst.texture, nullptr, bundle);
        }
        return r;
    }
    void expectImage(const std::vector<unsigned char>& expected, const std::string& name) {
        auto r = platform::testing::compareRgba(output(), expected, W, H, 2, name);
        EXPECT_TRUE(r.match) << name << ": max diff " << r.maxDiff << "; " << r.actualPath;
    }
    VQEBaseFeature* featureOf(const std::string& path) {
        auto it = rm->getComposerEffects().find(path);
        if (it == rm->getComposerEffects().end() || it->second->getFeatures().empty()) return nullptr;
        return it->second->getFeatures().front();
    }
    BrushFeature* brushOf(const std::string& path) { return dynamic_cast<BrushFeature*>(featureOf(path)); }
    bool off(const std::string& path) {
        VQEBaseFeature* f = featureOf(path);
        return f && f->getExclusive(VQE::EXCLUSIVE_ALL_PARAM);
    }
    // Builds the nodes' effects, then resolves the scene keys afresh.
    void exclude(const std::vector<std::string>& nodes) {
        rm->setComposerEffectNodes(nodes);
        ASSERT_EQ(frames(), 0);
        rm->_processComposerExclusiveScene(rm->getComposerNodePaths());
    }

    BusHost host;
    VQE::EffectContext context;
    std::unique_ptr<RenderManager> rm;
};

TEST_F(GlRenderManagerComposer, TwoNodesRenderBothAndARemovedNodeStopsDrawing) {
    rm->setComposerEffectNodes({node("red"), node("green")});
    ASSERT_EQ(frames(), 0);
    EXPECT_TRUE(rm->checkComposerEffectExist(node("red")));
    EXPECT_TRUE(rm->checkComposerEffectExist(node("green")));
    ASSERT_EQ(rm->getCurrentComposerEffects().size(), 2u);
    expectImage(chain_test::tinted(input, VRC::Vec4(0.5f, 0.5f, 1.f, 1.f)), "composer_red_green");

    rm->setComposerEffectNodes({node("red")});
    ASSERT_EQ(frames(1), 0);
    expectImage(chain_test::tinted(input, rm_test::kRedHalf), "composer_red_only");
    EXPECT_FALSE(rm->checkComposerEffectExist(node("green")));
    EXPECT_EQ(rm->getCurrentComposerEffects().size(), 1u);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRenderManagerComposer, ValueWaitsForItsNodeAndIsDeliveredOnce) {
    rm->updateComposerEffectNode(node("brush"), "smooth", 0.25f);
    ASSERT_EQ(frames(1), 0);
    EXPECT_EQ(rm->getPendingNodeValueCount(), 1u);  // no node has this path yet
    rm->setComposerEffectNodes({node("brush")});
    ASSERT_EQ(frames(1), 0);
    BrushFeature* brush = brushOf(node("brush"));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(rm->getPendingNodeValueCount(), 0u);
    EXPECT_FLOAT_EQ(brush->values["smooth"], 0.25f);
    EXPECT_EQ(brush->events, (std::vector<std::string>{node("brush") + "|smooth"}));
    float out = 0.f;
    EXPECT_EQ(rm->getComposerEffectNodeValue(node("brush"), "smooth", out), 0);
    EXPECT_FLOAT_EQ(out, 0.25f);
    EXPECT_EQ(rm->getComposerEffectNodeValue(node("brush"), "other", out), -1);
    ASSERT_EQ(frames(1), 0);
    EXPECT_EQ(brush->events.size(), 1u);
}

TEST_F(GlRenderManagerComposer, ValueForTheActiveEffectGoesToItAndThroughTheBus) {
    feature_test::NtfCounter<VQS::ComposerNodeEvent> counter(&host.bus);
    ASSERT_EQ(rm->setEffect(node("brush"), 0, 1, false, "", nullptr), 1);
    ASSERT_EQ(frames(), 0);
    ASSERT_NE(rm->getActiveEffect(), nullptr);
    rm->updateComposerEffectNode(node("brush") + "/", "w", 0.75f);
    ASSERT_EQ(frames(1), 0);
    auto* brush = dynamic_cast<BrushFeature*>(rm->getActiveEffect()->getFeatures().front());
    ASSERT_NE(brush, nullptr);
    EXPECT_FLOAT_EQ(brush->values["w"], 0.75f);
    host.bus.processNtf(16);
    ASSERT_EQ(counter.received.size(), 1u);
    EXPECT_STREQ(counter.received[0].tag, "w");
    EXPECT_FLOAT_EQ(counter.received[0].value, 0.75f);
}

TEST_F(GlRenderManagerComposer, ReloadBuildsTheNodeAnew) {
    rm->setComposerEffectNodes({node("brush")});
    ASSERT_EQ(frames(), 0);
    auto before = rm->getComposerEffects().at(node("brush"));
    rm->reloadComposerEffectNodes({node("brush")});
    ASSERT_EQ(frames(), 0);
    EXPECT_NE(rm->getComposerEffects().at(node("brush")), before);
}

TEST_F(GlRenderManagerComposer, MissingPackageIsRetriedQuietlyUntilItAppears) {
    namespace fs = std::filesystem;
    const std::string later = platform::testing::scratchDir("composer_nodes", "appears_later") + "/green";
    fs::remove_all(later);
    {
        calv_test::LogCapture log;
        rm->setComposerEffectNodes({node("red"), later});
        ASSERT_EQ(frames(), 0);
        EXPECT_TRUE(log.contains("_buildComposerEffect: effectParser->parse fail, path:" + later));
    }
    expectImage(chain_test::tinted(input, rm_test::kRedHalf), "composer_red_beside_missing");
    {
        // Later frames neither log about the missing package nor rebuild the chain.
        calv_test::LogCapture log;
        ASSERT_EQ(frames(3), 0);
        for (const std::string& line : log.all()) EXPECT_EQ(line.find(later), std::string::npos) << line;
        EXPECT_FALSE(rm->isShouldRebuildChain());
    }
    // The package appears: the next frames build and draw it.
    fs::copy(node("green"), later, fs::copy_options::recursive);
    ASSERT_EQ(frames(), 0);
    EXPECT_TRUE(rm->checkComposerEffectExist(later));
    expectImage(chain_test::tinted(input, VRC::Vec4(0.5f, 0.5f, 1.f, 1.f)), "composer_missing_appeared");
}

TEST_F(GlRenderManagerComposer, BrushCallsReachTheFeatureWithTheNodeKey) {
    rm->setComposerEffectNodes({node("brush")});
    ASSERT_EQ(frames(), 0);
    BrushFeature* brush = brushOf(node("brush"));
    ASSERT_NE(brush, nullptr);
    const std::string keyed = node("brush") + ";stroke";
    float point[2] = {0.f, 0.f};
    bool overlapped = false;
    EXPECT_EQ(rm->setComposerBrush2DFilterEnable(keyed, true), 0);
    EXPECT_EQ(rm->setComposerBrush2DFilterParam(node("brush"), nullptr), 0);
    EXPECT_EQ(rm->getComposerBrush2DFilterParam(keyed, nullptr), 0);
    EXPECT_EQ(rm->clearComposerBrush2DFilterStrokes(keyed), 0);
    EXPECT_EQ(rm->undoComposerBrush2DFilterStroke(keyed), 0);
    EXPECT_EQ(rm->redoComposerBrush2DFilterStroke(keyed), 0);
    EXPECT_EQ(rm->getComposerBrush2DFilterStrokes(node("brush"), nullptr), 0);
    EXPECT_EQ(rm->setComposerBrush2DFilterStrokes(node("brush"), nullptr, true), 0);
    EXPECT_EQ(rm->setComposerBrush2DStrokesAlpha(node("brush"), point, 2), 0);
    EXPECT_EQ(rm->getComposerBrush2DOverlapped(keyed, point, overlapped), 0);
    EXPECT_TRUE(overlapped);
    const std::vector<std::string> expected = {"enable stroke 1", "setParam ",     "getParam stroke", "clear stroke",
                                               "undo stroke",     "redo stroke",   "getStrokes ",     "setStrokes ",
                                               "alpha  2",        "overlapped stroke"};
    EXPECT_EQ(brush->calls, expected);

    // A feature that declines: -1 without a log line.
    brush->handles = false;
    {
        calv_test::LogCapture log;
        EXPECT_EQ(rm->undoComposerBrush2DFilterStroke(keyed), -1);
        EXPECT_FALSE(log.contains("can't find nodePath"));
    }
    calv_test::LogCapture log;
    EXPECT_EQ(rm->undoComposerBrush2DFilterStroke(node("nowhere") + ";k"), -1);
    EXPECT_TRUE(log.contains("undoComposerBrush2DFilterStroke : can't find nodePath: " + node("nowhere") + ";k"));
    EXPECT_EQ(rm->clearComposerBrush2DFilterStrokes(";k"), -1);
}

TEST_F(GlRenderManagerComposer, EqualFeatureKeysGoToTheNewerNode) {
    exclude({node("face_a"), node("face_b")});
    EXPECT_TRUE(off(node("face_a")));
    EXPECT_FALSE(off(node("face_b")));
    // Set again in the other order: face_a is now the newer one.
    exclude({node("face_b"), node("face_a")});
    EXPECT_FALSE(off(node("face_a")));
    EXPECT_TRUE(off(node("face_b")));
}

TEST_F(GlRenderManagerComposer, FeatureKeyForAComposerKeyOfNoNodeIsIgnored) {
    exclude({node("face_a"), node("face_keyed")});
    EXPECT_FALSE(off(node("face_a")));
    EXPECT_FALSE(off(node("face_keyed")));
}

TEST_F(GlRenderManagerComposer, WildcardEffectKeyAgainstFeatureKeysContainingItsPrefix) {
    struct Case {
        const char* effect;
        const char* feature;
        bool effectOff;
        bool featureOff;
    };
    const Case cases[] = {
        {"filter2000", "key_FilterX", false, true},   // higher priority holds, even against a newer node
        {"filter2000", "key_MyFilter", false, true},  // a key that only contains the prefix is reached too
        {"filter1000", "key_FilterX", true, false},   // equal priorities: the newer node wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " " + c.feature);
        exclude({node(c.effect), node(c.feature)});
        EXPECT_EQ(off(node(c.effect)), c.effectOff);
        EXPECT_EQ(off(node(c.feature)), c.featureOff);
    }
}

TEST_F(GlRenderManagerComposer, DebugTextsOfTheChain) {
    rm->setComposerEffectNodes({node("red"), node("green"), node("brush")});
    ASSERT_EQ(frames(), 0);
    std::string info = "x";
    EXPECT_EQ(rm->getInfoString(info), 0);
    EXPECT_EQ(info, "");
    testing::internal::CaptureStdout();
    rm->showFeatureDebugInfo();
    const std::string printed = testing::internal::GetCapturedStdout();
    // Three composer features and the terminal one: a group of three and one of one.
    size_t lines = 0;
    for (size_t at = printed.find("==>"); at != std::string::npos; at = printed.find("==>", at + 1)) ++lines;
    EXPECT_EQ(lines, 4u);
    EXPECT_NE(printed.find("===111 {["), std::string::npos);
    size_t groups = 0;
    for (size_t at = printed.find("==>\n"); at != std::string::npos; at = printed.find("==>\n", at + 1)) ++groups;
    EXPECT_EQ(groups, 2u);
}

TEST_F(GlRenderManagerComposer, ScriptTexturesFromPixels) {
    const std::vector<unsigned char> pixels(4 * 2 * 4, 200);
    EXPECT_EQ(RenderManager::convertImageToTexture(nullptr, "t", pixels.data(), 4, 2, VRC::PF_RGBA8), nullptr);
    VRC::Texture* texture = RenderManager::convertImageToTexture(rm.get(), "script_tex", pixels.data(), 4, 2,
                                                                 VRC::PF_RGBA8);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getWidth(), 4u);
    EXPECT_EQ(texture->getHeight(), 2u);
    VRC::TextureManager* textures = rm->getRenderEngine()->getTextureManager();
    EXPECT_EQ(textures->getTexture("script_tex"), texture);
    RenderManager::destroyConvertedTexture(rm.get(), "script_tex");
    EXPECT_EQ(textures->getTexture("script_tex"), nullptr);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
