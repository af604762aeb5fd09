// The outline filters on real GL with the scripted contour module: the
// image band drawn on its quads from a two-frame sequence, scaling against
// the first display size, play time and loop count, and the line sequence's
// band, opaque on its centre line and clear at its edges.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "effect/Features/Base/OQTImageProcessor.h"
#include "effect/Features/Matting/OutlineFilter.h"
#include "effect/Features/Matting/tests/MattingTestSupport.h"
#include "effect/effect_framework/res/tests/AssetTestSupport.h"
#include "render_core/core/CBundle.h"
#include "vision/api/testing/ScriptedMattingContourModule.h"

namespace {

using namespace matting_test;
using namespace std::chrono_literals;
using vision::testing::ScriptedMattingContourModule;

constexpr int W = 64;
constexpr int H = 48;

class GlOutline : public GlMattingTest {
protected:
    void SetUp() override {
        GlMattingTest::SetUp();
        m_dir = assettest::scratchDir("gl_outline") + "/";
        m_frame0 = assettest::writePatternPng(m_dir + "f000.png", 1, 1, 3);
        m_frame1 = assettest::writePatternPng(m_dir + "f001.png", 1, 1, 9);
        m_mask = std::make_unique<algorithm_result_matting_st>();
        m_mask->mask_width = 8;
        m_mask->mask_height = 8;
        // One quad of type 1: x 8 … 40, y 8 … 24.
        m_module.contours.push_back({{8, 8, 8, 24, 40, 8, 40, 24}, 0, {}});
    }
    VQE::vqe_filter_matting_st* clipRecord(int loops, int playTime) {
        auto* r = new VQE::vqe_filter_matting_st();
        r->border = std::make_unique<VQE::vqe_matting_border_st>();
        r->border->type = 3;
        VQE::vqe_border_frame_st clip;
        clip.frameDir = m_dir;
        clip.framePrefix = "f";
        clip.frameCount = 2;
        clip.frameInterval = 1.f;
        clip.frameLoopCount = loops;
        clip.framePlayTime = playTime;
        clip.borderWidthInPixel = 40;
        clip.contourType = 1;
        r->border->frameClips.push_back(clip);
        return r;
    }
    VRC::CBundle frame(int w, int h) {
        VRC::CBundle b;
        b.SetInt("display_width", w);
        b.SetInt("display_height", h);
        b.SetHandle("matting", m_mask.get(), algorithm_result_matting_st::kTypeTag);
        return b;
    }
    // Draws with the sequence's frames decoded, so each draw shows a frame.
    void drawLoaded(VQE::OutlineFilter& filter, VRC::CBundle& bundle) {
        if (VQE::OQTImageProcessor* s = filter.sequence(0)) ASSERT_TRUE(s->getLoader().waitIdle(10s));
        filter.processNewFrame(bundle, 0);
    }

    ScriptedMattingContourModule m_module;
    std::string m_dir;
    std::vector<unsigned char> m_frame0, m_frame1;
    std::unique_ptr<algorithm_result_matting_st> m_mask;
};

TEST_F(GlOutline, TheBandIsTheClipsFrameOnItsQuads) {
    VQE::OutlineFilter filter;
    const std::vector<unsigned char> clear(W * H * 4, 0);
    wire(filter, clipRecord(0, 0), clear, W, H);
    VRC::CBundle bundle = frame(W, H);
    filter.processNewFrame(bundle, 0);  // prepares the clip
    drawLoaded(filter, bundle);
    CALV_EXPECT_NO_GL_ERROR();
    ASSERT_GE(filter.drawnFrames(), 1);
    const std::vector<unsigned char> out = output();
    std::vector<unsigned char> expected(clear);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 40; ++x)
            std::copy(m_frame0.begin(), m_frame0.begin() + 4, expected.begin() + (y * W + x) * 4);
    // Frame 0 was shown by the first successful draw; the band has one of the two frames.
    if (out[(16 * W + 20) * 4] != m_frame0[0])
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 40; ++x)
                std::copy(m_frame1.begin(), m_frame1.begin() + 4, expected.begin() + (y * W + x) * 4);
    expectImage(out, expected, W, H, 1, "outline_band");
}

TEST_F(GlOutline, ADisplayChangeScalesTheWidthSentToTheModule) {
    VQE::OutlineFilter filter;
    wire(filter, clipRecord(0, 0), std::vector<unsigned char>(W * H * 4, 0), W, H);
    VRC::CBundle big = frame(720, 1280);
    drawLoaded(filter, big);
    EXPECT_NE(m_module.last("MattingContour_GetContour").find("contour=720x1280, density=10, thickness=40"),
              std::string::npos)
        << m_module.last("MattingContour_GetContour");
    VRC::CBundle half = frame(360, 640);
    drawLoaded(filter, half);
    EXPECT_NEAR(filter.scale().x, 0.5f, 1e-6f);
    EXPECT_NE(m_module.last("MattingContour_GetContour").find("contour=360x640, density=5, thickness=20"),
              std::string::npos)
        << m_module.last("MattingContour_GetContour");
}

