// The brush drawn on a real GL context: strokes against a CPU reference of
// soft point sprites, the eraser, sticker stamps, the stroke-only render
// type, history rebuilt by replay after undo and redo, and self-intersection
// runs composited the same way when replayed as when drawn live.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effect/Features/Brush2D/filter/Brush2DFilter.h"
#include "effect/Features/Brush2D/filter/CanvasRenderer.h"
#include "effect/Features/Brush2D/model/Brush2DLayer.h"
#include "effect/Features/Brush2D/model/Brush2DStroke.h"
#include "effect/Features/Brush2D/tests/Brush2DSpriteReference.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/RenderDevice.h"

namespace {

using VQE::Brush2DFilter;
using VQE::Brush2DParametersSt;
using VRC::Vec2;
using brush2d_test::spriteReference;

constexpr unsigned kW = 96;
constexpr unsigned kH = 64;

class GlBrushTest : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        m_params.strokeSize = 12.0f;
        m_params.featherSize = 3.0f;
        m_params.strokeStep = 1.0f;
        m_params.colour = VRC::Vec4(1.0f, 0.5f, 0.25f, 1.0f);
    }
    void TearDown() override {
        m_filter.reset();
        m_params = Brush2DParametersSt();
        chain_test::GlEngineTest::TearDown();
    }

    Brush2DFilter& make(int32_t mode, bool selfIntersection = false, unsigned w = kW, unsigned h = kH) {
        m_filter = std::make_unique<Brush2DFilter>(mode, false, true, selfIntersection);
        m_filter->setEnabled(true);
        m_filter->setParameters(m_params);
        m_filter->attachRenderEngine(m_engine.get());
        m_filter->setViewport(VRC::Viewport(0, 0, w, h));
        m_w = w;
        m_h = h;
        return *m_filter;
    }
    // One frame: the device forgets what it cleared, the brush draws.
    void frame() {
        m_engine->getRenderDevice()->prepare();
        m_filter->render();
        CALV_EXPECT_NO_GL_ERROR();
    }
    // A stroke through touch points (0..1), one frame per `perFrame` points.
    void stroke(const std::vector<Vec2>& points, size_t perFrame = 3) {
        m_filter->createStrokeOnLayer();
        for (size_t i = 0; i < points.size(); ++i) {
            m_filter->appendPointOnLastStroke(points[i]);
            if ((i + 1) % perFrame == 0 || i + 1 == points.size()) frame();
        }
    }
    std::vector<unsigned char> output() { return read(m_filter->getOutputTexture()); }
    unsigned char alphaAt(const std::vector<unsigned char>& img, unsigned x, unsigned y) const {
        return img[(y * m_w + x) * 4 + 3];
    }

    Brush2DParametersSt m_params;
    std::unique_ptr<Brush2DFilter> m_filter;
    unsigned m_w = kW, m_h = kH;
};

TEST_F(GlBrushTest, AColourStrokeIsSoftDotsKeptByTheirMaximum) {
    make(2);
    stroke({Vec2(0.15f, 0.3f), Vec2(0.35f, 0.6f), Vec2(0.6f, 0.4f), Vec2(0.85f, 0.7f)}, 2);
    const VQE::Brush2DStroke* s = m_filter->getLayer()->getActiveStroke();
    ASSERT_NE(s, nullptr);
    ASSERT_GT(s->sampleCount(), 50);
    std::vector<bool> rim;
    const std::vector<unsigned char> expected = spriteReference(*s, kW, kH, rim);
    std::vector<unsigned char> actual = read(m_filter->getLastStrokeTexture());
    // On a dot's rim the colour of a zero-alpha fragment may or may not be written.
    for (unsigned i = 0; i < kW * kH; ++i)
        if (rim[i] && expected[i * 4 + 3] <= 2)
            for (int c = 0; c < 4; ++c) actual[i * 4 + c] = expected[i * 4 + c];
    expectImage(actual, expected, kW, kH, 2, "brush_colour_stroke");
    // With an empty history the composite shows the stroke where it covers.
    const std::vector<unsigned char> out = output();
    for (unsigned i = 0; i < kW * kH; ++i)
        EXPECT_NEAR(out[i * 4 + 3], expected[i * 4 + 3], 2) << i;
}

