// Tracking state of the body box and leg filters over frame tables of the
// stick figure: fading of the scale, the box and its border cut, the leg
// filter's presence hysteresis, range averaging and scale bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/Features/BodyDistortion/BodyDistortionFilter.h"
#include "effect/Features/BodyDistortion/LegDistortionFilter.h"
#include "effect/Features/BodyDistortion/tests/BodySkeletonFixture.h"

namespace {

using body_test::stickFigure;
using body_test::without;

// A record with one item; the filter takes ownership.
VQE::vqe_filter_body_distortion_st* recordWith(float scale, int count = -1) {
    auto* record = new VQE::vqe_filter_body_distortion_st();
    VQE::vqe_body_distortion_item_st item;
    item.scale = scale;
    item.count = count > 0 ? count : (scale < 1 ? 5 : 30);
    record->items.push_back(item);
    return record;
}

TEST(BodyFilterState, ScaleFadesInToTheTargetAndOutWhenAHipIsLost) {
    VQE::BodyDistortionFilter filter;
    filter.setParam(recordWith(0.9f));
    const auto body = stickFigure();
    double expected = 1.0;
    for (int frame = 0; frame < 20; ++frame) {
        EXPECT_TRUE(filter.update(&body));
        expected = std::max(expected * 0.99, 0.9);
        EXPECT_NEAR(filter.getScale(), expected, 1e-5) << frame;
    }
    EXPECT_FLOAT_EQ(filter.getScale(), 0.9f);
    const auto noHip = without(body, {8});
    for (int frame = 0; frame < 30; ++frame) {
        EXPECT_TRUE(filter.update(&noHip));
        expected = std::min(expected / 0.995, 1.0);
        EXPECT_NEAR(filter.getScale(), expected, 1e-5) << frame;
    }
    EXPECT_FLOAT_EQ(filter.getScale(), 1.0f);
}

TEST(BodyFilterState, FirstFrameAfterAResetKeepsTheDefaultBox) {
    VQE::BodyDistortionFilter filter;
    filter.setParam(recordWith(0.9f));
    const auto body = stickFigure();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(filter.update(&body));
        EXPECT_EQ(filter.getLeftTop(), VRC::Vec2(0.25f, 0.25f)) << round;
        EXPECT_EQ(filter.getRightBottom(), VRC::Vec2(0.75f, 0.75f)) << round;
        ASSERT_TRUE(filter.update(&body));
        // The torso: L = 290, R = 430, cx = 360, cy = 475, half = a quarter of both sides.
        const float half = (std::hypot(20.f, 330.f) * 2) * 0.25f;
        EXPECT_NEAR(filter.getHalfSize(), half, 1e-3);
        EXPECT_NEAR(filter.getLeftTop().x, (360 - half) / 720, 1e-6);
        EXPECT_NEAR(filter.getLeftTop().y, (475 - half) / 1280, 1e-6);
        EXPECT_NEAR(filter.getRightBottom().x, (360 + half) / 720, 1e-6);
        EXPECT_NEAR(filter.getRightBottom().y, (475 + half) / 1280, 1e-6);
        EXPECT_NEAR(filter.getXstd(), half / 1280, 1e-6);
        filter.active(false);  // switching off resets
        EXPECT_FLOAT_EQ(filter.getScale(), 1.0f);
        EXPECT_FLOAT_EQ(filter.getHalfSize(), 192.0f);
    }
}

TEST(BodyFilterState, BorderCutsTheHalfSizeAndAnEmptyBoxKeepsThePreviousOne) {
    VQE::BodyDistortionFilter filter;
    filter.setParam(recordWith(0.9f));
    // cx = 20: the half size becomes cx - 10.
    const auto nearBorder = stickFigure(-340.0f);
    filter.update(&nearBorder);
    filter.update(&nearBorder);
    EXPECT_FLOAT_EQ(filter.getHalfSize(), 10.0f);
    EXPECT_NEAR(filter.getLeftTop().x, 10.0f / 720, 1e-6);
    const VRC::Vec2 lt = filter.getLeftTop(), rb = filter.getRightBottom();
    // cx = 5: no room for a box; the last box and size stay, the scale still fades.
    const auto over = stickFigure(-355.0f);
    const float scale = filter.getScale();
    filter.update(&over);
    EXPECT_EQ(filter.getLeftTop(), lt);
    EXPECT_EQ(filter.getRightBottom(), rb);
    EXPECT_FLOAT_EQ(filter.getHalfSize(), 10.0f);
    EXPECT_LT(filter.getRightBottom().x, 1.0f);
    EXPECT_NEAR(filter.getScale(), scale * 0.99f, 1e-6);
}

