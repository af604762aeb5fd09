// After a chain build the effect manager's active algorithm manager is
// configured from the new chain's effects: the active effect and, in
// composer mode only, the composer effects with their algorithm graphs.

#include <gtest/gtest.h>

#include <string>

#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/tests/EffectManagerTestSupport.h"

namespace {

std::string package(const std::string& group, const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/" + group + "/" + name;
}

class GlEffectManagerComposerGraph : public em_test::GlEffectManagerFixture {
protected:
    void SetUp() override {
        withSide = true;  // the algorithm manager comes with the algorithm side
        em_test::GlEffectManagerFixture::SetUp();
        graph = manager->getAlgorithmManager();
        ASSERT_NE(graph, nullptr);
        // With a scene engine the graph path is active.
        VQE::AlgorithmManager::InitConfig init;
        init.useEngine = true;
        init.cacheDir = "./";
        graph->init(init);
        graph->initABConfig(1);
        graph->attachAlgorithmManager(&bridge);
        ASSERT_TRUE(graph->isActivated());
    }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.04 * (++clock)), 0);
    }
    std::string activeRoot() { return manager->renderManager()->getActiveEffect()->getResRoot(); }
    std::string composerRoot(const std::string& node) {
        const auto& effects = manager->renderManager()->getComposerEffects();
        auto it = effects.find(node);
        return it == effects.end() ? std::string() : it->second->getResRoot();
    }

    calv_testing::OwnedAlgorithmManager bridgeOwner;

    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    VQE::AlgorithmManager* graph = nullptr;
    int clock = 0;
};

TEST_F(GlEffectManagerComposerGraph, ComposerEffectsJoinTheGraphConfigurationOnlyInComposerMode) {
    const std::string node = package("composer_pkg", "graph");
    ASSERT_EQ(manager->setComposerEnable(true), 0);
    ASSERT_EQ(manager->setComposerEffectNodes({node}), 0);
    ASSERT_EQ(manager->renderManager()->setEffect(package("render_pkg", "two_tints"), 0, 1, false, "", nullptr), 1);
    frames();
    const std::string composer = composerRoot(node);
    ASSERT_FALSE(composer.empty());
    // The active effect first, then the composer effect, whose graph is built.
    EXPECT_EQ(graph->getConfigKey(), ":" + activeRoot() + ":" + composer);
    EXPECT_TRUE(graph->hasEffectGraphs());
    EXPECT_FALSE(graph->isZaskGraphEmpty());
    EXPECT_GT(graph->getGraphAlgorithmConfig().width, 0);

    // Composer mode off: the composer effect is still loaded, but the next
    // chain leaves it out, and its graph goes.
    ASSERT_EQ(manager->setComposerEnable(false), 0);
    ASSERT_EQ(manager->renderManager()->setEffect(package("render_pkg", "two_tints_moved"), 0, 2, false, "", nullptr),
              1);
    frames();
    ASSERT_EQ(composerRoot(node), composer);
    EXPECT_EQ(graph->getConfigKey(), ":" + activeRoot());
    EXPECT_FALSE(graph->hasEffectGraphs());
    EXPECT_TRUE(graph->isZaskGraphEmpty());
    EXPECT_EQ(graph->getGraphAlgorithmConfig().width, 0);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
