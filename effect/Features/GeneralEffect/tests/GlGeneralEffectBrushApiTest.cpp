// A general effect's brush pass painted the way an app paints it, beyond
// what every brush package shares (GlBrushPackageApi): the composer brush
// calls by "path;pass", overlap and recolour, parameters with the pass
// names, and a disabled pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/Brush2D/tests/GlBrushApiTestSupport.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_composer_api.h"
#include "effect/api/vqe_effect_touch.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 32;

const std::string kNode = std::string(CALV_SOURCE_DIR) + "/effect/Features/GeneralEffect/resources/brush_paint";

class GlGeneralEffectBrushApi : public brush2d_test::GlBrushApiTest<kW, kH> {
protected:
    GlGeneralEffectBrushApi() : GlBrushApiTest(kNode) {}
};

TEST_F(GlGeneralEffectBrushApi, APassByNameOverlapAndRecolour) {
    drawStroke();
    const auto painted = frames();
    EXPECT_EQ(vqe_effect_composer_undo_brush2d_stroke(m_handle, (kNode + ";paint").c_str()), 0);
    EXPECT_EQ(frames(), m_input);
    // A pass the effect does not have, and a pass that is no brush.
    EXPECT_EQ(vqe_effect_composer_redo_brush2d_stroke(m_handle, (kNode + ";other").c_str()), -1);
    EXPECT_EQ(vqe_effect_composer_redo_brush2d_stroke(m_handle, (kNode + ";composite").c_str()), -1);
    EXPECT_EQ(vqe_effect_composer_redo_brush2d_stroke(m_handle, (kNode + ";paint").c_str()), 0);
    EXPECT_EQ(frames(), painted);

    float inside[4] = {0.4f, 0.4f, 0.6f, 0.6f}, outside[4] = {0.0f, 0.0f, 0.1f, 0.1f};
    bool overlapped = false;
    ASSERT_EQ(vqe_effect_composer_get_image_brush_overlapped(m_handle, node(), inside, &overlapped), 0);
    EXPECT_TRUE(overlapped);
    ASSERT_EQ(vqe_effect_composer_get_image_brush_overlapped(m_handle, node(), outside, &overlapped), 0);
    EXPECT_FALSE(overlapped);
    float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_EQ(vqe_effct_composer_set_strokes_rgba(m_handle, node(), green, 4), 0);
    const auto recoloured = frames();
    const unsigned char* mid = middle(recoloured);
    EXPECT_LT(mid[0], 5);
    EXPECT_GT(mid[1], 250);
    EXPECT_EQ(vqe_effct_composer_set_strokes_rgba(m_handle, node(), green, 3), -1);  // too few values
}

TEST_F(GlGeneralEffectBrushApi, ParametersAndNamesThroughTheComposer) {
    vqe_brush2d_param_st param{};
    param.validMask = 1u << 0;
    param.strokeSize = 4.0f;
    ASSERT_EQ(vqe_effect_composer_set_brush2d_param(m_handle, node(), &param), 0);
    vqe_brush2d_param_st read{};
    read.validMask = (1u << 0) | (1u << 1) | (1u << 14);
    ASSERT_EQ(vqe_effect_composer_get_brush2d_param(m_handle, node(), &read), 0);
    EXPECT_EQ(read.strokeSize, 4.0f);
    EXPECT_EQ(read.strokeStep, 1.0f);  // the package's line spacing
    ASSERT_EQ(read.filterNameCount, 1);
    EXPECT_STREQ(read.filterNames[0], "paint");

    EXPECT_EQ(vqe_effect_composer_set_brush2d_enabled(m_handle, node(), false), 0);
    gesture(VQE_MANIPULATE_TOUCH_DOWN, 0.5f, 0.2f);
    gesture(VQE_MANIPULATE_PAN, 0.6f, 0.2f);
    EXPECT_EQ(frames(), m_input);
    EXPECT_EQ(vqe_effect_composer_undo_brush2d_stroke(m_handle, node()), -1);  // disabled
}

}  // namespace
