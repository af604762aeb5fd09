// Placement of 2D sticker V3 clip instances: the four-point perspective, the
// three-point fallback, screen-edge pinning, two-point similarity with its
// mirror, one-point scale and rotation, and the perspective solve against
// OpenCV's.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "effect/Features/2DStickerV3/filter/Sticker2DV3Filter.h"
#include "effect/Features/2DStickerV3/tests/StickerV3TestSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace VQE {
namespace {

using sticker_v3_test::clipOf;
using sticker_v3_test::pointOf;
using sticker_v3_test::setForegroundScale;
using sticker_v3_test::setPosition;

constexpr float kPi = 3.14159265358979f;

class Sticker2DV3PlacementTest : public ::testing::Test {
protected:
    // Places the clip on a w×h output; `out` in device coordinates.
    bool place(const vqe_2dsticker_v3_clip_st& clip, int w, int h, std::vector<VRC::Vec2>& out, int32_t value = 0,
               int d = 0, int f = 0) {
        if (!m_filter) {
            m_filter = std::make_unique<Sticker2DV3Filter>();
            auto* param = new vqe_filter_2dsticker_v3_st();
            param->parts["e"].clips["c"] = clip;
            m_filter->setParam(param);
            m_filter->setViewport(VRC::Viewport(0, 0, w, h));
            m_filter->initialize(m_bundle);
        }
        m_filter->getTracker()->update(m_bundle);
        vqe_2dsticker_v3_clip_st copy = clip;
        return m_filter->calculateVertices("e", copy, value, d, f, out, 0);
    }
    void expectQuad(const std::vector<VRC::Vec2>& q, std::vector<VRC::Vec2> expected, float tol = 1e-4f) {
        ASSERT_GE(q.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_NEAR(q[k].x, expected[k].x, tol) << "corner " << k;
            EXPECT_NEAR(q[k].y, expected[k].y, tol) << "corner " << k;
        }
    }
    VRC::CBundle m_bundle;
    std::unique_ptr<Sticker2DV3Filter> m_filter;
};

const std::vector<VRC::Vec2> kFull = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// A foreground clip whose positions 0 and 1 hold two points each (as pinning needs).
vqe_2dsticker_v3_clip_st pinnedClip(int w, int h, std::vector<int32_t> modes) {
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1);
    c.width = w;
    c.height = h;
    c.multiResolutionAdaption = std::move(modes);
    for (int k = 0; k < 2; ++k) {
        setPosition(c, k, pointOf("foreground", 0, "topleft", 0.5f), {float(k), 0.5f});
        c.transformParams.position[k].points.push_back(pointOf("foreground", 0, "bottomright", 0.5f));
    }
    return c;
}

TEST_F(Sticker2DV3PlacementTest, FourPointsMapTheAnchorsOntoTheTrackedPoints) {
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1);
    const char* corners[4] = {"topleft", "topright", "bottomleft", "bottomright"};
    // Anchors at the quarter points of the clip: the clip is twice the screen.
    const VRC::Vec2 anchors[4] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    for (int k = 0; k < 4; ++k) setPosition(c, k, pointOf("foreground", 0, corners[k]), anchors[k]);
    std::vector<VRC::Vec2> q;
    ASSERT_TRUE(place(c, 64, 32, q));
    expectQuad(q, {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}});
}

TEST_F(Sticker2DV3PlacementTest, ThreePointsCoverTheOutput) {
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1);
    setPosition(c, 0, pointOf("foreground", 0, "topleft"), {0, 0});
    setPosition(c, 1, pointOf("foreground", 0, "topright"), {1, 0});
    setPosition(c, 2, pointOf("foreground", 0, "bottomleft"), {0, 1});
    std::vector<VRC::Vec2> q;
    ASSERT_TRUE(place(c, 64, 32, q));
    expectQuad(q, kFull);
}

TEST_F(Sticker2DV3PlacementTest, SingularPerspectiveLeavesTheInstanceUnplaced) {
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1);
    const char* corners[4] = {"topleft", "topright", "bottomleft", "bottomright"};
    for (int k = 0; k < 4; ++k) setPosition(c, k, pointOf("foreground", 0, corners[k]), {0.25f * k, 0.25f * k});
    std::vector<VRC::Vec2> q;
    EXPECT_FALSE(place(c, 64, 32, q));
}

