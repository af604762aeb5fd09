// The duet layout without GL: the fill-mode table, the fit rectangle and its
// vertices, the priority-wise package configuration and the sizes with the
// effect manager's fallbacks.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "effect/Mosa/Cap/DuetCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "render_core/core/GlobalLists.h"

namespace {

using VQE::DuetCap;
using VRC::Vec2;

TEST(DuetCap, FillModeTable) {
    struct Case {
        Vec2 source, destination;
        int32_t mode;
        float factor;
    } cases[] = {
        // fx = 1280/720, fy = 720/1280.
        {{720, 1280}, {1280, 720}, 2, 1280.f / 720.f},
        {{720, 1280}, {1280, 720}, 3, 720.f / 1280.f},
        {{720, 1280}, {1280, 720}, 4, 720.f / 1280.f},
        {{720, 1280}, {1280, 720}, 5, 1280.f / 720.f},
        // Mode 0: fy only for a portrait source (aspect < 0.75) wider than the destination.
        {{300, 600}, {100, 400}, 0, 400.f / 600.f},
        {{300, 600}, {400, 100}, 0, 400.f / 300.f},
        {{600, 600}, {100, 400}, 0, 100.f / 600.f},
        // Mode 1: fx only for a landscape source (aspect > 4/3) narrower than the destination.
        {{600, 300}, {800, 100}, 1, 800.f / 600.f},
        {{600, 300}, {100, 400}, 1, 400.f / 300.f},
        {{600, 600}, {800, 100}, 1, 100.f / 600.f},
        // No factor: none, unknown, an empty size.
        {{720, 1280}, {1280, 720}, -1, 0.f},
        {{720, 1280}, {1280, 720}, 9, 0.f},
        {{0, 1280}, {1280, 720}, 4, 0.f},
        {{720, 1280}, {1280, 0}, 4, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source.x << "x" << c.source.y << " -> " << c.destination.x << "x"
                                          << c.destination.y << " mode " << c.mode);
        EXPECT_FLOAT_EQ(DuetCap::fillScale(c.source, c.destination, c.mode), c.factor);
    }
}

TEST(DuetCap, FitRectangleAndItsVertices) {
    const VRC::Vec4 r = DuetCap::fitRect({720, 1280}, {1280, 720}, 4);
    EXPECT_FLOAT_EQ(r.z, std::floor(720 * 0.5625f) / 1280.f);
    EXPECT_FLOAT_EQ(r.w, std::floor(1280 * 0.5625f) / 720.f);
    EXPECT_FLOAT_EQ(r.x, -r.z);
    EXPECT_FLOAT_EQ(r.y, -r.w);
    const std::vector<VRC::Vec3> v = VQE::RenderManager::getFitVertexCoord({720, 1280}, {1280, 720}, 4);
    ASSERT_EQ(v.size(), 4u);
    const float corners[4][2] = {{r.x, r.y}, {r.z, r.y}, {r.x, r.w}, {r.z, r.w}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].z, 0.f) << i;
    }
    const VRC::Vec4 full = DuetCap::fitRect({0, 0}, {1280, 720}, 4);
    EXPECT_EQ(std::vector<float>({full.x, full.y, full.z, full.w}), std::vector<float>({-1, -1, 1, 1}))
        << "an empty size gives the full rectangle";
    const std::vector<VRC::Vec3> none = DuetCap::getFitVertexCoord({720, 1280}, {1280, 720}, -1);
    ASSERT_EQ(none.size(), VRC::globalVertexList.size());
    for (size_t i = 0; i < none.size(); ++i) EXPECT_EQ(none[i], VRC::globalVertexList[i]);
}

// Package records cannot be copied.
std::unique_ptr<vqe_effect_st> package(std::vector<vqe_tex_preprocess_st> entries,
                                       vqe_dst_tex_resolution_st dst = {}) {
    std::unique_ptr<vqe_effect_st> p(new vqe_effect_st());
    p->texPreprocess = std::move(entries);
    p->dstTexResolution = dst;
    return p;
}

vqe_tex_preprocess_st entry(int32_t index, int32_t priority, int32_t mode, int32_t reference = 0) {
    vqe_tex_preprocess_st e;
    e.tex_idx = index;
    e.priority = priority;
    e.mode = mode;
    e.tex_ref_idx = reference;
    e.enable = true;
    return e;
}

TEST(DuetCap, TheHigherPriorityEntryWinsWhateverThePackageOrder) {
    for (bool lowFirst : {true, false}) {
        SCOPED_TRACE(lowFirst);
        DuetCap cap;
        const auto low = package({entry(1, 1, 2)});
        const auto high = package({entry(1, 3, 5)});
        cap.resetDuetConfig();
        cap.updateDuetConfig(lowFirst ? *low : *high);
        cap.updateDuetConfig(lowFirst ? *high : *low);
        const VQE::vqe_duet_config_st config = cap.getDuetConfig();
        ASSERT_EQ(config.list.size(), 2u);
        EXPECT_EQ(config.list[1].priority, 3);
        EXPECT_EQ(config.list[1].fillMode, 5);
        EXPECT_FALSE(config.list[0].enable) << "grown entries are zero";
    }
}

