#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "effect/Features/MusicVideo/VQEMVAnimation.h"

using VQE::VQEMVAnimation;
using VQE::VQEMVKeyframe_st;

namespace {

VQEMVAnimation ramp(int32_t firstCurve) {
    VQEMVAnimation a;
    a.addKeyframe(0.f, {0.f}, firstCurve);
    a.addKeyframe(1.f, {10.f}, 1);
    a.addKeyframe(2.f, {20.f}, 1);
    return a;
}

TEST(MVAnimation, LinearValuesBeforeBetweenAndAfterKeyframes) {
    const VQEMVAnimation a = ramp(1);
    struct Case {
        float t;
        float expected;
    } cases[] = {{-1.f, 0.f}, {0.f, 0.f}, {0.5f, 5.f}, {1.f, 10.f}, {1.25f, 12.5f}, {2.f, 20.f}, {3.f, 20.f}};
    for (const Case& c : cases) {
        const std::vector<float> v = a.valuesAtTime(c.t);
        ASSERT_EQ(v.size(), 1u) << c.t;
        EXPECT_FLOAT_EQ(v[0], c.expected) << "t = " << c.t;
    }
    EXPECT_TRUE(VQEMVAnimation().valuesAtTime(0.f).empty());
}

TEST(MVAnimation, FirstKeyframeCurveShapesItsSegment) {
    EXPECT_FLOAT_EQ(ramp(2).valuesAtTime(0.5f)[0], 2.5f);
    // A curve outside the table eases linearly instead of yielding nothing.
    EXPECT_FLOAT_EQ(ramp(0).valuesAtTime(0.5f)[0], 5.f);
    EXPECT_FLOAT_EQ(ramp(42).valuesAtTime(0.5f)[0], 5.f);
}

TEST(MVAnimation, EqualTimesKeepInsertionOrder) {
    VQEMVAnimation a;
    a.addKeyframe(1.f, {1.f}, 1);
    a.addKeyframe(1.f, {2.f}, 1);
    a.addKeyframe(0.f, {0.f}, 1);
    a.addKeyframe(1.f, {3.f}, 1);
    ASSERT_EQ(a.keyframes().size(), 4u);
    EXPECT_FLOAT_EQ(a.keyframes()[0].values[0], 0.f);
    EXPECT_FLOAT_EQ(a.keyframes()[1].values[0], 1.f);
    EXPECT_FLOAT_EQ(a.keyframes()[2].values[0], 2.f);
    EXPECT_FLOAT_EQ(a.keyframes()[3].values[0], 3.f);
    EXPECT_EQ(a.indexOfkeyframeAfterTime(1.f), 4u);
    EXPECT_FLOAT_EQ(a.valuesAtTime(1.f)[0], 3.f);  // lands after all three
    EXPECT_FLOAT_EQ(a.maxTime(), 1.f);
}

TEST(MVAnimation, ProgressOfAnEmptySegmentIsZeroWithoutCallingTheCurve) {
    int calls = 0;
    auto counting = [&](float p) {
        ++calls;
        return p;
    };
    EXPECT_EQ(VQEMVAnimation::caculateProgress(2.f, 2.f, 5.f, counting), 0.f);
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(VQEMVAnimation::caculateProgress(0.f, 4.f, 1.f, counting), 0.25f);
    EXPECT_EQ(calls, 1);
}

TEST(MVAnimation, ShortLaterKeyframeHoldsTheMissingValues) {
    VQEMVAnimation a;
    a.addKeyframe(0.f, {0.f, 4.f}, 1);
    a.addKeyframe(1.f, {10.f}, 1);
    const std::vector<float> v = a.valuesAtTime(0.5f);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0], 5.f);
    EXPECT_FLOAT_EQ(v[1], 4.f);
}

double bounceRef(double p) {
    if (p < 4.0 / 11.0) return 7.5625 * p * p;
    if (p < 8.0 / 11.0) return 7.5625 * (p - 6.0 / 11.0) * (p - 6.0 / 11.0) + 0.75;
    if (p < 10.0 / 11.0) return 7.5625 * (p - 9.0 / 11.0) * (p - 9.0 / 11.0) + 0.9375;
    return 7.5625 * (p - 21.0 / 22.0) * (p - 21.0 / 22.0) + 0.984375;
}