TEST_F(Sticker2DV3PlacementTest, PinningByAspectRatio) {
    struct Row {
        const char* name;
        int outW, outH;
        std::vector<int32_t> modes;
        std::vector<VRC::Vec2> quad;
    } rows[] = {
        // Square clip on a tall output: mode 5 spans it from the top to the bottom centre.
        {"WiderThanOutputUsesMode5", 100, 200, {0, 0}, {{-2, -1}, {2, -1}, {-2, 1}, {2, 1}}},
        // Square clip on a wide output: mode 2 spans it from the left to the right middle.
        {"NotWiderUsesMode2", 200, 100, {0, 0}, {{-1, -2}, {1, -2}, {-1, 2}, {1, 2}}},
        {"Mode3TopEdge", 200, 100, {-1, 3}, {{-1, -1}, {1, -1}, {-1, 3}, {1, 3}}},
        {"Mode1FullScreen", 200, 100, {1, 1}, kFull},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_filter.reset();
        std::vector<VRC::Vec2> q;
        ASSERT_TRUE(place(pinnedClip(100, 100, row.modes), row.outW, row.outH, q));
        expectQuad(q, row.quad);
    }
}

TEST_F(Sticker2DV3PlacementTest, PinningNeedsTwoPointsPerPosition) {
    vqe_2dsticker_v3_clip_st c = pinnedClip(100, 100, {0, 0});
    c.transformParams.position[1].points.pop_back();
    c.transformParams.position[1].points[0].weight = 1.f;
    c.transformParams.position[1].points[0].idx = "topright";
    std::vector<VRC::Vec2> q;
    ASSERT_TRUE(place(c, 200, 100, q));
    // Not pinned: the anchors land on the output centre and the top right corner.
    ASSERT_EQ(q.size(), 6u);
    expectQuad({q[4], q[5]}, {{0, 0}, {1, -1}});
}

TEST_F(Sticker2DV3PlacementTest, Mode1StaysUntilUnset) {
    std::vector<VRC::Vec2> q;
    vqe_2dsticker_v3_clip_st c = pinnedClip(100, 100, {1, 1});
    ASSERT_TRUE(place(c, 200, 100, q));
    expectQuad(q, kFull);
    c.multiResolutionAdaption = {-1, -1};
    ASSERT_TRUE(place(c, 200, 100, q));
    expectQuad(q, kFull);
    EXPECT_EQ(m_filter->getVertices("e", "c").size(), 4u);
    m_filter->unsetVertices("e", "c");
    ASSERT_TRUE(place(c, 200, 100, q));
    // Anchors (0, .5) and (1, .5) both on the output centre: no size at all.
    expectQuad(q, {{0, 0}, {0, 0}, {0, 0}, {0, 0}});
}

TEST_F(Sticker2DV3PlacementTest, TwoPointsAndTheScaleYMirror) {
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1);
    c.width = 100;
    c.height = 50;
    // Anchors at the top corners of the clip, on the middles of the left and right edges.
    setPosition(c, 0, pointOf("foreground", 0, "topleft", 0.5f), {0, 0});
    c.transformParams.position[0].points.push_back(pointOf("foreground", 0, "bottomleft", 0.5f));
    setPosition(c, 1, pointOf("foreground", 0, "topright", 0.5f), {1, 0});
    c.transformParams.position[1].points.push_back(pointOf("foreground", 0, "bottomright", 0.5f));
    std::vector<VRC::Vec2> q;
    ASSERT_TRUE(place(c, 200, 100, q));
    // Scale 2: the clip hangs below the middle line, 100 pixels high.
    expectQuad(q, {{-1, 0}, {1, 0}, {-1, 2}, {1, 2}});
    c.transformParams.scaleY.factor = -1.f;
    m_filter.reset();
    ASSERT_TRUE(place(c, 200, 100, q));
    expectQuad(q, {{-1, 0}, {1, 0}, {-1, -2}, {1, -2}});
}

TEST_F(Sticker2DV3PlacementTest, TwoCoincidingAnchorsAreNotPlaced) {
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1);
    c.width = 100;
    c.height = 50;
    setPosition(c, 0, pointOf("foreground", 0, "topleft"), {0.5f, 0.5f});
    setPosition(c, 1, pointOf("foreground", 0, "topright"), {0.5f, 0.5f});
    std::vector<VRC::Vec2> q;
    EXPECT_FALSE(place(c, 200, 100, q));
}

