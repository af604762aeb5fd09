// Body tracking of the whole-body slimming filter driven by tables of
// frames: key-point acceptance, shoulder swaps, back view, stability holds
// and the body axis.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "effect/Features/BodyDistortion/AllSlimFilter.h"
#include "effect/Features/BodyDistortion/tests/AllSlimTestSupport.h"

namespace {

using VQE::AllSlimFilter;
constexpr int W = 720;
constexpr int H = 1280;

void frame(AllSlimFilter& f, const algorithm_result_skeleton_st* sk, const algorithm_result_face_st* face = nullptr,
           int w = W, int h = H) {
    f.update(sk, face, true, w, h);
}

algorithm_result_skeleton_st swappedShoulders(algorithm_result_skeleton_st sk) {
    std::swap(sk.bodies[0].key_points[2], sk.bodies[0].key_points[5]);
    return sk;
}

TEST(AllSlimTracking, KeyPointsRoundToWholePixelsAndZeroIsNotDetected) {
    struct Row {
        float x;
        bool accepted;
    } rows[] = {{0.3f, false}, {-4.0f, false}, {0.5f, true}, {12.6f, true}};
    for (const Row& row : rows) {
        AllSlimFilter f;
        algorithm_result_skeleton_st sk = slim_test::frontalFigure();
        frame(f, &sk);
        sk.bodies[0].key_points[4].x = row.x;
        frame(f, &sk);
        const VRC::Vec2 p = f.smoothedKeyPoint(4);
        if (row.accepted) {
            EXPECT_GT(p.x, 0.0f) << row.x;
        } else {
            EXPECT_EQ(p.x, -1.0f) << row.x;
            EXPECT_EQ(p.y, -1.0f) << row.x;
        }
    }
}

TEST(AllSlimTracking, OneShoulderSwapLowersTheValueASecondSuspendsTheBody) {
    AllSlimFilter f;
    f.getBeatifyBodyParam()->slim_waist = 0.2f;
    algorithm_result_skeleton_st sk = slim_test::frontalFigure();
    for (int i = 0; i < 5; ++i) frame(f, &sk);
    EXPECT_FLOAT_EQ(f.shoulderSwap(), 1.0f);
    EXPECT_EQ(f.region(AllSlimFilter::WAIST).detected, 1.0f);

    algorithm_result_skeleton_st swapped = swappedShoulders(sk);
    frame(f, &swapped);
    EXPECT_FLOAT_EQ(f.shoulderSwap(), 0.8f);
    EXPECT_EQ(f.moving(), 0);
    EXPECT_EQ(f.region(AllSlimFilter::WAIST).detected, 1.0f);

    frame(f, &sk);  // the labels flip back: a second swap
    EXPECT_NEAR(f.shoulderSwap(), 0.64f, 1e-6f);
    EXPECT_EQ(f.moving(), 1);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(f.region(AllSlimFilter::WAIST).detected, 0.0f) << "frame " << i;
        frame(f, &sk);
    }
    for (int i = 0; i < 10; ++i) frame(f, &sk);
    EXPECT_EQ(f.moving(), 0);
    EXPECT_EQ(f.region(AllSlimFilter::WAIST).detected, 1.0f);
}

TEST(AllSlimTracking, ABackViewHeldTenFramesTurnsTheBreastOff) {
    // The plain stick figure has shoulder 2 on the image right: seen from behind.
    struct Row {
        bool back;
        int breastDetected;
    } rows[] = {{false, 1}, {true, 0}};
    for (const Row& row : rows) {
        AllSlimFilter f;
        f.getBeatifyBodyParam()->slim_breast = 0.2f;
        const algorithm_result_skeleton_st sk = row.back ? body_test::stickFigure() : slim_test::frontalFigure();
        int firstBack = -1;
        for (int i = 0; i < 20; ++i) {
            frame(f, &sk);
            if (f.backView() && firstBack < 0) firstBack = i;
        }
        if (row.back) {
            // Frame 0 has no torso length yet; frames 1 to 10 count.
            EXPECT_EQ(firstBack, 10);
            EXPECT_EQ(f.region(AllSlimFilter::BREAST).scale, 1.0f);
        } else {
            EXPECT_EQ(firstBack, -1);
            EXPECT_LT(f.region(AllSlimFilter::BREAST).scale, 1.0f);
        }
        EXPECT_EQ(f.region(AllSlimFilter::BREAST).detected, float(row.breastDetected)) << row.back;
    }
}

TEST(AllSlimTracking, ALateShoulderIsHeldThenReleasedAndTheMovingFlagOutlastsIt) {
    AllSlimFilter f;
    const algorithm_result_skeleton_st full = slim_test::frontalFigure();
    algorithm_result_skeleton_st missing = full;
    missing.bodies[0].key_points[5].is_detect = false;
    frame(f, &missing);
    int lastUnstable = -1, released = -1, movingEnds = -1;
    for (int k = 1; k <= 45; ++k) {
        frame(f, &full);
        if (f.unstable(5)) lastUnstable = k;
        if (released < 0 && k > 1 && !f.held(5)) released = k;
        if (released > 0 && movingEnds < 0 && !f.moving()) movingEnds = k;
        if (f.moving()) {
            EXPECT_EQ(f.region(AllSlimFilter::WAIST).detected, 0.0f) << k;
        }
    }
    EXPECT_EQ(lastUnstable, 23);
    EXPECT_EQ(released, 30);  // the seventh stable frame
    EXPECT_EQ(movingEnds, 36);
    EXPECT_EQ(f.region(AllSlimFilter::WAIST).detected, 1.0f);
}

// The figure's shoulders turned by `degrees` about their centre and set
// `width` apart; hips removed.
algorithm_result_skeleton_st tiltedShouldersNoHips(float degrees, float width) {
    algorithm_result_skeleton_st sk = slim_test::frontalFigure();
    SkeletonKeyPoint* k = sk.bodies[0].key_points;
    const float a = degrees * 3.14159265f / 180.0f;
    const VRC::Vec2 c((k[2].x + k[5].x) / 2, (k[2].y + k[5].y) / 2);
    const VRC::Vec2 d(std::cos(a) * width / 2, std::sin(a) * width / 2);
    k[2].x = c.x - d.x;
    k[2].y = c.y - d.y;
    k[5].x = c.x + d.x;
    k[5].y = c.y + d.y;
    for (int i : {8, 11}) k[i].is_detect = false;
    return sk;
}

TEST(AllSlimTracking, WithoutHipsTheAxisFollowsOnlyWideShoulders) {
    AllSlimFilter f;
    const algorithm_result_skeleton_st sk = slim_test::frontalFigure();
    for (int i = 0; i < 20; ++i) frame(f, &sk);
    const float torso = f.workingTorsoLength();
    ASSERT_GT(torso, 300.0f);

    const algorithm_result_skeleton_st wide = tiltedShouldersNoHips(10.0f, 160.0f);
    for (int i = 0; i < 40; ++i) frame(f, &wide);
    EXPECT_NEAR(f.bodyAngle(), 10.0f * 3.14159265f / 180.0f, 0.01f);

    // Shoulders narrower than 0.3 torso lengths give no angle: it stays.
    const algorithm_result_skeleton_st narrow = tiltedShouldersNoHips(-20.0f, 0.2f * torso);
    for (int i = 0; i < 30; ++i) frame(f, &narrow);
    const float held = f.bodyAngle();
    for (int i = 0; i < 10; ++i) frame(f, &narrow);
    EXPECT_FLOAT_EQ(f.bodyAngle(), held);
    EXPECT_GT(held, -10.0f * 3.14159265f / 180.0f);
}

}  // namespace
