// The face-point type's arithmetic and helpers, including the cases where
// bounds are reversed, values are NaN or a component divides by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effect/Features/FaceDistortionV3/FacePointGeometry.h"

namespace {

using VQE::Point2f_;

TEST(FacePointGeometry, ClampTestsTheLowerBoundFirst) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value, low, high, expected;
    } cases[] = {
        {5.f, 0.f, 2.f, 2.f}, {-1.f, 0.f, 2.f, 0.f}, {1.f, 0.f, 2.f, 1.f},
        {0.f, 0.f, 2.f, 0.f}, {2.f, 0.f, 2.f, 2.f},
        // Reversed bounds: below low gives low, anything else high.
        {3.f, 4.f, 2.f, 4.f}, {5.f, 4.f, 2.f, 2.f},
    };
    for (const Case& c : cases) EXPECT_EQ(VQE::clamp_(c.value, c.low, c.high), c.expected) << c.value;
    EXPECT_TRUE(std::isnan(VQE::clamp_(nan, 0.f, 2.f)));
}

TEST(FacePointGeometry, DistanceIsEuclidean) {
    EXPECT_EQ(VQE::distance({3.f, 0.f}, {0.f, 4.f}), 5.f);
    const Point2f_ p{123.456f, -7.25f};
    EXPECT_EQ(VQE::distance(p, p), 0.f);
}

TEST(FacePointGeometry, OperatorsWorkPerComponent) {
    const Point2f_ a{6.f, -3.f}, b{2.f, 4.f};
    const auto eq = [](Point2f_ p, float x, float y) { return p.x == x && p.y == y; };
    EXPECT_TRUE(eq(a + b, 8.f, 1.f));
    EXPECT_TRUE(eq(a - b, 4.f, -7.f));
    EXPECT_TRUE(eq(a * 0.5f, 3.f, -1.5f));
    EXPECT_TRUE(eq(0.5f * a, 3.f, -1.5f));
    EXPECT_TRUE(eq(a / 2.f, 3.f, -1.5f));
    EXPECT_TRUE(eq(a * b, 12.f, -12.f));
    EXPECT_TRUE(eq(a / b, 3.f, -0.75f));
}

TEST(FacePointGeometry, DivisionByAZeroComponentSpoilsOnlyThatComponent) {
    const Point2f_ q = Point2f_{6.f, 3.f} / Point2f_{0.f, 3.f};
    EXPECT_TRUE(std::isinf(q.x));
    EXPECT_EQ(q.y, 1.f);
    const Point2f_ r = Point2f_{5.f, 0.f} / Point2f_{5.f, 0.f};
    EXPECT_EQ(r.x, 1.f);
    EXPECT_TRUE(std::isnan(r.y));
}

}  // namespace
