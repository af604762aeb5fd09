// Brushes reached the way an app reaches them: a composer node of a package
// that links the "Brush2D" feature (or a general effect with a brush pass),
// gestures through the C interface, and the composer brush calls (undo,
// redo, clear, export, import, colour, overlap, enable, parameters) acting
// on what the frames show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "effect/Features/Brush2D/tests/GlBrushApiTestSupport.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_composer_api.h"
#include "effect/api/vqe_effect_device_api.h"
#include "effect/api/vqe_effect_touch.h"


namespace {

constexpr int kW = 64;
constexpr int kH = 32;

const std::string kNode = std::string(CALV_SOURCE_DIR) + "/effect/Features/Brush2D/resources/brush2d";

class GlBrush2DApi : public brush2d_test::GlBrushApiTest<kW, kH> {
protected:
    GlBrush2DApi() : GlBrushApiTest(kNode) {}
};

// The same composer behaviours on every package that paints: the "Brush2D"
// feature (white strokes) and a general effect's brush pass (red strokes).
struct BrushPackage {
    const char* name;
    const char* path;
    unsigned char colour[3];
};

class GlBrushPackageApi : public brush2d_test::GlBrushApiTest<kW, kH>,
                          public ::testing::WithParamInterface<BrushPackage> {
protected:
    GlBrushPackageApi() : GlBrushApiTest(std::string(CALV_SOURCE_DIR) + GetParam().path) {}
};

TEST_P(GlBrushPackageApi, GesturesPaintAndTheComposerCallsUndoRedoAndClear) {
    drawStroke();
    const auto painted = frames();
    EXPECT_GT(changed(painted), 100);
    // The middle of the canvas has the package's stroke colour.
    const unsigned char* mid = middle(painted);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(mid[c], GetParam().colour[c], 5) << c;

    EXPECT_EQ(vqe_effect_composer_undo_brush2d_stroke(m_handle, node()), 0);
    EXPECT_EQ(frames(), m_input);
    EXPECT_EQ(vqe_effect_composer_redo_brush2d_stroke(m_handle, node()), 0);
    EXPECT_EQ(frames(), painted);
    EXPECT_EQ(vqe_effect_composer_clear_brush2d_strokes(m_handle, node()), 0);
    EXPECT_EQ(frames(), m_input);
    // A key the feature does not have reaches no brush.
    const std::string other = m_node + ";other";
    EXPECT_EQ(vqe_effect_composer_undo_brush2d_stroke(m_handle, other.c_str()), -1);
}

TEST_P(GlBrushPackageApi, StrokesExportedAreImportedIntoAFreshEffect) {
    drawStroke();
    const auto painted = frames();
    vqe_brush2d_redo_undo_st state{};
    ASSERT_EQ(vqe_effct_composer_get_brush2d_strokes(m_handle, node(), &state), 0);
    ASSERT_GT(state.active.count, 0);
    ASSERT_NE(state.active.points, nullptr);
    EXPECT_EQ(std::string(state.active.points).substr(0, 10), "    1    0");

    // The effect is removed and loaded again: nothing painted.
    ASSERT_EQ(vqe_effect_composer_set_nodes(m_handle, nullptr, 0), 0);
    frames();
    load();
    vqe_brush2d_redo_undo_st in{};
    in.strokes = &state.active;
    in.count = 1;
    ASSERT_EQ(vqe_effct_composer_set_brush2d_strokes(m_handle, node(), &in, false), 0);
    // Imported strokes are replayed from their recorded samples (two decimals).
    const auto restored = frames();
    EXPECT_LE(api_test::maxDiff(restored, painted), 40);
    EXPECT_GT(changed(restored), changed(painted) * 9 / 10);
    std::free(state.state);
    std::free(state.active.points);
}

INSTANTIATE_TEST_SUITE_P(Packages, GlBrushPackageApi,
                         ::testing::Values(BrushPackage{"Brush2D", "/effect/Features/Brush2D/resources/brush2d",
                                                        {255, 255, 255}},
                                           BrushPackage{"GeneralEffect",
                                                        "/effect/Features/GeneralEffect/resources/brush_paint",
                                                        {255, 0, 0}}),
                         [](const ::testing::TestParamInfo<BrushPackage>& info) { return info.param.name; });

TEST_F(GlBrush2DApi, ColourOverlapEnableAndParameters) {
    vqe_brush2d_param_st param{};
    param.validMask = (1u << 0) | (1u << 2) | (1u << 10);
    param.strokeSize = 6.0f;
    param.featherSize = 1.0f;
    param.colour[0] = 1.0f;
    param.colour[3] = 1.0f;
    ASSERT_EQ(vqe_effect_composer_set_brush2d_param(m_handle, node(), &param), 0);
    vqe_brush2d_param_st read{};
    read.validMask = (1u << 0) | (1u << 1);
    ASSERT_EQ(vqe_effect_composer_get_brush2d_param(m_handle, node(), &read), 0);
    EXPECT_EQ(read.strokeSize, 6.0f);
    EXPECT_EQ(read.strokeStep, 8.0f);  // the default, untouched
    drawStroke();
    const auto red = frames();
    const unsigned char* mid = middle(red);
    EXPECT_GT(mid[0], 250);
    EXPECT_LT(mid[1], 5);

    float inside[4] = {0.4f, 0.4f, 0.6f, 0.6f}, outside[4] = {0.0f, 0.0f, 0.1f, 0.1f};
    bool overlapped = false;
    ASSERT_EQ(vqe_effect_composer_get_image_brush_overlapped(m_handle, node(), inside, &overlapped), 0);
    EXPECT_TRUE(overlapped);
    ASSERT_EQ(vqe_effect_composer_get_image_brush_overlapped(m_handle, node(), outside, &overlapped), 0);
    EXPECT_FALSE(overlapped);

    float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_EQ(vqe_effct_composer_set_strokes_rgba(m_handle, node(), green, 4), 0);
    const auto recoloured = frames();
    mid = middle(recoloured);
    EXPECT_LT(mid[0], 5);
    EXPECT_GT(mid[1], 250);
    EXPECT_EQ(vqe_effct_composer_set_strokes_rgba(m_handle, node(), green, 3), -1);  // too few values

    EXPECT_EQ(vqe_effect_composer_set_brush2d_enabled(m_handle, node(), false), 0);
    gesture(VQE_MANIPULATE_TOUCH_DOWN, 0.5f, 0.2f);
    gesture(VQE_MANIPULATE_PAN, 0.6f, 0.2f);
    EXPECT_EQ(frames(), recoloured);
    EXPECT_EQ(vqe_effect_composer_undo_brush2d_stroke(m_handle, node()), -1);  // disabled
}

}  // namespace
