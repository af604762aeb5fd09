// Fitting a partner texture to its reference size on a real context: one
// base-shader pass into the fit rectangle with black around it, textures kept
// by name in the render engine, and partners of the right size passed on.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effect/Mosa/Cap/DuetCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/RenderManager.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace {

using VQE::DuetCap;

class GlDuetCap : public em_test::GlEffectManagerFixture {
protected:
    void SetUp() override {
        GlEffectManagerFixture::SetUp();
        setter.reset(new VQE::VQEContextSetter(manager->getContext()));
        duet = dynamic_cast<DuetCap*>(manager->getContext()->getCapAs<VQE::DuetCapInterface>(VQE::kDuetCap));
        ASSERT_NE(duet, nullptr);
        reference = makeTarget(1280, 720);
        manager->renderManager()->initRenderEngine();
        ASSERT_NE(textures(), nullptr);
    }
    void TearDown() override {
        destroyTarget(reference);
        for (Target& t : partners) destroyTarget(t);
        setter.reset();
        GlEffectManagerFixture::TearDown();
    }
    Target& partner(int width, int height, float r, float g, float b) {
        partners.push_back(makeTarget(width, height));
        glBindFramebuffer(GL_FRAMEBUFFER, partners.back().framebuffer);
        glClearColor(r, g, b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return partners.back();
    }
    // Texture 1 fitted to texture `ref` with `mode`.
    void configure(int32_t mode, int32_t ref = 0) {
        vqe_effect_st package;
        vqe_tex_preprocess_st e;
        e.tex_idx = 1;
        e.tex_ref_idx = ref;
        e.mode = mode;
        e.priority = 1;
        e.enable = true;
        package.texPreprocess.push_back(e);
        duet->resetDuetConfig();
        duet->updateDuetConfig(package);
    }
    std::vector<VQE::vqe_src_texture_st> sources(const Target& second, int width, int height) {
        std::vector<VQE::vqe_src_texture_st> s(2);
        s[0].textureId = reference.texture;
        s[0].width = 1280;
        s[0].height = 720;
        s[1].textureId = second.texture;
        s[1].width = width;
        s[1].height = height;
        return s;
    }
    std::vector<unsigned char> readTexture(unsigned texture, int width, int height) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        std::vector<unsigned char> out = readPixels(width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return out;
    }
    VRC::TextureManager* textures() { return manager->renderManager()->getRenderEngine()->getTextureManager(); }

    std::unique_ptr<VQE::VQEContextSetter> setter;
    DuetCap* duet = nullptr;
    Target reference;
    std::vector<Target> partners;
};

TEST_F(GlDuetCap, APortraitPartnerIsFittedInsideALandscapeReference) {
    Target& portrait = partner(720, 1280, 1.f, 0.f, 0.f);
    configure(4);
    std::vector<VQE::vqe_src_texture_st> in = sources(portrait, 720, 1280);
    const std::vector<VQE::vqe_src_texture_st> out = duet->duetAlgoTexAdjust(in.data(), 2);
    CALV_EXPECT_NO_GL_ERROR();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].textureId, reference.texture) << "texture 0 passes unchanged";
    EXPECT_EQ(out[1].width, 1280);
    EXPECT_EQ(out[1].height, 720);
    EXPECT_NE(out[1].textureId, portrait.texture);
    VRC::Texture* target = textures()->getTexture("fitDst_1");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getTextureId(), out[1].textureId);

    // Fit rectangle x = floor(720 * 0.5625) / 1280, y = floor(1280 * 0.5625) / 720 = 1: a
    // 405-pixel-wide red band in the middle (columns 437.5 to 842.5), black on both sides.
    const std::vector<unsigned char> pixels = readTexture(out[1].textureId, 1280, 720);
    CALV_EXPECT_NO_GL_ERROR();
    auto at = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * 1280 + x) * 4]; };
    int wrong = 0;
    for (int y = 0; y < 720; y += 7) {
        for (int x = 0; x < 1280; ++x) {
            if (x >= 436 && x <= 843) continue;  // the edges are shared by both sides
            const unsigned char* p = at(x, y);
            const bool inside = x > 437 && x < 842;
            const bool ok = inside ? (p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] == 255)
                                   : (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255);
            if (!ok && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y << " " << int(p[0]) << " " << int(p[3]);
        }
        for (int x = 438; x < 842; ++x) {
            const unsigned char* p = at(x, y);
            if (!(p[0] == 255 && p[1] == 0 && p[2] == 0) && ++wrong < 5) ADD_FAILURE() << "inside " << x << "," << y;
        }
    }
    EXPECT_EQ(wrong, 0);

    // The next frame reuses the named textures.
    const std::vector<VQE::vqe_src_texture_st> again = duet->duetAlgoTexAdjust(in.data(), 2);
    EXPECT_EQ(again[1].textureId, out[1].textureId);
}

