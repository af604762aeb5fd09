// Two chains composed side by side by a grid layout on a real context: the
// left cell shows the tinted chain, the right one the plain chain.
#include <gtest/gtest.h>

#include <vector>

#include "effect/Features/Mix/MixFilterColRow.h"
#include "effect/Features/Mix/MixParser.h"
#include "effect/Features/MultiView/MultiViewLuaFilter.h"
#include "effect/Features/MultiView/MultiViewParser.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace {

constexpr unsigned kW = 16;
constexpr unsigned kH = 16;
const VRC::Vec4 kTint(0.5f, 1.0f, 0.25f, 1.0f);

using GlMultiView = chain_test::GlEngineTest;

TEST_F(GlMultiView, TwoChainsRenderSideBySide) {
    std::vector<unsigned char> frame(kW * kH * 4);
    for (size_t i = 0; i < frame.size(); i += 4) {
        frame[i] = 200;
        frame[i + 1] = 120;
        frame[i + 2] = 240;
        frame[i + 3] = 255;
    }
    auto input = upload(frame, kW, kH, "mv_input");

    VQE::MultiViewLuaFilter filter;
    filter.setParam(new VQE::vqe_filter_multi_view_st());
    prepare(filter, "multi_view", kW, kH);
    chain_test::TintFilter tint(kTint);
    VQE::VQEImageProcessFilter plain;
    VQE::MixFilterColRow mix;
    prepare(tint, "tint", kW, kH);
    prepare(plain, "plain", kW, kH);
    prepare(mix, "Mix_side", kW, kH);
    auto* grid = new VQE::vqe_mix_colrow_st();
    grid->columns = 2;
    grid->rows = 1;
    grid->samplerMap = {0, 1};
    grid->needblend = false;
    mix.setParam(grid);
    filter.addProtocolInstance("tint", &tint);
    filter.addProtocolInstance("plain", &plain);
    filter.addProtocolInstance("Mix_side", &mix);
    ASSERT_TRUE(filter.buildRenderChain({{"tint"}, {"plain", "missing"}}));

    VRC::CBundle bundle;
    filter.setInputTexture(input.get(), 0);
    filter.processNewFrame(bundle, 0);
    ASSERT_TRUE(filter.getOutputTexture());
    EXPECT_EQ(filter.getOutputTexture(), mix.getOutputTexture());
    const std::vector<unsigned char> out = read(filter.getOutputTexture());
    CALV_EXPECT_NO_GL_ERROR();
    const std::vector<unsigned char> tintedFrame = chain_test::tinted(frame, kTint);
    for (unsigned y = 0; y < kH; ++y)
        for (unsigned x = 0; x < kW; ++x) {
            const unsigned char* p = &out[(y * kW + x) * 4];
            const unsigned char* e = x < kW / 2 ? &tintedFrame[(y * kW + x) * 4] : &frame[(y * kW + x) * 4];
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(p[c], e[c], 2) << x << "," << y << " channel " << c;
        }
    EXPECT_TRUE(filter.wasDrawn());
}

}  // namespace
