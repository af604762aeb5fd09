// The requirement of a loaded effect stays in force between chain builds:
// the render manager merges it every frame from the pairs the effect
// manager keeps for it.

#include <gtest/gtest.h>

#include <string>

#include "effect/base/RenderManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"

namespace {

using GlEffectManagerRequirement = em_test::GlEffectManagerFixture;

std::string pkg(const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/render_pkg/" + name;
}

TEST_F(GlEffectManagerRequirement, AnEffectsRequirementLastsAcrossFramesWithoutRebuilds) {
    ASSERT_EQ(manager->renderManager()->setEffect(pkg("face_tint"), 0, 1, false, "", nullptr), 1);
    for (int frame = 0; frame < 6; ++frame) {
        ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.04 * frame), 0);
        // The first frame loads the effect and builds the chain; the others only merge.
        if (frame == 0) continue;
        EXPECT_TRUE(manager->getNewRequirment().hasAlgorithm(0)) << "frame " << frame;
        EXPECT_FALSE(manager->getEffectAlgorithmPairs().empty()) << "frame " << frame;
    }
    // The pairs name the effect's folder (with a final "/") and its feature.
    const VQE::AlgorithmPairs effects = manager->getEffectAlgorithmPairs();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_TRUE(effects.begin()->second.hasAlgorithm(0));
    EXPECT_EQ(effects.begin()->first.back(), '/');
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
