// Frames of a whole effect manager through its real render manager.

#include <gtest/gtest.h>

#include <cstring>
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

#include "effect/base/AuxiliaryData.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace {

// Keeps what the app-supplied results look like while the frame runs.
class AuxObserver : public VQE::VQEController {
public:
    double updateAlgorithmResult(VRC::CBundle& b, double time) override {
        face = static_cast<const algorithm_result_face_st*>(b.GetHandle("fake_face"));
        faceCount = face ? face->face_info.face_count : -1;
        matting = static_cast<const VQE::BridgeMattingResult*>(b.GetHandle("matting"));
        hair = static_cast<const algorithm_result_hair_color_st*>(b.GetHandle("haircolor"));
        hasArKey = b.ContainsKey("ar_pose_handle");
        ar = static_cast<const VQE::BridgeArPose*>(b.GetHandle("ar_pose_handle"));
        const VRC::CBundle* music = b.GetBundle("musicEffectData");
        volume = music ? music->GetFloat("musicEffectVolume") : -1.0f;
        return time;
    }
    const algorithm_result_face_st* face = nullptr;
    int faceCount = -1;
    const VQE::BridgeMattingResult* matting = nullptr;
    const algorithm_result_hair_color_st* hair = nullptr;
    bool hasArKey = false;
    const VQE::BridgeArPose* ar = nullptr;
    float volume = -1.0f;
};

TEST_F(GlEffectManagerFrame, AppSuppliedResultsReachTheFrameAndLastOneFrame) {
    AuxObserver seen;
    manager->setAssociatedVQEController(&seen);
    algorithm_result_face_st faces;
    faces.face_info.face_count = 2;
    faces.face_info.base_infos[1].id = 77;
    const int32_t matting = 3;
    VQE::vqe_hair_color_record_st hair;
    hair.index = 4;
    hair.value1 = 2;
    const float box[4] = {0.1f, 0.2f, 0.7f, 0.9f};
    std::memcpy(hair.color, box, sizeof(box));
    hair.value2 = 9;
    const float volume = 0.5f;
    VQE::vqe_auxiliary_data_st aux;
    aux.face = &faces;
    aux.mattingIndex = &matting;
    aux.hairColor = &hair;
    aux.musicVolume = &volume;

    ASSERT_EQ(manager->processTextureAux(src.texture, nullptr, dst.texture, nullptr, &aux), 0);
    ASSERT_NE(seen.face, nullptr);
    EXPECT_NE(seen.face, &faces) << "the instance keeps its own copy";
    EXPECT_EQ(seen.faceCount, 2);
    EXPECT_EQ(seen.face->face_info.base_infos[1].id, 77);
    ASSERT_NE(seen.matting, nullptr);
    EXPECT_EQ(seen.matting->index, 3);
    ASSERT_NE(seen.hair, nullptr);
    // The app's record arrives as the one hair record type of the bundle.
    EXPECT_EQ(seen.hair->reserved, 4);
    EXPECT_EQ(seen.hair->rotateType, 2);
    EXPECT_FLOAT_EQ(seen.hair->rect.left, 0.1f);
    EXPECT_FLOAT_EQ(seen.hair->rect.top, 0.2f);
    EXPECT_FLOAT_EQ(seen.hair->rect.right, 0.7f);
    EXPECT_FLOAT_EQ(seen.hair->rect.bottom, 0.9f);
    EXPECT_FLOAT_EQ(seen.hair->reflection, 9.f);
    EXPECT_EQ(seen.hair->width, 0);
    EXPECT_TRUE(seen.hasArKey);
    EXPECT_EQ(seen.ar, nullptr) << "no pose given: the handle is none";
    EXPECT_FLOAT_EQ(seen.volume, 0.5f);
    const algorithm_result_face_st* kept = seen.face;
    const algorithm_result_hair_color_st* keptHair = seen.hair;

    // A frame refused for a missing texture leaves the results alone.
    EXPECT_EQ(manager->processTextureAux(0, nullptr, dst.texture, nullptr, &aux), -36);
    EXPECT_EQ(kept->face_info.face_count, 2);

    // The next frame starts from no app results; only the pose is given.
    VQE::vqe_ar_pose_st pose;
    pose.matrix[0] = 2.0f;
    VQE::vqe_auxiliary_data_st poseOnly;
    poseOnly.arPose = &pose;
    ASSERT_EQ(manager->processTextureAux(src.texture, nullptr, dst.texture, nullptr, &poseOnly), 0);
    EXPECT_EQ(seen.face, nullptr);
    EXPECT_EQ(kept->face_info.face_count, 0);
    EXPECT_EQ(keptHair->reserved, -1);
    EXPECT_FLOAT_EQ(keptHair->rect.right, 0.f);
    EXPECT_EQ(seen.hair, nullptr) << "no hair record given";
    ASSERT_NE(seen.ar, nullptr);
    EXPECT_TRUE(seen.ar->valid);
    EXPECT_FLOAT_EQ(seen.ar->pose.matrix[0], 2.0f);
    manager->setAssociatedVQEController(nullptr);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