TEST_F(GlDuetCap, APartnerOfTheReferenceSizePassesAsItsWrapper) {
    Target& same = partner(1280, 720, 0.f, 1.f, 0.f);
    configure(4);
    std::vector<VQE::vqe_src_texture_st> in = sources(same, 1280, 720);
    const std::vector<VQE::vqe_src_texture_st> out = duet->duetAlgoTexAdjust(in.data(), 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].textureId, same.texture);
    VRC::Texture* wrapper = textures()->getTexture("fitSrc_1");
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getTextureId(), same.texture);
    EXPECT_EQ(textures()->getTexture("fitDst_1"), nullptr) << "nothing was drawn";
}

TEST_F(GlDuetCap, NegativeModesAndReferencesDrawNothingOrFallBackToTextureZero) {
    Target& portrait = partner(720, 1280, 0.f, 0.f, 1.f);
    std::vector<VQE::vqe_src_texture_st> in = sources(portrait, 720, 1280);
    configure(-1);
    EXPECT_EQ(duet->duetAlgoTexAdjust(in.data(), 2)[1].textureId, portrait.texture) << "mode -1: no fitting";
    configure(4, -3);
    const auto fallback = duet->duetAlgoTexAdjust(in.data(), 2);
    EXPECT_EQ(fallback[1].width, 1280) << "a negative reference fits to texture 0 with mode 0";
    EXPECT_EQ(fallback[1].height, 720);
    configure(4, 5);
    EXPECT_EQ(duet->duetAlgoTexAdjust(in.data(), 2)[1].width, 1280) << "a reference past the count: texture 0";
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlDuetCap, TheExternalSizeIsScaledOnceARenderManagerExists) {
    vqe_effect_st package;
    package.dstTexResolution.enable = true;
    package.dstTexResolution.priority = 2;
    package.dstTexResolution.scale_x = 0.55f;
    package.dstTexResolution.scale_y = 2.0f;
    duet->resetDuetConfig();
    duet->updateDuetConfig(package);
    // The manager's input is W x H = 16 x 8.
    EXPECT_EQ(duet->getDuetWidthExternal(), 8) << "floor(0.55 * 16)";
    EXPECT_EQ(duet->getDuetHeightExternal(), 16);
    EXPECT_EQ(duet->getDuetWidth(), 16) << "the internal size is not scaled";
}

TEST_F(GlDuetCap, ASourceWithoutATextureKeepsItsOwnPixels) {
    configure(4);
    Target& unused = partner(8, 8, 0.f, 0.f, 0.f);
    std::vector<VQE::vqe_src_texture_st> in = sources(unused, 720, 1280);
    static const uint8_t pixels[4] = {1, 2, 3, 4};
    in[1].textureId = 0;
    in[1].cpuBuffer = pixels;
    const auto out = duet->duetAlgoTexAdjust(in.data(), 2);
    EXPECT_EQ(out[1].textureId, 0u);
    EXPECT_EQ(out[1].cpuBuffer, pixels);
    EXPECT_EQ(out[1].width, 720);
    EXPECT_EQ(textures()->getTexture("fitDst_1"), nullptr);
}

TEST_F(GlDuetCap, FitDrawReportsMissingParts) {
    VRC::RenderEngine* engine = manager->renderManager()->getRenderEngine();
    VRC::Texture* t = textures()->getOrCreate("probe", VRC::TT_2D, 4, 4, 0, VRC::PF_RGBA8, false);
    EXPECT_EQ(DuetCap::fitDraw(nullptr, t, t, 4), -1);
    EXPECT_EQ(DuetCap::fitDraw(engine, nullptr, t, 4), -1);
    EXPECT_EQ(DuetCap::fitDraw(engine, t, nullptr, 4), -1);
    VRC::Texture* empty = textures()->createTexture("empty", 0u, VRC::TT_2D, 0, 0, VRC::PF_RGBA8);
    EXPECT_EQ(DuetCap::fitDraw(engine, empty, t, 4), -1) << "an empty size draws nothing";
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