TEST_F(GlOutline, PlayTimeStopsTheBandAndSelectingTheClipRestartsIt) {
    VQE::OutlineFilter filter;
    filter.clock().setFixedTime(1000);
    wire(filter, clipRecord(0, 3000), std::vector<unsigned char>(W * H * 4, 0), W, H);
    VRC::CBundle bundle = frame(W, H);
    drawLoaded(filter, bundle);
    filter.clock().setFixedTime(3999);
    drawLoaded(filter, bundle);
    const int drawn = filter.drawnFrames();
    EXPECT_GE(drawn, 1);
    filter.clock().setFixedTime(4000);
    drawLoaded(filter, bundle);
    EXPECT_EQ(filter.drawnFrames(), drawn);
    filter.setFrameClip(0);
    drawLoaded(filter, bundle);
    EXPECT_EQ(filter.drawnFrames(), drawn + 1);
}

TEST_F(GlOutline, LoopCountTwoDrawsUntilTheSequenceHasEndedTwice) {
    VQE::OutlineFilter filter;
    wire(filter, clipRecord(2, 0), std::vector<unsigned char>(W * H * 4, 0), W, H);
    VRC::CBundle bundle = frame(W, H);
    for (int i = 0; i < 9; ++i) drawLoaded(filter, bundle);
    // Frames 0 1 0 1, then the frame on which the second end is seen.
    EXPECT_EQ(filter.drawnFrames(), 5);
    EXPECT_EQ(filter.sequence(0)->getFrameEndCount(), 2u);
}

TEST_F(GlOutline, AHiddenBorderOrAFrameWithoutAResultDrawsNothing) {
    VQE::OutlineFilter filter;
    wire(filter, clipRecord(0, 0), std::vector<unsigned char>(W * H * 4, 0), W, H);
    VRC::CBundle none;
    none.SetInt("display_width", W);
    none.SetInt("display_height", H);
    drawLoaded(filter, none);
    drawLoaded(filter, none);
    EXPECT_EQ(filter.drawnFrames(), 0);
    filter.setBorderHidden(true);
    VRC::CBundle bundle = frame(W, H);
    drawLoaded(filter, bundle);
    EXPECT_EQ(filter.drawnFrames(), 0);
}

// ---- line sequences ---------------------------------------------------------

// A ring round (32, 24): even points at radius 8, odd ones at 20.
std::vector<float> ring(int pairs) {
    std::vector<float> p;
    for (int k = 0; k < pairs; ++k) {
        const double a = 2.0 * M_PI * k / pairs;
        for (double r : {8.0, 20.0}) {
            p.push_back(static_cast<float>(32.0 + r * std::cos(a)));
            p.push_back(static_cast<float>(24.0 + r * std::sin(a)));
        }
    }
    return p;
}

TEST_F(GlOutline, TheLineBandIsOpaqueOnItsCentreLineAndClearAtItsEdges) {
    m_module.contours.clear();
    m_module.contours.push_back({ring(101), 0, std::vector<int>(21, -1)});
    auto* record = new VQE::vqe_filter_matting_st();
    record->seqLines = std::make_unique<VQE::vqe_matting_seq_line_st>();
    record->seqLines->paddingScale = 0.5f;  // no shift across the band
    record->seqLines->smooth = 0.5f;  // d^1.5 only in the outer quarters
    VQE::vqe_line_clip_st clip;
    clip.frameCount = 10;
    clip.backColor = VRC::Color(0.f, 1.f, 0.f, 1.f);
    record->seqLines->lineClips.push_back(clip);
    VQE::OutlineSeqFilter filter;
    wire(filter, record, std::vector<unsigned char>(W * H * 4, 0), W, H);
    VRC::CBundle bundle = frame(W, H);
    filter.processNewFrame(bundle, 0);
    EXPECT_EQ(filter.drawnFrames(), 0);  // idle until played
    filter.play(0, -1);
    filter.processNewFrame(bundle, 0);
    CALV_EXPECT_NO_GL_ERROR();
    ASSERT_EQ(filter.drawnFrames(), 1);
    EXPECT_EQ(filter.frameIndex(), 1);
    EXPECT_EQ(filter.positions().size(), 101u * 6u);
    const std::vector<unsigned char> out = output();
    auto alpha = [&](int x, int y) { return out[(y * W + x) * 4 + 3]; };
    EXPECT_GT(alpha(32 + 14, 24), 240);
    EXPECT_GT(out[((24) * W + 32 + 14) * 4 + 1], 240);
    EXPECT_LT(alpha(32 + 9, 24), 60);
    EXPECT_LT(alpha(32 + 19, 24), 60);
    EXPECT_EQ(alpha(32, 24), 0);
    // Five contours are drawn at most: a sixth person is left out.
    for (int i = 1; i < 6; ++i) m_module.contours.push_back({ring(101), i, std::vector<int>(21, -1)});
    filter.processNewFrame(bundle, 0);
    EXPECT_EQ(filter.positions().size(), 5u * 101u * 6u);
}

}  // namespace