TEST(BodyFilterState, FramesThatAreNotDistorted) {
    VQE::BodyDistortionFilter filter;
    filter.setParam(recordWith(0.9f));
    EXPECT_FALSE(filter.update(nullptr));
    for (int orientation : {1, 3}) {
        const auto turned = stickFigure(0, 0, orientation);
        EXPECT_FALSE(filter.update(&turned)) << orientation;
        EXPECT_EQ(filter.getOrient(), orientation);
    }
    // The state still follows the body on turned frames.
    EXPECT_NEAR(filter.getScale(), 0.99f * 0.99f, 1e-6);
    const auto upsideDown = stickFigure(0, 0, 2);
    EXPECT_TRUE(filter.update(&upsideDown));
    auto noSize = stickFigure();
    noSize.width = 0;
    const float scale = filter.getScale();
    EXPECT_FALSE(filter.update(&noSize));
    EXPECT_FLOAT_EQ(filter.getScale(), scale);
}

TEST(LegFilterState, PresenceHysteresis) {
    VQE::LegDistortionFilter filter;
    filter.setParam(recordWith(1.2f));
    const auto body = stickFigure();
    for (int frame = 1; frame <= 6; ++frame) EXPECT_FALSE(filter.update(&body)) << frame;
    EXPECT_TRUE(filter.update(&body));
    EXPECT_TRUE(filter.update(&body));
    // One missing point still counts as a body; two do not.
    const auto oneMissing = without(body, {10});
    EXPECT_TRUE(filter.update(&oneMissing));
    EXPECT_EQ(filter.getPresenceCounter(), -6);
    const auto gone = without(body, {10, 13});
    for (int frame = 1; frame <= 12; ++frame) EXPECT_TRUE(filter.update(&gone)) << frame;
    EXPECT_FALSE(filter.update(&gone));
    // A reset keeps the counter.
    filter.setInit();
    EXPECT_EQ(filter.getPresenceCounter(), 6);
    EXPECT_FALSE(filter.update(nullptr));
}