TEST(MVAnimation, EasingsMatchADoubleReference) {
    const std::function<double(double)> refs[] = {
        [](double p) { return p; },
        [](double p) { return p * p; },
        [](double p) { return p * (2 - p); },
        [](double p) { return p < 0.5 ? 2 * p * p : -1 + (4 - 2 * p) * p; },
        [](double p) { return p * p * p; },
        [](double p) { return (p - 1) * (p - 1) * (p - 1) + 1; },
        [](double p) { return p < 0.5 ? 4 * p * p * p : (p - 1) * (2 * p - 2) * (2 * p - 2) + 1; },
        [](double p) { return 1 - bounceRef(1 - p); },
        [](double p) { return bounceRef(p); },
    };
    for (int curve = 1; curve <= 9; ++curve) {
        const VQEMVAnimation::CurveFunction f = VQEMVAnimation::getCurveFunction(curve);
        ASSERT_TRUE(f) << curve;
        for (int i = 0; i <= 100; ++i) {
            const float p = static_cast<float>(i) / 100.f;
            // Thresholds near the bounce's breakpoints differ between float and
            // double constants; the curve is continuous there, so 1e-5 holds.
            EXPECT_NEAR(f(p), refs[curve - 1](p), 1e-5) << "curve " << curve << " p " << p;
        }
    }
    EXPECT_FALSE(VQEMVAnimation::getCurveFunction(0));
    EXPECT_FALSE(VQEMVAnimation::getCurveFunction(10));
}

TEST(MVAnimation, BezierWithEqualControlsIsExactlyLinear) {
    const auto f = VQEMVAnimation::bezierCurve(0.3f, 0.3f, 0.7f, 0.7f);
    for (int i = 0; i <= 100; ++i) {
        const float p = static_cast<float>(i) / 100.f;
        EXPECT_EQ(f(p), p);
    }
}

TEST(MVAnimation, BezierSolverInvertsTheCoordinate) {
    // The Bezier coordinate with control values 1/3 and 2/3 is the identity;
    // ten bisection steps find s within 2^-10.
    for (float x : {0.1f, 0.25f, 0.5f, 0.8f}) {
        EXPECT_NEAR(VQEMVAnimation::bezierSolve(x, 1.f / 3.f, 2.f / 3.f), x, 1.f / 1024.f);
    }
    // An ease-in Bezier stays under the diagonal inside the segment.
    const auto f = VQEMVAnimation::bezierCurve(0.42f, 0.f, 1.f, 1.f);
    EXPECT_LT(f(0.5f), 0.5f);
    EXPECT_NEAR(f(0.f), 0.f, 1e-2f);
    EXPECT_NEAR(f(1.f), 1.f, 1e-2f);
}

TEST(MVAnimation, BezierSegmentEasesThePointValue) {
    VQEMVAnimation a;
    VQEMVKeyframe_st k0;
    k0.time = 0.f;
    k0.values = {0.f, 0.f};
    k0.curve = 10;
    k0.x1 = k0.y1 = 0.25f;
    k0.x2 = k0.y2 = 0.75f;  // linear easing: the output is the interpolated point
    k0.point = 0.2f;
    VQEMVKeyframe_st k1 = k0;
    k1.time = 2.f;
    k1.point = 0.6f;
    a.addKeyframe(k0);
    a.addKeyframe(k1);
    const std::vector<float> v = a.valuesAtTime(1.f);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0], 0.4f, 1e-6f);
    EXPECT_NEAR(v[1], 0.4f, 1e-6f);
    // Equal points give the easing of that point, not a division by zero.
    k1.point = 0.2f;
    VQEMVAnimation flat;
    flat.addKeyframe(k0);
    flat.addKeyframe(k1);
    EXPECT_NEAR(flat.valuesAtTime(1.f)[0], 0.2f, 1e-6f);
}

}  // namespace
