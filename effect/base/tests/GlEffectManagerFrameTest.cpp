// Frames of a whole effect manager through its real render manager.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/base/tests/RenderManagerTestSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"

namespace {

constexpr unsigned W = em_test::GlEffectManagerFixture::W;
constexpr unsigned H = em_test::GlEffectManagerFixture::H;
using GlEffectManagerFrame = em_test::GlEffectManagerFixture;

TEST_F(GlEffectManagerFrame, FrameWithoutEffectCopiesTheInputAndKeepsOnlyTheRequirementParameters) {
    ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.5), 0);
    auto r = platform::testing::compareRgba(output(), input, W, H, 2, "em_frame_copy");
    EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << "; " << r.actualPath;
    std::vector<std::string> keys;
    manager->frameBundle().GetKeys(keys);
    EXPECT_EQ(keys, std::vector<std::string>{"requireparam"});
    ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.75), 0);
    EXPECT_DOUBLE_EQ(manager->getDeltaTime(), 0.25);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlEffectManagerFrame, AlgorithmPassCodes) {
    VQE::vqe_src_texture_st unknown{src.texture + 1000, W, H};
    EXPECT_EQ(manager->algorithmMultiTexture(&unknown, 1, VQE::vqe_algorithm_param_st()), -152);
    VQE::vqe_src_texture_st known{src.texture, W, H};
    EXPECT_EQ(manager->algorithmMultiTexture(&known, 1, VQE::vqe_algorithm_param_st()), -11);
    EXPECT_EQ(manager->algorithmMultiTexture(&known, 0, VQE::vqe_algorithm_param_st()), -36);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace

namespace {
std::string pkg(const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/render_pkg/" + name;
}

TEST_F(GlEffectManagerFrame, FrameRendersThroughATestChain) {
    ASSERT_EQ(manager->renderManager()->setEffect(pkg("two_tints"), 0, 1, false, "", nullptr), 1);
    // Filters load on the first frame; the chain draws from the second on.
    ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.0), 0);
    ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.04), 0);
    auto r = platform::testing::compareRgba(output(), chain_test::tinted(input, VRC::Vec4(0.5f, 0.5f, 1.f, 1.f)), W,
                                            H, 2, "em_two_tints");
    EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << "; " << r.actualPath;
    CALV_EXPECT_NO_GL_ERROR();
}
}  // namespace
