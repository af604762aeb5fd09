#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/LandmarkFilters.h"

namespace vorpa {
namespace {

using Points = std::vector<cv::Point2f>;

Points Ring(int n, float dx = 0, float dy = 0) {
    Points p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(200 + 60 * std::cos(i * 0.41f) + dx + i * 0.3f, 240 + 45 * std::sin(i * 0.67f) + dy);
    return p;
}

Points Moved(const Points& p, float dx, float dy) {
    Points q(p);
    for (auto& v : q) v += cv::Point2f(dx, dy);
    return q;
}

void Quiet() { ::testing::internal::CaptureStderr(); }
void Loud() { ::testing::internal::GetCapturedStderr(); }

TEST(AvgFilterTrackingTest, ExponentialFilterFollowsMotionAndHoldsStillPoints) {
    AvgFilterTracking f;
    const Points start = Ring(5);
    // radius 720 on a 1-pixel frame: r = 1.
    ASSERT_EQ(f.init(start, 0, 5, 1, 1, 720, 5), 0);
    EXPECT_FLOAT_EQ(f.radiusScale(), 1.0f);
    Points out;
    f.GetCurrentPostition(start, out);
    EXPECT_EQ(out, start);  // no motion: exactly the input
    // A first call moving by 100 pixels follows to within 100 exp(-10).
    AvgFilterTracking g;
    g.init(start, 0, 5, 1, 1, 720, 5);
    const Points far = Moved(start, 100, 0);
    g.GetCurrentPostition(far, out);
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(far[i].x - out[i].x, 100 * std::exp(-10.0f), 1e-4f);  // float steps near 300
        EXPECT_EQ(out[i].y, far[i].y);
    }
    EXPECT_EQ(g.previousPoints(), start);
    EXPECT_EQ(g.currentPoints(), out);
    // Later frames mix the motion into the running average (alpha 0.2).
    const Points cur = out;
    const Points next = Moved(cur, 0.5f, 0);
    g.GetCurrentPostition(next, out);
    const float avg = 0.5f + ((far[0].x - start[0].x) - 0.5f) * 0.2f;
    EXPECT_NEAR(out[0].x, next[0].x + (cur[0].x - next[0].x) * std::exp(-std::sqrt(avg)), 1e-3f);
}

TEST(AvgFilterTrackingTest, ZeroRadiusCopiesTheInput) {
    AvgFilterTracking f;
    f.init(Ring(4), 0, 4, 720, 1280, 0, 4);
    Points out;
    const Points in = Moved(Ring(4), 3, 4);
    f.GetCurrentPostition(in, out);
    EXPECT_EQ(out, in);
    EXPECT_EQ(f.currentPoints(), in);
}

TEST(AvgFilterTrackingTest, CubicVariantWritesPairs) {
    AvgFilterTracking f;
    f.init(Ring(3), 0, 3, 1, 1, 720, 3);
    LandmarkVector out;
    const Points in = Moved(Ring(3), 0.5f, 2.0f);
    f.GetCurrentPostitionNew(in, out);
    ASSERT_EQ(out.size(), 6u);
    const Points base = Ring(3);
    EXPECT_NEAR(out[0], in[0].x + (base[0].x - in[0].x) * std::exp(-0.125f), 1e-4f);
    EXPECT_NEAR(out[1], in[0].y + (base[0].y - in[0].y) * std::exp(-8.0f), 1e-4f);
}

TEST(AvgFilterTrackingTest, AnotherPointCountStartsOver) {
    AvgFilterTracking f;
    f.init(Ring(5), 0, 5, 720, 1280, 10, 5);
    Points out;
    f.GetCurrentPostition(Ring(5), out);
    const Points more = Ring(9, 3, 3);
    Quiet();
    f.GetCurrentPostition(more, out);
    Loud();
    EXPECT_EQ(out, more);
    EXPECT_EQ(f.currentPoints(), more);
    LandmarkVector pairs;
    Quiet();
    f.GetCurrentPostitionNew(Ring(2), pairs);
    Loud();
    EXPECT_EQ(pairs.size(), 4u);
    // A range beyond the list is taken in part.
    f.init(Ring(5), 3, 50, 720, 1280, 10, 5);
    EXPECT_EQ(f.currentPoints().size(), 2u);
}

TEST(AvgFilterTrackingTest, MotionlessGroupsArePulledBack) {
    AvgFilterTracking f;
    // min side 360: t = 1 pixel.
    f.init(Ring(6), 0, 6, 360, 640, 10, 6);
    Points out;
    f.GetCurrentPostition(Ring(6), out);
    const Points prev = f.currentPoints();
    f.GetCurrentPostition(Moved(prev, 0.4f, 0), out);
    const Points cur = f.currentPoints();
    Points refined = out;
    f.motionless_smooth(Ring(6), refined, 0, 6, 0);
    for (int i = 0; i < 6; ++i) {
        const float m = std::fabs(cur[i].x - prev[i].x);  // the same for every point here
        EXPECT_NEAR(refined[i].x, prev[i].x + (cur[i].x - prev[i].x) * m, 1e-4f) << i;
        EXPECT_FLOAT_EQ(refined[i].y, prev[i].y);
    }
    // Ranges past the stored points are clamped, never read past them.
    Points longer = out;
    longer.resize(20, cv::Point2f(7, 7));
    f.motionless_smooth(Ring(6), longer, 4, 20, 0);
    f.motionless_smooth_v2(Ring(6), longer, -3, 100, 0);
    EXPECT_EQ(longer[10], cv::Point2f(7, 7));
}

TEST(AvgFilterTrackingTest, StillGroupStaysAtItsPreviousPosition) {
    AvgFilterTracking f;
    f.init(Ring(8), 0, 8, 720, 1280, 10, 8);
    Points out;
    f.GetCurrentPostition(Ring(8), out);
    f.GetCurrentPostition(Ring(8), out);
    Points refined = Moved(out, 0.6f, -0.7f);  // within 0.75 of the previous positions
    f.motionless_smooth_v2(Ring(8), refined, 0, 8, 0);
    EXPECT_EQ(refined, f.previousPoints());
    EXPECT_EQ(f.currentPoints(), refined);
}

TEST(AvgFilterTrackingTest, ValueSequences) {
    AvgFilterTracking f;
    std::vector<float> start = {10, -5, 3};
    f.init_seq(start, 0, 0, 4, 3);
    std::vector<float> out;
    f.GetCurrentSeq(start, out);
    EXPECT_EQ(out, start);
    f.GetCurrentSeq({14, -5, 3}, out);
    // avg = 4 + (0 - 4) * 0.2 after a still first frame.
    EXPECT_NEAR(out[0], 14 + (10 - 14) * std::exp(-std::sqrt(3.2f / 4)), 1e-5f);
    EXPECT_EQ(out[1], -5);
    Quiet();
    f.GetCurrentSeq({1, 2}, out);
    Loud();
    EXPECT_EQ(out, (std::vector<float>{1, 2}));
}

TEST(AffineFilterTrackingTest, GlobalMotionPassesAndJitterIsRemoved) {
    AffineFilterTracking f;
    const Points ref = Ring(106);
    ASSERT_EQ(f.init(ref, 0, 106, 10, 106), 0);
    Points out;
    f.affine_smooth(ref, out);
    EXPECT_EQ(out, ref);  // the first frame is recorded
    EXPECT_EQ(f.referencePoints(), ref);
    // Translated by 50: the similarity takes all of it.
    out.clear();
    const Points moved = Moved(ref, 50, 0);
    f.affine_smooth(moved, out);
    ASSERT_EQ(out.size(), 106u);
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i].x, moved[i].x, 2e-3f);
        EXPECT_NEAR(out[i].y, moved[i].y, 2e-3f);
    }
    // Jitter of a fraction of a pixel on a still set: back on the reference.
    Points jitter = ref;
    for (size_t i = 0; i < jitter.size(); ++i) jitter[i] += cv::Point2f((i % 3) * 0.1f - 0.1f, (i % 2) * 0.2f - 0.1f);
    out.clear();
    f.affine_smooth(jitter, out);
    EXPECT_EQ(out, ref);
    // A point that really moved (30 pixels against radius 10) keeps its motion.
    Points one = ref;
    one[40].x += 30;
    out.clear();
    f.affine_smooth(one, out);
    EXPECT_NEAR(out[40].x, one[40].x, 1.0f);
}

TEST(AffineFilterTrackingTest, CountMismatchesLeaveTheOutputEmpty) {
    AffineFilterTracking f;
    f.init({}, 0, 0, 10, 106);
    Points out;
    f.affine_smooth(Ring(68), out);  // first frame: a reference of 68 points
    out.clear();
    Quiet();
    f.affine_smooth(Ring(106), out);
    Loud();
    EXPECT_TRUE(out.empty());
    // A reference of the right count and an input of another.
    f.referencePoints() = Ring(106);
    Quiet();
    f.affine_smooth(Ring(50), out);
    f.affine_smooth(Ring(200), out);
    Loud();
    EXPECT_TRUE(out.empty());
    // Without spread nothing is removed: the input passes through.
    f.referencePoints() = Ring(106);
    const Points still(106, cv::Point2f(3, 4));
    Quiet();
    f.affine_smooth(still, out);
    Loud();
    EXPECT_EQ(out, still);
}

}  // namespace
}  // namespace vorpa