// A 100×100 clip centred on a 200×200 output at scale 2 (it covers it).
vqe_2dsticker_v3_clip_st centredClip() {
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1);
    c.width = 100;
    c.height = 100;
    setPosition(c, 0, pointOf("foreground", 0, "topleft", 0.5f), {0.5f, 0.5f});
    c.transformParams.position[0].points.push_back(pointOf("foreground", 0, "bottomright", 0.5f));
    setForegroundScale(c.transformParams.scaleX, "topleft", "topright", 1.f);
    return c;
}

// Corner 0 of a centred full-output quad turned by `degrees`.
VRC::Vec2 turnedCorner(float degrees) {
    const float a = degrees * kPi / 180.f;
    return {std::cos(a) * -1.f - std::sin(a) * -1.f, std::sin(a) * -1.f + std::cos(a) * -1.f};
}

TEST_F(Sticker2DV3PlacementTest, OnePointRotation) {
    struct Row {
        const char* name;
        int d, f;
        float rotate;
        float degrees;
    } rows[] = {
        {"Upright", 0, 0, 0.f, 0.f},
        {"DeviceOneFrameZeroIs270", 1, 0, 0.f, 270.f},
        {"Rotate360AddsNothing", 1, 0, 360.f, 270.f},
        {"Rotate359Adds359", 1, 0, 359.f, 270.f + 359.f},
        {"FrameTwo", 0, 2, 0.f, 180.f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_filter.reset();
        vqe_2dsticker_v3_clip_st c = centredClip();
        c.rotate = row.rotate;
        std::vector<VRC::Vec2> q;
        ASSERT_TRUE(place(c, 200, 200, q, 0, row.d, row.f));
        const VRC::Vec2 e = turnedCorner(row.degrees);
        EXPECT_NEAR(q[0].x, e.x, 1e-4f);
        EXPECT_NEAR(q[0].y, e.y, 1e-4f);
        EXPECT_NEAR(q[4].x, 0.f, 1e-5f) << "the anchor stays on the point";
    }
}

TEST_F(Sticker2DV3PlacementTest, OnePointScalesAndMirror) {
    vqe_2dsticker_v3_clip_st c = centredClip();
    std::vector<VRC::Vec2> q;
    ASSERT_TRUE(place(c, 200, 200, q));
    expectQuad(q, kFull);
    // Scale Y only, from the left edge, half as much: the clip covers half the output.
    m_filter.reset();
    c.transformParams.scaleX = vqe_2dsticker_v3_scale_st();
    setForegroundScale(c.transformParams.scaleY, "topleft", "bottomleft", 0.5f);
    ASSERT_TRUE(place(c, 200, 200, q));
    expectQuad(q, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}});
    // A negative X factor mirrors across the anchor.
    m_filter.reset();
    setForegroundScale(c.transformParams.scaleX, "topleft", "topright", -1.f);
    ASSERT_TRUE(place(c, 200, 200, q));
    expectQuad(q, {{1, -0.5f}, {-1, -0.5f}, {1, 0.5f}, {-1, 0.5f}});
    // Neither scale valid: not placed.
    m_filter.reset();
    c.transformParams.scaleX = vqe_2dsticker_v3_scale_st();
    c.transformParams.scaleY = vqe_2dsticker_v3_scale_st();
    EXPECT_FALSE(place(c, 200, 200, q));
}

TEST_F(Sticker2DV3PlacementTest, FaceRollTurnsTheClipBack) {
    algorithm_result_face_st faces;
    faces.face_info.face_count = 1;
    faces.face_info.base_infos[0].roll = 30.f;
    faces.face_info.base_infos[0].points_array[0] = {100.f, 100.f};
    faces.face_info.base_infos[0].points_array[1] = {150.f, 100.f};
    m_bundle.SetHandle("facedetect", &faces);
    m_bundle.SetInt("display_width", 200);
    m_bundle.SetInt("display_height", 200);
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1);
    c.width = 100;
    c.height = 100;
    c.transformParams.rotationType = 1;
    setPosition(c, 0, pointOf("face106", 0, "0"), {0.5f, 0.5f});
    c.transformParams.scaleX.valid = true;
    c.transformParams.scaleX.factor = 1.f;
    c.transformParams.scaleX.start.relationType = c.transformParams.scaleX.end.relationType = "face106";
    c.transformParams.scaleX.start.idx = "0";
    c.transformParams.scaleX.end.idx = "1";
    std::vector<VRC::Vec2> q;
    ASSERT_TRUE(place(c, 200, 200, q));
    const VRC::Vec2 top = q[1] - q[0];
    EXPECT_NEAR(std::atan2(top.y, top.x) * 180.f / kPi, -30.f, 1e-3f);
    EXPECT_NEAR(top.length(), 0.5f, 1e-4f);  // 50 pixels of 200, in device units
    EXPECT_NEAR(q[4].x, 0.f, 1e-5f);
    EXPECT_NEAR(q[4].y, 0.f, 1e-5f);
}

