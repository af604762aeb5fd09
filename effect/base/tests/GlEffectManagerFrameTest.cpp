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

#include "effect/base/CapabilityNames.h"
#include "effect/base/DuetCapInterface.h"
#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "effect/base/VQEContext.h"
#include "effect/base/VQEController.h"
#include "render_core/core/Texture.h"

namespace {

// Sees the frame bundle and the render cache while the frame runs.
class FrameObserver : public VQE::VQEController {
public:
    explicit FrameObserver(VQE::EffectManager* m) : manager(m) {}
    double updateAlgorithmResult(VRC::CBundle& bundle, double time) override {
        duetDuringFrame = bundle.ContainsKey("_DUET_MODE_") && bundle.GetBool("_DUET_MODE_");
        cachedDuringFrame = manager->getRenderCache()->hasRenderCache("MULTISRC_1_0");
        return time;
    }
    VQE::EffectManager* manager;
    bool duetDuringFrame = false;
    bool cachedDuringFrame = false;
};

class SizeDuet : public VQE::DuetCapInterface {
public:
    void duetAlgoTexAdjust(std::vector<VQE::vqe_src_texture_st>&) override {}
    void setDuetWidth(int32_t w) override { width = w; }
    void setDuetHeight(int32_t h) override { height = h; }
    int32_t width = 0, height = 0;
};

TEST_F(GlEffectManagerFrame, SeveralSourcesDrawTheFirstAndShareTheOthersThroughTheRenderCache) {
    FrameObserver observer(manager.get());
    manager->setAssociatedVQEController(&observer);
    SizeDuet duet;
    manager->getContext()->registerCap(VQE::kDuetCap, static_cast<VQE::DuetCapInterface*>(&duet));
    Target second = makeTarget(W, H);
    upload(second, std::vector<unsigned char>(W * H * 4, 200));
    const VQE::vqe_src_texture_st sources[2] = {{src.texture, W, H}, {second.texture, W, H}};
    const VQE::vqe_src_texture_st out{dst.texture, W, H};

    ASSERT_EQ(manager->processTextures(sources, 2, out, 0.5), 0);
    EXPECT_TRUE(observer.duetDuringFrame);
    EXPECT_TRUE(observer.cachedDuringFrame);
    EXPECT_FALSE(manager->frameBundle().GetBool("_DUET_MODE_")) << "duet mode ends with the call";
    EXPECT_EQ(duet.width, static_cast<int32_t>(W));
    EXPECT_EQ(duet.height, static_cast<int32_t>(H));
    auto r = platform::testing::compareRgba(output(), input, W, H, 2, "em_several_sources");
    EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << "; " << r.actualPath;
    for (const char* name : {"MULTISRC_1_0", "MULTISRC_1_1"}) {
        auto texture = manager->getRenderCache()->getRenderCacheTexture(name);
        ASSERT_TRUE(texture) << name;
        EXPECT_EQ(texture->getTextureId(), second.texture);
    }
    EXPECT_FALSE(manager->getRenderCache()->hasRenderCache("MULTISRC_0_0")) << "the first source is drawn, not cached";

    // The second form needs real textures.
    const VQE::vqe_src_texture_st none{0, W, H};
    EXPECT_EQ(manager->processTexturesAux(sources, 2, none, 0), -36);

    manager->getContext()->registerCap(VQE::kDuetCap, nullptr);
    manager->setAssociatedVQEController(nullptr);
    manager.reset();
    EXPECT_EQ(glIsTexture(second.texture), GL_TRUE) << "the app's texture outlives the cache entry";
    destroyTarget(second);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlEffectManagerFrame, SeveralInputsAndOutputsGoThroughTheRenderManager) {
    const VQE::vqe_texture_param_st records[2] = {
        {src.texture, static_cast<int32_t>(W), static_cast<int32_t>(H), nullptr, VQE::RenderManager::kUsageInput},
        {dst.texture, static_cast<int32_t>(W), static_cast<int32_t>(H), nullptr, VQE::RenderManager::kUsageOutput}};
    ASSERT_EQ(manager->processTextureMimo(records, 2, 0.25), 0);
    auto r = platform::testing::compareRgba(output(), input, W, H, 2, "em_mimo");
    EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << "; " << r.actualPath;
    std::vector<std::string> keys;
    manager->frameBundle().GetKeys(keys);
    EXPECT_EQ(keys, std::vector<std::string>{"requireparam"});
    EXPECT_DOUBLE_EQ(manager->getTimeStamp(), 0.25);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlEffectManagerFrame, AppTexturesEnterAndLeaveTheRenderCacheByName) {
    ASSERT_EQ(manager->addExternalTextureToRenderCache("user_tex", src.texture, W, H), 0);
    auto texture = manager->getRenderCache()->getRenderCacheTexture("user_tex");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getWidth(), W);
    EXPECT_TRUE(manager->getRenderCache()->hasExternUserTexture("user_tex"));
    texture.reset();
    ASSERT_EQ(manager->addExternalTextureToRenderCache("user_tex", 0, W, H), 0);
    EXPECT_FALSE(manager->getRenderCache()->hasRenderCache("user_tex"));
    EXPECT_FALSE(manager->getRenderCache()->hasExternUserTexture("user_tex"));
    EXPECT_EQ(manager->addExternalTextureToRenderCache("", src.texture, W, H), -1);
    EXPECT_EQ(manager->addExternalTextureToRenderCache("bad", src.texture, 0, H), -1);
    EXPECT_EQ(glIsTexture(src.texture), GL_TRUE);
}

}  // namespace
