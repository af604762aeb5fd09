// The four colour render filters on a real render engine, against the CPU
// reference, with the shipped demo filter images.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/VQEGlobalFilterPoolManager.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterV2.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterV2ColorShift.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterV2TwoColor.h"
#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/testing/LogCapture.h"

using namespace calv_test;
using namespace VQE;

namespace {

constexpr unsigned W = 64;
constexpr unsigned H = 40;

std::string image(const std::string& name) { return colourFilterResources() + name + "/" + name + "/" + name + ".png"; }

class GlColourFilter : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_frameBytes = makeTestFrame(W, H);
        m_frameImage = FloatImage::fromRgba8(m_frameBytes.data(), W, H);
        m_frame = upload(m_frameBytes, W, H);
    }
    void TearDown() override {
        m_frame = VRC::SharePtr<VRC::Texture>();
        GlEngineTest::TearDown();
    }

    // Runs one frame through the filter and reads its output.
    std::vector<unsigned char> run(VQEGlobalFilterBase& filter) {
        if (!filter.getRenderEngine()) prepare(filter, filter.getClassName(), W, H);
        filter.setInputTexture(m_frame.get(), 0);
        VRC::CBundle bundle;
        filter.processNewFrame(bundle, 0);
        VRC::Texture* out = filter.getStageOutputTexture();
        EXPECT_NE(out, nullptr);
        return out ? read(out) : std::vector<unsigned char>();
    }

    void expectReference(const std::vector<unsigned char>& actual, const ColourFilterParams& p, const std::string& left,
                         const std::string& right, const std::string& name, int tolerance = 2) {
        const auto expected = renderReference(p, m_frameImage, FloatImage::load(image(left)), FloatImage::load(image(right)));
        expectImage(actual, expected, W, H, tolerance, "colour_render_" + name);
    }

    std::vector<unsigned char> m_frameBytes;
    FloatImage m_frameImage;
    VRC::SharePtr<VRC::Texture> m_frame;
};

TEST_F(GlColourFilter, IdentityTableLeavesTheFrame) {
    VQEGlobalFilterV2 filter;
    filter.loadInitFilterPath(image("identity"));
    filter.updateDividedPosition(1.f);
    expectImage(run(filter), m_frameBytes, W, H, 1, "colour_render_identity");
}

TEST_F(GlColourFilter, LookupTableIntensities) {
    VQEGlobalFilterV2 filter;
    filter.loadInitFilterPath(image("warm"));
    filter.updateDividedPosition(1.f);
    for (float intensity : {1.f, 0.5f, 0.f}) {
        filter.setIntensity(intensity);
        ColourFilterParams p;
        p.leftIntensity = p.rightIntensity = intensity;
        expectReference(run(filter), p, "warm", "warm", "warm_" + std::to_string(intensity));
    }
    // Intensity 0 gives the frame back.
    expectImage(run(filter), m_frameBytes, W, H, 1, "colour_render_warm_zero");
}

TEST_F(GlColourFilter, SwipeLineSplitsLeftAndRight) {
    VQEGlobalFilterV2 filter;
    filter.loadTwoFilterPath(image("warm"), image("mono"), 0.5f);
    filter.updateDividedPosition(0.5f);
    filter.setRightIntensity(0.8f);
    const auto out = run(filter);
    ColourFilterParams p;
    p.position = 0.5f;
    p.rightIntensity = 0.8f;
    expectReference(out, p, "warm", "mono", "swipe");

    // Column by column: left of the line the warm table, from it on the mono one.
    ColourFilterParams allWarm, allMono;
    allMono.leftIntensity = allMono.rightIntensity = 0.8f;
    const auto warm = renderReference(allWarm, m_frameImage, FloatImage::load(image("warm")), FloatImage::load(image("warm")));
    const auto mono = renderReference(allMono, m_frameImage, FloatImage::load(image("mono")), FloatImage::load(image("mono")));
    for (unsigned y = 0; y < H; ++y) {
        for (unsigned x = 0; x < W; ++x) {
            const size_t i = (y * W + x) * 4;
            const auto& expected = x < W / 2 ? warm : mono;
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(out[i + c], expected[i + c], 2) << x << "," << y;
        }
    }
}

TEST_F(GlColourFilter, ActiveAreaLimitsTheFilter) {
    VQEGlobalFilterV2 filter;
    filter.loadInitFilterPath(image("mono"));
    filter.updateDividedPosition(1.f);
    filter.setActiveArea(VRC::Vec4(0.4f, 1.f, 0.f, 1.f));
    ColourFilterParams p;
    p.activeArea = {0.4f, 1.f, 0.f, 1.f};
    expectReference(run(filter), p, "mono", "mono", "area");
}

TEST_F(GlColourFilter, TwoColourOverlay) {
    VQEGlobalFilterV2TwoColor filter;
    filter.loadInitFilterPath(image("overlay"));
    filter.updateDividedPosition(1.f);
    for (int mode : {1, 3, 11}) {
        filter.setBlendMode(static_cast<float>(mode));
        filter.setIntensity(0.7f);
        ColourFilterParams p;
        p.leftKind = p.rightKind = 2;
        p.leftMode = p.rightMode = mode;
        p.leftIntensity = p.rightIntensity = 0.7f;
        expectReference(run(filter), p, "overlay", "overlay", "two_colour_" + std::to_string(mode));
    }
}

TEST_F(GlColourFilter, ColourShift) {
    VQEGlobalFilterV2ColorShift filter;
    filter.loadInitFilterPath(image("shift"));
    filter.updateDividedPosition(1.f);
    filter.setIntensity(0.75f);
    ColourFilterParams p;
    p.leftKind = p.rightKind = 3;
    p.leftIntensity = p.rightIntensity = 0.75f;
    expectReference(run(filter), p, "shift", "shift", "shift");
}