TEST_F(GlBrushTest, TheEraserLowersHistoryAlphaWhereItPasses) {
    make(2);
    stroke({Vec2(0.1f, 0.5f), Vec2(0.5f, 0.5f), Vec2(0.9f, 0.5f)});
    m_params.brushType = 8;
    m_params.strokeSize = 16.0f;
    m_filter->setParameters(m_params);
    stroke({Vec2(0.5f, 0.1f), Vec2(0.5f, 0.5f), Vec2(0.5f, 0.9f)});
    m_filter->getLayer()->finish();
    frame();
    const auto img = output();
    EXPECT_LT(alphaAt(img, kW / 2, kH / 2), 10);       // where the eraser crossed
    EXPECT_GT(alphaAt(img, kW / 5, kH / 2), 250);      // the rest of the stroke
    EXPECT_EQ(alphaAt(img, kW / 2, kH / 10), 0);       // erasing nothing leaves nothing
}

TEST_F(GlBrushTest, StickerTexelsBelowNineTenthsAlphaLeaveNoMark) {
    // Left half opaque red, right half half-transparent green.
    std::vector<unsigned char> sticker(16 * 16 * 4);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x) {
            unsigned char* px = &sticker[(y * 16 + x) * 4];
            const bool left = x < 8;
            px[0] = left ? 255 : 0;
            px[1] = left ? 0 : 255;
            px[2] = 0;
            px[3] = left ? 255 : 200;  // 200/255 < 0.9
        }
    m_params.brushType = 4;
    m_params.strokeSize = 31.0f;
    m_params.colour = VRC::Vec4(1, 1, 1, 1);
    m_params.stickerTexture = upload(sticker, 16, 16);
    make(2);
    stroke({Vec2(0.5f, 0.5f)});
    const auto img = read(m_filter->getLastStrokeTexture());
    int leftMarks = 0, rightMarks = 0;
    for (unsigned y = 0; y < kH; ++y)
        for (unsigned x = 0; x < kW; ++x) {
            if (img[(y * kW + x) * 4 + 3] == 0) continue;
            (x < kW / 2 ? leftMarks : rightMarks)++;
            // Away from the seam (where the sampler blends both halves) no green texel is kept.
            if (x + 1 < kW / 2) EXPECT_EQ(img[(y * kW + x) * 4 + 1], 0) << x << "," << y;
        }
    EXPECT_GT(leftMarks, 200);
    EXPECT_EQ(rightMarks, 0);
}

TEST_F(GlBrushTest, SamplerTintsAndMaskCutsTheStroke) {
    // The sampler is solid blue; the mask keeps the left half of the canvas.
    std::vector<unsigned char> blue(4 * 4 * 4), mask(8 * 8 * 4);
    for (size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x)
            for (int c = 0; c < 4; ++c) mask[(y * 8 + x) * 4 + c] = x < 4 ? 255 : 0;
    m_params.brushType = 3;
    m_params.colour = VRC::Vec4(1, 1, 1, 1);
    m_params.samplerTexture = upload(blue, 4, 4);
    m_params.maskTexture = upload(mask, 8, 8);
    make(2);
    stroke({Vec2(0.05f, 0.5f), Vec2(0.3f, 0.5f), Vec2(0.6f, 0.5f), Vec2(0.95f, 0.5f)});
    m_filter->getLayer()->finish();
    frame();
    const auto img = output();  // composited by the mask program
    const unsigned char* left = &img[((kH / 2) * kW + kW / 4) * 4];
    EXPECT_LT(left[0], 3);
    EXPECT_LT(left[1], 3);
    EXPECT_GT(left[2], 250);
    EXPECT_GT(left[3], 250);
    // Beyond the texel the sampler blends across the seam (12 px wide here), nothing shows.
    for (unsigned x = kW / 2 + 7; x < kW; ++x) EXPECT_EQ(alphaAt(img, x, kH / 2), 0) << x;
}

TEST_F(GlBrushTest, AnEmptyLayerGivesOneTransparentPixel) {
    make(2);
    // A stroke the canvas has not drawn yet: no output texture exists so far.
    m_filter->createStrokeOnLayer();
    ASSERT_NE(m_filter->getOutputTexture(), nullptr);
    EXPECT_EQ(m_filter->getOutputTexture()->getWidth(), 1u);
    m_filter->clearAllStrokes();
    frame();
    VRC::Texture* empty = m_filter->getOutputTexture();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getWidth(), 1u);
    EXPECT_EQ(empty->getHeight(), 1u);
    EXPECT_EQ(read(empty), (std::vector<unsigned char>{0, 0, 0, 0}));
    EXPECT_EQ(m_filter->getOutputTexture(), empty);  // one texture, not one per call
    EXPECT_EQ(m_filter->getLastStrokeTexture(), nullptr);
    stroke({Vec2(0.5f, 0.5f)});
    EXPECT_NE(m_filter->getOutputTexture(), empty);
    EXPECT_NE(m_filter->getLastStrokeTexture(), nullptr);
    m_filter->clearAllStrokes();
    frame();
    EXPECT_EQ(m_filter->getOutputTexture(), empty);
}

