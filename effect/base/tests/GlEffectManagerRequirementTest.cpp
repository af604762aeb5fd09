// The requirement of a loaded effect stays in force between chain builds:
// the render manager merges it every frame from the pairs the effect
// manager keeps for it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/base/RenderManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/config/EffectConfig.h"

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

TEST_F(GlEffectManagerRequirement, APackagesOwnModelServesItsAlgorithm) {
    ASSERT_EQ(manager->renderManager()->setEffect(pkg("face_tint"), 0, 1, false, "", nullptr), 1);
    ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.0), 0);
    const auto finals = manager->getFinalAssignedModels();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].name, "faceDetect");
    EXPECT_TRUE(finals[0].requirement.hasAlgorithm(0));
    EXPECT_EQ(finals[0].modelNames, std::vector<std::string>{"face/custom_face.model"});
    // The app's assignment of a higher priority takes the algorithm over.
    manager->setExternalModelnamesWithPriority({"faceDetect"}, {{"face/app.model"}}, {5});
    const auto after = manager->getFinalAssignedModels();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].modelNames, std::vector<std::string>{"face/app.model"});
}

}  // namespace