TEST_F(GlColourFilter, PairFilterOfTwoKinds) {
    // Two pair filters of different codes under one tag: each must draw with
    // its own shader although the program cache name is the same.
    for (int code : {1002, 2001}) {
        VQEGlobalFilterPoolManager filter(code);
        const bool lutLeft = code / 1000 == 1;
        filter.loadTwoFilterPath(image(lutLeft ? "warm" : "overlay"), image(lutLeft ? "overlay" : "warm"), 0.5f);
        filter.updateDividedPosition(0.5f);
        filter.setBlendMode(3.f);
        filter.setActiveArea(VRC::Vec4(0.9f, 1.f, 0.9f, 1.f));  // the pair filter has none
        prepare(filter, "pair", W, H);
        ColourFilterParams p;
        p.pair = true;
        p.leftKind = code / 1000;
        p.rightKind = code % 1000;
        p.position = 0.5f;
        p.leftMode = p.rightMode = 3;
        expectReference(run(filter), p, lutLeft ? "warm" : "overlay", lutLeft ? "overlay" : "warm",
                        "pair_" + std::to_string(code));
    }
    // A code without a shader draws the frame unchanged.
    VQEGlobalFilterPoolManager none(1001);
    none.loadInitFilterPath(image("warm"));
    expectImage(run(none), m_frameBytes, W, H, 1, "colour_render_pair_none");
}

// A missing image is logged and its side keeps the frame; a filter without
// images draws the frame unchanged.
TEST_F(GlColourFilter, MissingImagesPassTheFrame) {
    calv_test::LogCapture log;
    VQEGlobalFilterV2 lut;
    lut.loadTwoFilterPath(colourFilterResources() + "none/none.png", image("mono"), 0.5f);
    lut.updateDividedPosition(0.5f);
    const auto out = run(lut);
    EXPECT_TRUE(log.contains("none/none.png could not be loaded"));
    ColourFilterParams p;
    p.position = 0.5f;
    p.leftIntensity = 0.f;
    expectReference(out, p, "mono", "mono", "missing_left");

    VQEGlobalFilterV2TwoColor overlay;
    overlay.loadInitFilterPath(colourFilterResources() + "none/none.png");
    overlay.updateDividedPosition(1.f);
    expectImage(run(overlay), m_frameBytes, W, H, 1, "colour_render_missing_overlay");

    VQEGlobalFilterV2 empty;
    expectImage(run(empty), m_frameBytes, W, H, 1, "colour_render_no_paths");
}

// Each frame draws with the shader specialised on what is constant for it;
// the program's uniforms are exactly those it reads, so nothing is reported
// missing, and the pixels follow the reference whichever variant draws.
TEST_F(GlColourFilter, FramesDrawWithTheSpecialisedShader) {
    using Variant = VQEGlobalFilterShaders::Variant;
    calv_test::LogCapture log;
    VQEGlobalFilterV2 filter;
    filter.loadInitFilterPath(image("warm"));
    filter.updateDividedPosition(1.f);
    filter.setIntensity(0.9f);
    ColourFilterParams p;
    p.leftIntensity = p.rightIntensity = 0.9f;
    expectReference(run(filter), p, "warm", "warm", "variant_whole");
    EXPECT_EQ(filter.getShaderVariant().sides, Variant::LEFT_ONLY);
    EXPECT_FALSE(filter.getShaderVariant().areaTest);

    // The same image on both sides at the same intensity needs no split.
    filter.updateDividedPosition(0.5f);
    expectReference(run(filter), p, "warm", "warm", "variant_same_sides");
    EXPECT_EQ(filter.getShaderVariant().sides, Variant::LEFT_ONLY);

    filter.setRightIntensity(0.4f);
    p.position = 0.5f;
    p.rightIntensity = 0.4f;
    expectReference(run(filter), p, "warm", "warm", "variant_split");
    EXPECT_EQ(filter.getShaderVariant().sides, Variant::BOTH_SIDES);

    filter.setActiveArea(VRC::Vec4(0.25f, 1.f, 0.f, 0.75f));
    p.activeArea = {0.25f, 1.f, 0.f, 0.75f};
    expectReference(run(filter), p, "warm", "warm", "variant_area");
    EXPECT_TRUE(filter.getShaderVariant().areaTest);

    filter.updateDividedPosition(0.f);
    p.position = 0.f;
    expectReference(run(filter), p, "warm", "warm", "variant_right");
    EXPECT_EQ(filter.getShaderVariant().sides, Variant::RIGHT_ONLY);

    filter.setActiveArea(VRC::Vec4(0.f, 1.f, 0.f, 1.f));
    filter.updateDividedPosition(1.f);
    filter.setIntensity(0.9f);
    p = ColourFilterParams();
    p.leftIntensity = p.rightIntensity = 0.9f;
    expectReference(run(filter), p, "warm", "warm", "variant_back");
    EXPECT_EQ(filter.getShaderVariant().sides, Variant::LEFT_ONLY);
    EXPECT_FALSE(filter.getShaderVariant().areaTest);
    EXPECT_FALSE(log.contains("uniform")) << log.text();
}

TEST_F(GlColourFilter, WaitsForTheFrameOnly) {
    VQEGlobalFilterV2 filter;
    prepare(filter, "wait", W, H);
    filter.loadInitFilterPath(image("warm"));
    VRC::CBundle bundle;
    filter.processNewFrame(bundle, 0);  // no frame yet: nothing drawn
    EXPECT_EQ(filter.getOutputTexture(), nullptr);
    const auto first = run(filter);
    const auto second = run(filter);  // images stay loaded and ready
    EXPECT_EQ(first, second);
}

}  // namespace