TEST(DuetCap, PriorityZeroAfterAResetAndDestinationResolution) {
    DuetCap cap;
    vqe_dst_tex_resolution_st dst;
    dst.enable = true;
    dst.priority = 0;
    dst.scale_x = 2.f;
    dst.scale_y = 3.f;
    cap.updateDuetConfig(*package({entry(2, 0, 4)}, dst));
    VQE::vqe_duet_config_st config = cap.getDuetConfig();
    ASSERT_EQ(config.list.size(), 3u);
    EXPECT_FALSE(config.list[2].enable) << "an empty slot's priority is 0 too";
    EXPECT_TRUE(config.enable);
    EXPECT_FLOAT_EQ(config.scaleX, 1.f);
    EXPECT_FLOAT_EQ(config.scaleY, 1.f);

    dst.priority = 5;
    cap.updateDuetConfig(*package({}, dst));
    config = cap.getDuetConfig();
    EXPECT_EQ(config.priority, 5);
    EXPECT_FLOAT_EQ(config.scaleX, 2.f);
    cap.init();
    config = cap.getDuetConfig();
    EXPECT_EQ(config.priority, 0);
    EXPECT_FLOAT_EQ(config.scaleY, 1.f);
    EXPECT_TRUE(config.enable) << "init keeps the list and the flag";
    cap.resetDuetConfig();
    EXPECT_FALSE(cap.getDuetConfig().enable);
    EXPECT_TRUE(cap.getDuetConfig().list.empty());
}

TEST(DuetCap, TextureIndicesOutsideTheListRangeAreSkipped) {
    DuetCap cap;
    vqe_tex_preprocess_st disabled = entry(1, 9, 4);
    disabled.enable = false;
    cap.updateDuetConfig(*package({entry(-1, 5, 4), entry(64, 5, 4), entry(1 << 30, 5, 4), disabled}));
    EXPECT_TRUE(cap.getDuetConfig().list.empty());
    cap.updateDuetConfig(*package({entry(63, 5, 4)}));
    EXPECT_EQ(cap.getDuetConfig().list.size(), 64u);
}

TEST(DuetCap, SizesFallBackToTheEffectManagersInputSize) {
    DuetCap bare;
    EXPECT_EQ(bare.getDuetWidth(), 0) << "no effect manager";
    EXPECT_EQ(bare.getDuetWidthExternal(), 0);

    VQE::EffectManager manager;
    manager.setDisplayMetric(720, 1280);
    VQE::VQEContextSetter setter(manager.getContext());
    auto* cap = dynamic_cast<DuetCap*>(manager.getContext()->getCapAs<VQE::DuetCapInterface>(VQE::kDuetCap));
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->getDuetWidth(), 720);
    EXPECT_EQ(cap->getDuetHeight(), 1280);
    cap->setDuetWidth(360);
    EXPECT_EQ(cap->getDuetWidth(), 360);
    EXPECT_EQ(cap->getDuetHeight(), 1280);
    // Without a render manager the external size is the input size, unscaled.
    vqe_dst_tex_resolution_st dst;
    dst.enable = true;
    dst.priority = 1;
    dst.scale_x = 0.5f;
    cap->updateDuetConfig(*package({}, dst));
    EXPECT_EQ(cap->getDuetWidthExternal(), 720);
    EXPECT_EQ(cap->getDuetHeightExternal(), 1280);
    // The manager forwards to the capability of the current context.
    manager.setDuetMode(1);
    EXPECT_EQ(cap->getDuetMode(), 1);
    EXPECT_EQ(manager.getDuetWidth(), 360);
}

TEST(DuetCap, OneInputComesBackUnchanged) {
    DuetCap cap;
    VQE::vqe_src_texture_st only;
    only.textureId = 5;
    only.width = 16;
    only.height = 8;
    const std::vector<VQE::vqe_src_texture_st> out = cap.duetAlgoTexAdjust(&only, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].textureId, 5u);
    EXPECT_EQ(out[0].width, 16);
    EXPECT_TRUE(cap.duetAlgoTexAdjust(nullptr, 3).empty());
}

TEST(DuetCap, TouchLayoutIsKept) {
    DuetCap cap;
    EXPECT_EQ(cap.getDuetTouchTransform().get(0, 0), 1.f);
    cap.setDuetTouchTransform(VRC::Mat3(2, 0, 5, 0, 2, 7, 0, 0, 1));
    EXPECT_EQ(cap.getDuetTouchTransform().get(0, 2), 5.f);
    cap.setDuetStickerForbid({VRC::Vec4(0, 0, 1, 1)});
    EXPECT_EQ(cap.getDuetStickerForbid().size(), 1u);
}

}  // namespace