TEST(LegFilterState, RangeFollowsHipsAnklesAndKnees) {
    VQE::LegDistortionFilter filter;
    filter.setParam(recordWith(1.2f, 10));
    const auto body = stickFigure();
    for (int frame = 0; frame < 7; ++frame) filter.update(&body);
    // One entry weighs 0.1, below the 0.15 gate: the range keeps its start.
    EXPECT_EQ(filter.getRangeWeightMean(), VRC::Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(filter.getScale(), 1.0f);
    filter.update(&body);
    EXPECT_NEAR(filter.getRangeWeightMean().x, 640.f / 1280, 1e-6);
    EXPECT_NEAR(filter.getRangeWeightMean().y, 1120.f / 1280, 1e-6);
    EXPECT_EQ(filter.getOrient(), 0);
    // Only the hips (moved up): the top follows, the bottom keeps its average.
    auto hipsOnly = without(stickFigure(0, -100), {9, 10, 12, 13});
    filter.update(&hipsOnly);
    EXPECT_GT(filter.getRangeWeightMean().x, 540.f / 1280);
    EXPECT_LT(filter.getRangeWeightMean().x, 640.f / 1280);
    EXPECT_NEAR(filter.getRangeWeightMean().y, 1120.f / 1280, 1e-6);
    for (int frame = 0; frame < 10; ++frame) filter.update(&hipsOnly);
    EXPECT_NEAR(filter.getRangeWeightMean().x, 540.f / 1280, 1e-6);
    EXPECT_NEAR(filter.getRangeWeightMean().y, 1120.f / 1280, 1e-6);
    // A knee above the hips widens the range upwards.
    auto kneeHigh = stickFigure();
    kneeHigh.bodies[0].key_points[9].y = 500;
    VQE::LegDistortionFilter other;
    other.setParam(recordWith(1.2f, 10));
    for (int frame = 0; frame < 8; ++frame) other.update(&kneeHigh);
    EXPECT_NEAR(other.getRangeWeightMean().x, 500.f / 1280, 1e-6);
    // Turned frames measure along x.
    VQE::LegDistortionFilter turned;
    turned.setParam(recordWith(1.2f, 10));
    const auto sideways = stickFigure(0, 0, 1);
    for (int frame = 0; frame < 8; ++frame) turned.update(&sideways);
    EXPECT_EQ(turned.getOrient(), 1);
    EXPECT_NEAR(turned.getRangeWeightMean().x, 295.f / 720, 1e-6);  // the knee is above the hip along x
    EXPECT_NEAR(turned.getRangeWeightMean().y, 430.f / 720, 1e-6);
}

TEST(LegFilterState, ScaleStepsBetweenItsBounds) {
    struct Case {
        float itemScale;
        float lower, upper, step;
    };
    const Case cases[] = {{0.9f, 0.9f, 1.0f, 0.99f}, {1.2f, 1.0f, 1.2f, 1.01f}, {1.0f, 1.0f, 1.0f, 1.01f}};
    for (const Case& c : cases) {
        VQE::LegDistortionFilter filter;
        filter.setParam(recordWith(c.itemScale));
        const auto body = stickFigure();
        filter.update(&body);
        EXPECT_FLOAT_EQ(filter.getLowerBound(), c.lower) << c.itemScale;
        EXPECT_FLOAT_EQ(filter.getUpperBound(), c.upper) << c.itemScale;
        EXPECT_FLOAT_EQ(filter.getStep(), c.step) << c.itemScale;
        double expected = 1.0;
        int drawn = 0;
        for (int frame = 0; frame < 40; ++frame) {
            // The first drawn frame has too little weight to step.
            if (filter.update(&body) && ++drawn >= 2) {
                expected = std::clamp(expected * c.step, double(c.lower), double(c.upper));
            }
            if (frame == 12) {
                EXPECT_NEAR(filter.getScale(), expected, 1e-4) << c.itemScale;
            }
        }
        EXPECT_NEAR(filter.getScale(), expected, 1e-4) << c.itemScale;
        EXPECT_FLOAT_EQ(filter.getScale(), c.itemScale) << c.itemScale;
    }
}

TEST(LegFilterState, ScaleStaysWhileNoRecentHips) {
    VQE::LegDistortionFilter filter;
    filter.setParam(recordWith(1.2f, 4));
    const auto body = stickFigure();
    for (int frame = 0; frame < 8; ++frame) filter.update(&body);
    const float scale = filter.getScale();
    EXPECT_GT(scale, 1.0f);
    // Lost: the flags of the new frames are 0; after the window only
    // zero-flag entries remain and the scale stops stepping.
    const auto gone = without(body, {8, 11, 10, 13, 9, 12});
    for (int frame = 0; frame < 4; ++frame) filter.update(&gone);
    const float settled = filter.getScale();
    filter.update(&gone);
    EXPECT_FLOAT_EQ(filter.getScale(), settled);
}

TEST(LegFilterState, WindowBelowTwoIsTwo) {
    VQE::LegDistortionFilter filter;
    filter.setParam(recordWith(1.2f, 1));
    const auto body = stickFigure(0, 100);
    for (int frame = 0; frame < 9; ++frame) filter.update(&body);
    EXPECT_EQ(filter.getWindow(), 2);
    EXPECT_NEAR(filter.getRangeWeightMean().x, 740.f / 1280, 1e-6);
    EXPECT_NEAR(filter.getRangeWeightMean().y, 1220.f / 1280, 1e-6);
}

}  // namespace
