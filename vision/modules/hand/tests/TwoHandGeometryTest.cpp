#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vision/modules/hand/src/GestureExtension.h"
#include "vision/modules/hand/src/LandmarkTrack.h"

namespace vorpa {
namespace hand {
namespace {

// ---------------------------------------------------------------- smoothing

TEST(HandTwoHandTest, DelayedSmoothingOfASteadyHand) {
    // Delay 2: nothing for two frames, then frame one averaged with the
    // later points within 20 pixels of it.
    LANDMARKTRACK t;
    const float xs[3] = {100, 110, 130};
    const float ys[3] = {100, 104, 100};
    iPoint out;
    for (int f = 0; f < 3; ++f) {
        iPoint in;
        in.x0 = xs[f], in.y0 = ys[f];
        t.GegenderNewPoint(in, out, 2);
        if (f < 2) {
            EXPECT_EQ(out.x0, 0.0f) << f;
            EXPECT_EQ(out.y0, 0.0f) << f;
        }
        EXPECT_EQ(out.x1, 0.0f);
    }
    EXPECT_FLOAT_EQ(out.x0, 105.0f);
    EXPECT_FLOAT_EQ(out.y0, 102.0f);
}

TEST(HandTwoHandTest, CrossingTracksKeepTheirIdentities) {
    // Hand A moves right along y = 200, hand B left along y = 260; they
    // cross, and the detector lists them in either order.
    LANDMARKTRACK t;
    for (int f = 0; f < 9; ++f) {
        const float ax = 100 + 30.0f * f, bx = 340 - 30.0f * f;
        iPoint in;
        if (f % 2 == 0)
            in = iPoint{ax, 200, bx, 260};
        else
            in = iPoint{bx, 260, ax, 200};
        iPoint out;
        t.GegenderNewPoint(in, out, 0);
        EXPECT_EQ(out.x0, ax) << f;
        EXPECT_EQ(out.y0, 200) << f;
        EXPECT_EQ(out.x1, bx) << f;
        EXPECT_EQ(out.y1, 260) << f;
    }
}

TEST(HandTwoHandTest, NegativeInputLeavesTheOutputAlone) {
    LANDMARKTRACK t;
    iPoint out{1, 2, 3, 4};
    t.GegenderNewPoint(iPoint{-5, 10, 0, 0}, out, 0);
    EXPECT_EQ(out.x0, 1);
    EXPECT_EQ(out.y1, 4);
}

TEST(HandTwoHandTest, InterpolationWeightsGrowWithDistanceFromTheLowerNeighbour) {
    TrackPoint p[LANDMARKTRACK::kHistory];
    bool f[LANDMARKTRACK::kHistory] = {};
    p[1] = {10, 10};
    p[4] = {40, 40};
    for (int i = 0; i <= 4; ++i) f[i] = true;
    p[0] = {7, 7};
    LANDMARKTRACK::interpolation(p, f);
    EXPECT_FLOAT_EQ(p[0].x, 7.0f) << "slot 0 has no lower neighbour";
    EXPECT_FLOAT_EQ(p[1].x, 10.0f) << "slot 0 is never a neighbour";
    // Slot 2: j = 1, k = 4, w = 1/3: 10/3 + 80/3.  Slot 3 then sees slot 2.
    EXPECT_FLOAT_EQ(p[2].x, 30.0f);
    EXPECT_FLOAT_EQ(p[3].x, 35.0f);
    EXPECT_FLOAT_EQ(p[4].x, 40.0f);
}

TEST(HandTwoHandTest, SmoothPointWindow) {
    TrackPoint p[LANDMARKTRACK::kHistory];
    bool f[LANDMARKTRACK::kHistory] = {};
    const float xs[5] = {90, 95, 100, 125, 105};
    for (int i = 0; i < 5; ++i) p[i] = {xs[i], 50}, f[i] = true;
    const TrackPoint s = LANDMARKTRACK::SmoothPoint(p, f, 2);
    EXPECT_FLOAT_EQ(s.x, (90 + 95 + 100 + 105) / 4.0f);
    EXPECT_EQ(LANDMARKTRACK::SmoothPoint(p, f, 29).x, 0.0f);
    EXPECT_EQ(LANDMARKTRACK::SmoothPoint(p, f, -1).x, 0.0f);
}

TEST(HandTwoHandTest, GestureHeldOverUnknownFrames) {
    // Hold 3 D with D = 2: six frames of "unknown" keep 5, the seventh is 19.
    LANDMARKTRACK t;
    EXPECT_EQ(t.ActionSmooth(5, 6, 0, true), 5u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.ActionSmooth(19, 6, 0, true), 5u) << i;
    EXPECT_EQ(t.ActionSmooth(19, 6, 0, true), 19u);
    // A new gesture shows at once; frames without hands end the hold.
    EXPECT_EQ(t.ActionSmooth(7, 6, 0, true), 7u);
    EXPECT_EQ(t.ActionSmooth(19, 6, 6, true), 19u);
    EXPECT_EQ(t.ActionSmooth(8, 6, 0, true), 8u);
    EXPECT_EQ(t.ActionSmooth(8, 6, 0, false), 19u);
    EXPECT_EQ(t.ActionSmooth(19, 6, 0, true), 19u) << "an untracked hand drops its gesture";
}

// ---------------------------------------------------------------- geometry

AIPoint P(float x, float y) {
    AIPoint p;
    p.x = x, p.y = y;
    return p;
}

AIRect R(int l, int t, int r, int b) {
    AIRect q;
    q.left = l, q.top = t, q.right = r, q.bottom = b;
    return q;
}

// Radius 1.3 x 100 = 130 at +-110 degrees: (-+44.4626, +-122.1601).
constexpr float kDx = 44.46262f, kDy = 122.16004f;

TEST(HandTwoHandTest, ExtensionVerticesByOrientation) {
    const AIRect r0 = R(50, 150, 150, 250), r1 = R(250, 150, 350, 250);
    const AIPoint p0 = P(100, 200), p1 = P(300, 200);
    // Around p0 (mirrored, p0 left of p1): A (144.46, 322.16), B (144.46, 77.84);
    // around p1: A (255.54, 322.16), B (255.54, 77.84).
    const AIPoint a0 = P(100 + kDx, 200 + kDy), b0 = P(100 + kDx, 200 - kDy);
    const AIPoint a1 = P(300 - kDx, 200 + kDy), b1 = P(300 - kDx, 200 - kDy);
    const struct {
        int orientation;
        AIPoint e[4];
    } cases[] = {
        {0, {a0, b0, a1, b1}},
        {1, {b0, a0, b1, a1}},
        {2, {a0, b0, a1, b1}},
        {3, {b1, a1, b0, a0}},
    };
    GestureExtension g;
    for (const auto& c : cases) {
        AIPoint e[4];
        g.HandGestureExtension(r0, r1, p0, p1, e[0], e[1], e[2], e[3], static_cast<ScreenOrient>(c.orientation), 0,
                               0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(e[i].x, c.e[i].x, 1e-3) << c.orientation << " e" << i;
            EXPECT_NEAR(e[i].y, c.e[i].y, 1e-3) << c.orientation << " e" << i;
        }
    }
}

TEST(HandTwoHandTest, ExtensionTurnsWithTheHands) {
    // One hand straight above the other: t = 90 degrees, Rot(-t)(x, y) = (y, -x).
    GestureExtension g;
    AIPoint e[4];
    g.HandGestureExtension(R(50, 250, 150, 350), R(50, 50, 150, 150), P(100, 300), P(100, 100), e[0], e[1], e[2],
                           e[3], kClockwiseRotate_0, 0, 0);
    EXPECT_NEAR(e[0].x, 100 + kDy, 1e-3);
    EXPECT_NEAR(e[0].y, 300 - kDx, 1e-3);
    EXPECT_NEAR(g.CalculationAngle(P(100, 300), P(100, 100)), 90.0f, 1e-4);
}

TEST(HandTwoHandTest, OverlappingHandsGetNoExtension) {
    GestureExtension g;
    AIPoint e[4] = {P(1, 1), P(1, 1), P(1, 1), P(1, 1)};
    g.HandGestureExtension(R(0, 0, 100, 100), R(5, 5, 100, 100), P(50, 50), P(60, 60), e[0], e[1], e[2], e[3],
                           kClockwiseRotate_0, 0, 0);
    for (const AIPoint& p : e) EXPECT_EQ(p.x + p.y, 0.0f);
    // Orientation 99 writes nothing.
    AIPoint f[4] = {P(1, 1), P(1, 1), P(1, 1), P(1, 1)};
    g.HandGestureExtension(R(0, 0, 10, 10), R(50, 0, 60, 10), P(5, 5), P(55, 5), f[0], f[1], f[2], f[3],
                           kClockwiseRotate_Unknown, 0, 0);
    EXPECT_EQ(f[2].x, 1.0f);
}

TEST(HandTwoHandTest, AnglesUnionAndAdjust) {
    GestureExtension g;
    EXPECT_NEAR(g.computeRectJoinUnion(R(0, 0, 10, 10), R(5, 0, 15, 10)), 50.0 / 150.0, 1e-6);
    EXPECT_EQ(g.computeRectJoinUnion(R(0, 0, 10, 10), R(20, 0, 30, 10)), 0.0f);
    EXPECT_EQ(g.computeRectJoinUnion(R(0, 0, 0, 0), R(0, 0, 0, 0)), 0.0f);
    EXPECT_NEAR(g.CalculationAngle(P(0, 10), P(10, 0)), 45.0f, 1e-4);
    EXPECT_EQ(g.CalculationAngle(P(3, 3), P(3, 3)), 0.0f) << "coinciding points";
    AIPoint e0 = P(90, 0), e1 = P(91, 0), e2 = P(10, 0), e3 = P(11, 0);
    g.AdjustPoint(P(0, 0), P(100, 0), e0, e1, e2, e3);
    EXPECT_EQ(e0.x, 10.0f);
    EXPECT_EQ(e1.x, 11.0f);
    EXPECT_EQ(e2.x, 90.0f);
    g.AdjustPoint(P(0, 0), P(100, 0), e0, e1, e2, e3);
    EXPECT_EQ(e0.x, 10.0f) << "already nearest";
}

}  // namespace
}  // namespace hand
}  // namespace vorpa