TEST_F(Sticker2DV3PlacementTest, UserQuadOverridesTracking) {
    vqe_2dsticker_v3_clip_st c = centredClip();
    std::vector<VRC::Vec2> q;
    ASSERT_TRUE(place(c, 200, 200, q));
    m_filter->setVertices("e", "c", 4, 0.f, 0.f);  // no corner moves, the override is on
    ASSERT_TRUE(place(c, 200, 200, q));
    expectQuad(q, {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}});  // the stored quad: never drawn, all zero
}

TEST(Sticker2DV3PerspectiveTest, MatchesOpenCV) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    for (int round = 0; round < 200; ++round) {
        VRC::Vec2 src[4], dst[4];
        const VRC::Vec2 base[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        std::vector<cv::Point2f> cs, cd;
        for (int k = 0; k < 4; ++k) {
            src[k] = base[k] + VRC::Vec2(jitter(rng), jitter(rng));
            dst[k] = base[k] * 2.f + VRC::Vec2(jitter(rng), jitter(rng)) - VRC::Vec2(0.5f, 0.5f);
            cs.emplace_back(src[k].x, src[k].y);
            cd.emplace_back(dst[k].x, dst[k].y);
        }
        float m[9];
        ASSERT_TRUE(Sticker2DV3Filter::getPerspectiveTransformLU(src, dst, m));
        const cv::Mat ref = cv::getPerspectiveTransform(cs, cd);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], ref.at<double>(i / 3, i % 3), 1e-5) << round << " " << i;
    }
}

TEST(Sticker2DV3PerspectiveTest, SingularSystems) {
    const VRC::Vec2 collinear[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    const VRC::Vec2 square[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const VRC::Vec2 same[4] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    float m[9];
    EXPECT_FALSE(Sticker2DV3Filter::getPerspectiveTransformLU(collinear, square, m));
    EXPECT_FALSE(Sticker2DV3Filter::getPerspectiveTransformLU(square, same, m));
    EXPECT_TRUE(Sticker2DV3Filter::getPerspectiveTransformLU(square, square, m));
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], identity[i], 1e-6f);
}

TEST(Sticker2DV3PerspectiveTest, LUSolvesAndReportsThePermutationSign) {
    // [[0, 2], [1, 1]] x = [4, 3]: one row exchange, x = (1, 2).
    float a[4] = {0, 2, 1, 1};
    float b[2] = {4, 3};
    EXPECT_EQ(Sticker2DV3Filter::LUImpl(a, 2, 2, b, 1, 1, 1e-6f), -1);
    EXPECT_NEAR(b[0], 1.f, 1e-6f);
    EXPECT_NEAR(b[1], 2.f, 1e-6f);
    float s[4] = {1, 2, 2, 4};
    float sb[2] = {1, 1};
    EXPECT_EQ(Sticker2DV3Filter::LUImpl(s, 2, 2, sb, 1, 1, 1e-6f), 0);
}

TEST(Sticker2DV3LocationTest, TextUsesShortestNumbers) {
    // A quad covering the left half of a 200×100 output, upright.
    const std::vector<VRC::Vec2> quad = {{-1, -1}, {0, -1}, {-1, 1}, {0, 1}};
    EXPECT_EQ(Sticker2DV3Filter::ComputeStickerLocationInfoStr(quad, 200.f, 100.f),
              "{\"x\":0.25,\"y\":0.5,\"w\":0.5,\"h\":1,\"r\":0}");
    // Turned by 90 degrees, a third of the way across.
    const std::vector<VRC::Vec2> turned = {{0, -1}, {0, 1.f / 3.f}, {-1, -1}, {-1, 1.f / 3.f}};
    EXPECT_EQ(Sticker2DV3Filter::ComputeStickerLocationInfoStr(turned, 300.f, 300.f),
              "{\"x\":0.25,\"y\":0.333333,\"w\":0.666667,\"h\":0.5,\"r\":90}");
}

}  // namespace
}  // namespace VQE
