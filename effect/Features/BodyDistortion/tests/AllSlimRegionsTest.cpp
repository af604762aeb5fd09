// Body, head and whole-body regions of the slimming filter, and the
// invariants every frame keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/Features/BodyDistortion/AllSlimFilter.h"
#include "effect/Features/BodyDistortion/tests/AllSlimTestSupport.h"

namespace {

using VQE::AllSlimFilter;
constexpr int W = 720;
constexpr int H = 1280;
constexpr float kPi = 3.1415926f;

void frame(AllSlimFilter& f, const algorithm_result_skeleton_st* sk, const algorithm_result_face_st* face = nullptr) {
    f.update(sk, face, true, W, H);
}

algorithm_result_face_st faceOnHead(const algorithm_result_skeleton_st& sk, VRC::Vec2 offset = VRC::Vec2(0, 0)) {
    return slim_test::faceRecord({slim_test::faceAt(slim_test::headPoint(sk) + offset)});
}

TEST(AllSlimRegions, OnlyHipsPlaceTheHipRegionsAlone) {
    AllSlimFilter f;
    const algorithm_result_skeleton_st full = slim_test::frontalFigure();
    for (int i = 0; i < 10; ++i) frame(f, &full);
    algorithm_result_skeleton_st hips = full;
    for (int k = 0; k < 18; ++k) hips.bodies[0].key_points[k].is_detect = k == 8 || k == 11;
    for (int i = 0; i < 3; ++i) frame(f, &hips);
    EXPECT_EQ(f.region(AllSlimFilter::LEGS).detected, 0.0f);
    EXPECT_EQ(f.region(AllSlimFilter::STRETCH_LEGS).detected, 0.0f);
    EXPECT_EQ(f.region(AllSlimFilter::WAIST).detected, 0.0f);
    EXPECT_EQ(f.region(AllSlimFilter::HIP).detected, 1.0f);
    EXPECT_EQ(f.region(AllSlimFilter::STRETCH_HIP).detected, 1.0f);
    EXPECT_GT(f.region(AllSlimFilter::HIP).centre.y, 640.0f);
}

// The figure with its shoulders `width` apart, seen turned.
algorithm_result_skeleton_st sideways(float width) {
    algorithm_result_skeleton_st sk = slim_test::frontalFigure();
    SkeletonKeyPoint* k = sk.bodies[0].key_points;
    k[2].x = 360 - width / 2;
    k[5].x = 360 + width / 2;
    return sk;
}

TEST(AllSlimRegions, ATurnedBodyCollapsesTheHipAndDropsTheFarBreastAndArm) {
    AllSlimFilter f;
    f.getBeatifyBodyParam()->slim_breast = 0.2f;
    const algorithm_result_skeleton_st sk = sideways(24.0f);
    for (int i = 0; i < 40; ++i) frame(f, &sk);
    ASSERT_LE(f.frontalFactor(), 0.5f);
    const VRC::Vec4 e = f.region(AllSlimFilter::HIP).extents;
    EXPECT_LT(std::min(e.x, e.y), 1.0f);
    EXPECT_GT(std::max(e.x, e.y), 100.0f);
    // The near side is the one the hip keeps.
    EXPECT_EQ(e.y > e.x, f.turned());
    EXPECT_EQ(f.region(AllSlimFilter::BREAST).detected, 1.0f);
    EXPECT_EQ(f.breastWeights().x, 0.0f);
    EXPECT_EQ(f.armDetected(f.turned() ? 0 : 1), 0);
    EXPECT_EQ(f.armDetected(f.turned() ? 1 : 0), 1);
}

TEST(AllSlimRegions, FarBreastWeightFollowsTheFrontalFactor) {
    // Wider shoulders, less turn: the weight comes back above ff 0.53.
    struct Row {
        float width;
    } rows[] = {{24.0f}, {110.0f}, {150.0f}, {200.0f}};
    int checked = 0;
    for (const Row& row : rows) {
        AllSlimFilter f;
        const algorithm_result_skeleton_st sk = sideways(row.width);
        for (int i = 0; i < 60; ++i) frame(f, &sk);
        if (f.region(AllSlimFilter::BREAST).detected != 1.0f || !f.turned()) continue;
        ++checked;
        const float ff = f.frontalFactor();
        const float expected = std::max((std::min(ff, 0.624f) - 0.53f) / 0.094f, 0.0f);
        EXPECT_NEAR(f.breastWeights().x, expected, 1e-5f) << row.width;
        EXPECT_EQ(f.armDetected(0) == 0, ff < 0.7f) << row.width;
    }
    EXPECT_GE(checked, 3);
}

TEST(AllSlimRegions, KneesAboveTheHipsGiveNoStretch) {
    struct Row {
        float kneeY;
        float detected;
    } rows[] = {{880.0f, 1.0f}, {600.0f, 0.0f}};
    for (const Row& row : rows) {
        AllSlimFilter f;
        f.getBeatifyBodyParam()->stretch_leg = 0.1f;
        algorithm_result_skeleton_st sk = slim_test::frontalFigure();
        sk.bodies[0].key_points[9].y = row.kneeY;
        sk.bodies[0].key_points[12].y = row.kneeY;
        for (int i = 0; i < 10; ++i) frame(f, &sk);
        EXPECT_EQ(f.region(AllSlimFilter::STRETCH_LEGS).detected, row.detected) << row.kneeY;
        EXPECT_EQ(f.region(AllSlimFilter::STRETCH_LEGS).scale > 1.0f, row.detected == 1.0f) << row.kneeY;
    }
}

TEST(AllSlimRegions, ABreastCutByTheFrameEdgeIsOff) {
    struct Row {
        float dx;
        float detected;
    } rows[] = {{0.0f, 1.0f}, {-270.0f, 0.0f}};
    for (const Row& row : rows) {
        AllSlimFilter f;
        const algorithm_result_skeleton_st sk = slim_test::frontalFigure(row.dx);
        for (int i = 0; i < 20; ++i) frame(f, &sk);
        EXPECT_EQ(f.region(AllSlimFilter::BREAST).detected, row.detected) << row.dx;
    }
}

TEST(AllSlimRegions, ShouldersNeedATrackedFace) {
    for (bool withFace : {false, true}) {
        AllSlimFilter f;
        const algorithm_result_skeleton_st sk = slim_test::frontalFigure();
        const algorithm_result_face_st face = faceOnHead(sk);
        for (int i = 0; i < 10; ++i) frame(f, &sk, withFace ? &face : nullptr);
        EXPECT_EQ(f.faceTracked(), withFace ? 1 : 0);
        EXPECT_EQ(f.region(AllSlimFilter::SHOULDERS).detected, withFace ? 1.0f : 0.0f);
    }
}

TEST(AllSlimHead, AFaceFarFromTheSkeletonHeadIsRefused) {
    struct Row {
        float share;  // of min(width, height)
        int tracked;
    } rows[] = {{0.0f, 1}, {0.08f, 1}, {0.12f, 0}};
    for (const Row& row : rows) {
        AllSlimFilter f;
        const algorithm_result_skeleton_st sk = slim_test::frontalFigure();
        const algorithm_result_face_st face = faceOnHead(sk, VRC::Vec2(row.share * W, 0.0f));
        frame(f, &sk, &face);
        EXPECT_EQ(f.faceTracked(), row.tracked) << row.share;
    }
}

TEST(AllSlimHead, ASwitchToTheFaceBlendsTheCentreOverThirtyFrames) {
    AllSlimFilter f;
    const algorithm_result_skeleton_st sk = slim_test::frontalFigure();
    const algorithm_result_face_st face = faceOnHead(sk);
    for (int i = 0; i < 5; ++i) frame(f, &sk);
    struct Row {
        int frame;
        float gx, gy;
    } rows[] = {{1, 0.8866667f, 0.78f}, {15, 0.7f, 0.5f}, {30, 0.5f, 0.2f}, {31, 0.5f, 0.2f}};
    int n = 0;
    for (const Row& row : rows) {
        while (n < row.frame) {
            frame(f, &sk, &face);
            ++n;
        }
        EXPECT_NEAR(f.headCentreWeights().x, row.gx, 1e-5f) << row.frame;
        EXPECT_NEAR(f.headCentreWeights().y, row.gy, 1e-5f) << row.frame;
    }
    EXPECT_EQ(f.transitionCounter(), 0);
}

TEST(AllSlimHead, LosingTheBodyEndsTheTransition) {
    AllSlimFilter f;
    const algorithm_result_skeleton_st sk = slim_test::frontalFigure();
    const algorithm_result_face_st face = faceOnHead(sk);
    for (int i = 0; i < 5; ++i) frame(f, &sk);
    for (int i = 0; i < 3; ++i) frame(f, &sk, &face);
    EXPECT_EQ(f.transitionCounter(), 3);
    frame(f, nullptr, &face);
    EXPECT_EQ(f.transitionCounter(), 0);
    EXPECT_FLOAT_EQ(f.headCentreWeights().x, 0.5f);
    EXPECT_FLOAT_EQ(f.headCentreWeights().y, 0.2f);
}

TEST(AllSlimHead, RollIsTurnedIntoTheUprightFrame) {
    struct Row {
        int orientation;
        float expected;
    } rows[] = {{0, kPi / 6}, {1, kPi / 6 - kPi / 2}, {2, kPi - kPi / 6}, {3, kPi / 6 + kPi / 2}};
    for (const Row& row : rows) {
        AllSlimFilter f;
        // Two bodies: the head follows the face alone, in the skeleton's orientation.
        algorithm_result_skeleton_st sk = slim_test::frontalFigure();
        sk.body_count = 2;
        sk.orientation = row.orientation;
        const algorithm_result_face_st face =
            slim_test::faceRecord({slim_test::faceAt(VRC::Vec2(360, 640), 60.0f, 30.0f)});
        frame(f, &sk, &face);
        ASSERT_EQ(f.faceTracked(), 1) << row.orientation;
        EXPECT_NEAR(f.smoothedRoll(), row.expected, 1e-5f) << row.orientation;
    }
}

TEST(AllSlimHead, AHeadNearTheBorderFadesOut) {
    // A small face whose head centre sits 20 px from the left edge, with a
    // 44 px square box: s = 1.5 x 1.5 x 44 = 99.
    const VQE::FixedFace small = slim_test::faceAt(VRC::Vec2(20.0f, 640.0f), 10.0f);
    const algorithm_result_face_st face = slim_test::faceRecord({small}, 44.0f);
    AllSlimFilter f;
    frame(f, nullptr, &face);
    ASSERT_EQ(f.faceTracked(), 1);
    EXPECT_NEAR(f.region(AllSlimFilter::HEAD).centre.x, 20.0f, 1e-3f);
    EXPECT_NEAR(f.headFade(), 1.5f * 20.0f / 99.0f, 1e-4f);
    EXPECT_NEAR(f.headFade(), 0.3f, 0.005f);
}

TEST(AllSlimHead, TolvaneHalvesTheReachBelowTheHead) {
    const algorithm_result_face_st face = slim_test::faceRecord({slim_test::faceAt(VRC::Vec2(360, 200), 40.0f)});
    float down[2];
    for (int mode = 0; mode < 2; ++mode) {
        AllSlimFilter f;
        f.getBeatifyBodyParam()->tolv_ane = mode == 1;
        frame(f, nullptr, &face);
        ASSERT_EQ(f.region(AllSlimFilter::WHOLE_BODY).detected, 1.0f);
        down[mode] = f.region(AllSlimFilter::WHOLE_BODY).extents.w;
    }
    EXPECT_GT(down[0], 100.0f);
    EXPECT_NEAR(down[1], 0.5f * down[0], 1e-3f);
}

TEST(AllSlimHead, TheHeadHeightIsTheFaceBoxWhileAFaceLeads) {
    const algorithm_result_skeleton_st sk = slim_test::frontalFigure();
    const VQE::FixedFace face = slim_test::faceAt(slim_test::headPoint(sk));
    const algorithm_result_face_st rec = slim_test::faceRecord({face});
    float top = 1e9f, bottom = -1e9f;
    for (const VRC::Vec2& p : face.points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    for (bool withFace : {false, true}) {
        AllSlimFilter f;
        for (int i = 0; i < 5; ++i) frame(f, &sk, withFace ? &rec : nullptr);
        if (withFace) {
            EXPECT_NEAR(f.headHeight(), bottom - top, 1e-3f);
        } else {
            EXPECT_GT(f.headSize(), 0.0f);
            EXPECT_EQ(f.headHeight(), f.headSize());
        }
    }
    AllSlimFilter none;
    EXPECT_EQ(none.headHeight(), -1.0f);
}

// Strength bounds of each region for the intensities below.
struct Bounds {
    AllSlimFilter::Part part;
    float lo, hi;
};

TEST(AllSlimInvariants, BoxesHoldTheirCentresInsideTheFrameAndStrengthsStayInBounds) {
    AllSlimFilter f;
    VQE::beautify_of_body_st& b = *f.getBeatifyBodyParam();
    b.slim_leg = 0.2f;
    b.slim_waist = 0.2f;
    b.slim_breast = 0.2f;
    b.slim_hip = -0.2f;
    b.slim_shoulder = 0.2f;
    b.all_slim_body = 0.1f;
    b.small_head = 0.1f;
    b.stretch_leg = 0.1f;
    b.stretch_hip = 0.1f;
    b.slim_arm = 0.2f;
    const Bounds bounds[] = {{AllSlimFilter::LEGS, 1.0f, 1.2f},   {AllSlimFilter::WAIST, 1.0f, 1.2f},
                             {AllSlimFilter::BREAST, 0.8f, 1.0f}, {AllSlimFilter::HIP, 0.8f, 1.0f},
                             {AllSlimFilter::SHOULDERS, 1.0f, 1.2f}, {AllSlimFilter::WHOLE_BODY, 0.9f, 1.0f},
                             {AllSlimFilter::STRETCH_HIP, 1.0f, 1.1f}};
    int detectedSeen = 0;
    for (int i = 0; i < 160; ++i) {
        // The figure sways, walks towards a border and loses points now and then.
        const float dx = 60.0f * std::sin(i * 0.07f) + (i > 100 ? -2.5f * (i - 100) : 0.0f);
        const float dy = 15.0f * std::sin(i * 0.11f);
        algorithm_result_skeleton_st sk = slim_test::frontalFigure(dx, dy);
        if (i % 17 == 5) sk.bodies[0].key_points[4].is_detect = false;
        if (i % 23 == 7) sk.bodies[0].key_points[9].is_detect = false;
        const algorithm_result_face_st face = faceOnHead(sk);
        frame(f, &sk, i % 31 == 3 ? nullptr : &face);
        std::vector<const VQE::SlimRegion*> regions;
        for (int p = 0; p < AllSlimFilter::PART_COUNT; ++p) regions.push_back(&f.region(AllSlimFilter::Part(p)));
        regions.push_back(&f.breastSide(0));
        regions.push_back(&f.breastSide(1));
        regions.push_back(&f.shoulderSide(0));
        regions.push_back(&f.shoulderSide(1));
        for (const VQE::SlimRegion* r : regions) {
            if (r->detected != 1.0f) continue;
            ++detectedSeen;
            const VRC::Vec4 box = r->box;
            EXPECT_GE(box.x, 0.0f) << i;
            EXPECT_LE(box.y, W - 1.0f) << i;
            EXPECT_GE(box.z, 0.0f) << i;
            EXPECT_LE(box.w, H - 1.0f) << i;
            EXPECT_LE(box.x, r->centre.x + 1e-3f) << i;
            EXPECT_GE(box.y, r->centre.x - 1e-3f) << i;
            EXPECT_LE(box.z, r->centre.y + 1e-3f) << i;
            EXPECT_GE(box.w, r->centre.y - 1e-3f) << i;
        }
        for (const Bounds& bd : bounds) {
            EXPECT_GE(f.region(bd.part).scale, bd.lo - 1e-6f) << i;
            EXPECT_LE(f.region(bd.part).scale, bd.hi + 1e-6f) << i;
        }
        for (int arm = 0; arm < 2; ++arm) {
            EXPECT_GE(f.armScale(arm), 1.0f);
            EXPECT_LE(f.armScale(arm), 1.2f + 1e-6f);
        }
    }
    EXPECT_GT(detectedSeen, 500);
}

}  // namespace