TEST_F(GlBrushTest, RenderTypeZeroKeepsOnlyTheStrokeTexture) {
    make(0);
    // The spline runs one touch behind: the centre is reached by the third.
    stroke({Vec2(0.2f, 0.2f), Vec2(0.5f, 0.5f), Vec2(0.8f, 0.8f), Vec2(0.9f, 0.9f)});
    VQE::CanvasRenderer* canvas = m_filter->getLayer()->getCanvas();
    EXPECT_EQ(canvas->getTargetNames(), (std::vector<std::string>{"stroke"}));
    ASSERT_NE(m_filter->getOutputTexture(), nullptr);
    EXPECT_EQ(m_filter->getOutputTexture(), m_filter->getLastStrokeTexture());
    EXPECT_EQ(m_filter->getOutputTexture()->getName(), "brush2d_strokeTexture");
    const auto img = output();
    EXPECT_GT(alphaAt(img, kW / 2, kH / 2), 250);
}

TEST_F(GlBrushTest, UndoRebuildsTheImageBeforeTheStrokeAndRedoAddsItBack) {
    make(2);
    stroke({Vec2(0.1f, 0.2f), Vec2(0.3f, 0.4f), Vec2(0.5f, 0.3f), Vec2(0.7f, 0.6f), Vec2(0.9f, 0.5f)}, 2);
    m_params.colour = VRC::Vec4(0.2f, 0.4f, 1.0f, 0.8f);
    m_filter->setParameters(m_params);
    m_filter->createStrokeOnLayer();
    frame();
    const auto before = output();
    for (Vec2 p : {Vec2(0.2f, 0.8f), Vec2(0.4f, 0.5f), Vec2(0.6f, 0.2f), Vec2(0.8f, 0.4f)}) {
        m_filter->appendPointOnLastStroke(p);
        frame();
    }
    const auto withBoth = output();
    ASSERT_NE(withBoth, before);
    ASSERT_TRUE(m_filter->undoLastStroke());
    frame();
    expectImage(output(), before, kW, kH, 0, "brush_undo");
    ASSERT_TRUE(m_filter->redoNextStroke());
    // Only the redone stroke is replayed onto the history.
    EXPECT_EQ(m_filter->getLayer()->getCanvas()->getHistoryRedraw(), VQE::CanvasRenderer::REDRAW_REDONE);
    frame();
    expectImage(output(), withBoth, kW, kH, 0, "brush_redo");
}

TEST_F(GlBrushTest, ASharpTurnStartsARunThatReplaysLikeItWasDrawn) {
    constexpr unsigned w = 400, h = 200;
    make(2, true, w, h);
    // 250 px to the right, then up: the turn is 90 degrees.
    std::vector<Vec2> points;
    for (int i = 0; i <= 25; ++i) points.push_back(Vec2((50 + 10.0f * i) / w, 40.0f / h));
    for (int i = 1; i <= 14; ++i) points.push_back(Vec2(300.0f / w, (40 + 10.0f * i) / h));
    stroke(points, 2);
    const VQE::Brush2DStroke* s = m_filter->getLayer()->getActiveStroke();
    ASSERT_NE(s, nullptr);
    ASSERT_GE(s->swapStarts().size(), 2u) << "no new run";
    EXPECT_GT(s->swapStarts()[1], 200);
    EXPECT_EQ(s->incSwapFlags().size(), s->incStarts().size());
    m_filter->getLayer()->finish();
    frame();
    const auto live = output();
    // A colour change of every stroke replays the history from scratch.
    const float same[4] = {m_params.colour.x, m_params.colour.y, m_params.colour.z, m_params.colour.w};
    ASSERT_TRUE(m_filter->setParamsAlpha(same));
    frame();
    std::vector<unsigned char> replayed = output();
    ASSERT_EQ(replayed.size(), live.size());
    auto r = platform::testing::compareRgba(replayed, live, static_cast<int>(w), static_cast<int>(h), 0,
                                            "brush_self_intersection");
    EXPECT_TRUE(r.match) << r.maxDiff << " " << r.mismatched << " " << r.actualPath;
}

}  // namespace
