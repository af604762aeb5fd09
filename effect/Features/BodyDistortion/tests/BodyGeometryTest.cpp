// Body geometry helpers: clipping to the image, the balanced centre, line
// algebra, arm weights and the strength-stepping rules, on worked numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/Features/BodyDistortion/BodyGeometry.h"

namespace {

using VRC::Vec2;
using VRC::Vec4;

algorithm_result_skeleton_st skeletonWith(const std::vector<std::pair<int, Vec2>>& pts) {
    algorithm_result_skeleton_st sk;
    sk.body_count = 1;
    for (const auto& p : pts) {
        sk.bodies[0].key_points[p.first].x = p.second.x;
        sk.bodies[0].key_points[p.first].y = p.second.y;
        sk.bodies[0].key_points[p.first].is_detect = true;
    }
    return sk;
}

TEST(BodyGeometryClip, CheckPointLimitsPerAxisAndDirection) {
    struct Case {
        Vec2 p, d;
        float s;
        int dir;
        float expected;
    };
    const int h = 100, w = 200;
    const Case cases[] = {
        {{0, 50}, {1, 0}, 30, 0, 30},     // already on the left border: not limited
        {{10, 50}, {1, 0}, 30, 0, 10},    // backwards to x = 0
        {{190, 50}, {1, 0}, 30, 1, 9},    // forwards to x = w - 1
        {{190, 50}, {-1, 0}, 30, 0, 9},   // negative component backwards moves right
        {{50, 95}, {0, 2}, 30, 1, 2},     // y limit with a longer direction
        {{50, 50}, {0, 0}, 30, 1, 30},    // zero direction never limits
        {{250, 50}, {1, 0}, 30, 1, 30},   // outside the right border: not limited
        {{20, 10}, {1, 1}, 30, 0, 10},    // the tighter axis wins
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(VQE::check_point(c.p, c.d, c.s, h, w, c.dir), c.expected)
            << c.p.x << "," << c.p.y << " dir " << c.dir;
    }
    Vec2 moved = VQE::move_point_across_vec({10, 50}, {1, 0}, 30, h, w, 0, 0);
    EXPECT_FLOAT_EQ(moved.x, 0.0f);
    moved = VQE::move_point_across_vec({10, 50}, {1, 0}, 30, h, w, 1, 0);
    EXPECT_FLOAT_EQ(moved.x, 40.0f);
}

TEST(BodyGeometryClip, ParamPointsNearTheRightBorderLandOnTheLastColumn) {
    const int h = 400, w = 300;
    std::vector<Vec2> r = VQE::get_param_points({280, 200}, 50, 50, 20, 30, {1, 0}, {0, 1}, h, w);
    ASSERT_EQ(r.size(), 6u);
    EXPECT_FLOAT_EQ(r[1].x, w - 1.0f);
    EXPECT_FLOAT_EQ(r[3].x, w - 1.0f);
    EXPECT_FLOAT_EQ(r[0].x, 230.0f);
    EXPECT_FLOAT_EQ(r[4].x, 50.0f);   // a' untouched
    EXPECT_FLOAT_EQ(r[4].y, 19.0f);   // b' shrunk
    EXPECT_FLOAT_EQ(r[5].x, 20.0f);
    EXPECT_FLOAT_EQ(r[5].y, 30.0f);
    EXPECT_FLOAT_EQ(r[0].y, 180.0f);
    EXPECT_FLOAT_EQ(r[2].y, 230.0f);
    Vec4 box = VQE::get_box_params(r, 2);
    EXPECT_FLOAT_EQ(box.x, 230.0f);
    EXPECT_FLOAT_EQ(box.y, w - 1.0f);
    EXPECT_FLOAT_EQ(box.z, 180.0f);
    EXPECT_FLOAT_EQ(box.w, 230.0f);
}

TEST(BodyGeometryClip, EnlargedBoxStopsAtTheImage) {
    std::vector<Vec2> pts = {{20, 30}, {100, 80}};
    Vec4 b = VQE::get_enlarge_box_params(pts, 0, 100, 120);
    EXPECT_EQ(b, Vec4(20, 100, 30, 80));
    b = VQE::get_enlarge_box_params(pts, 25, 100, 120);
    EXPECT_FLOAT_EQ(b.x, 0.0f);
    EXPECT_FLOAT_EQ(b.y, 119.0f);
    EXPECT_FLOAT_EQ(b.z, 5.0f);
    EXPECT_FLOAT_EQ(b.w, 99.0f);
}

TEST(BodyGeometryCentre, BalancedCentreWeighsBothSidesEqually) {
    std::vector<Vec2> pts = {{10, 1}, {20, 1}, {60, 1}, {-1, -1}};
    EXPECT_NEAR(VQE::get_center_point_x_normal(pts), 10 * 0.2404 + 20 * 0.1442 + 60 * 0.6154, 0.01);
    EXPECT_NEAR(VQE::get_center_point_x_normal(pts), 42.21, 0.01);
    EXPECT_FLOAT_EQ(VQE::get_center_point_x_normal({}), -1.0f);
    EXPECT_FLOAT_EQ(VQE::get_center_point_x_normal({{33, 4}}), 33.0f);
    // Points on one vertical line have no sides: the line is the centre.
    EXPECT_FLOAT_EQ(VQE::get_center_point_x_normal({{40, 1}, {40, 9}}), 40.0f);
}

TEST(BodyGeometryCentre, NeckBlendsIntoTheSkeletonCentre) {
    auto sk = skeletonWith({{2, {10, 5}}, {5, {20, 5}}, {8, {60, 5}}});
    EXPECT_NEAR(VQE::get_center_point_x({2, 5, 8, 11}, sk), 42.21, 0.01);
    sk.bodies[0].key_points[1] = {30, 2, true, 1};
    EXPECT_NEAR(VQE::get_center_point_x({2, 5, 8, 11}, sk), 0.5 * 42.21 + 15, 0.01);
    // No listed point: -1 still blends with the neck.
    EXPECT_FLOAT_EQ(VQE::get_center_point_x({11}, sk), 14.5f);
}

TEST(BodyGeometrySelection, KeyPointPredicatesAndBoxes) {
    auto sk = skeletonWith({{2, {10, 50}}, {5, {30, 40}}, {8, {12, 90}}});
    EXPECT_EQ(VQE::get_kpts({8, 11, 2}, sk).size(), 2u);
    EXPECT_TRUE(VQE::must_have_kpts_fun({}, sk));
    EXPECT_TRUE(VQE::must_have_kpts_fun({2, 5}, sk));
    EXPECT_FALSE(VQE::must_have_kpts_fun({2, 11}, sk));
    EXPECT_TRUE(VQE::at_least_one_kpts_fun({{2, 3}, {11, 8}}, sk));
    EXPECT_FALSE(VQE::at_least_one_kpts_fun({{2}, {11, 12}}, sk));
    EXPECT_TRUE(VQE::at_least_first_num_kpts_fun({{11, 2}, {2, 5, 6}}, 2, sk));
    EXPECT_FALSE(VQE::at_least_first_num_kpts_fun({{11, 2}, {2, 6, 5}}, 2, sk));
    EXPECT_EQ(VQE::get_box_param({2, 5, 8, 11}, sk), Vec4(10, 30, 40, 90));
    EXPECT_EQ(VQE::get_box_param({11}, sk), Vec4(-1, -1, -1, -1));
    EXPECT_FLOAT_EQ(VQE::get_lower_body_length(sk), -1.0f);
    auto legs = skeletonWith({{8, {0, 0}}, {9, {0, 10}}, {10, {0, 30}}, {11, {5, 0}}, {12, {5, 20}}, {13, {5, 45}}});
    EXPECT_FLOAT_EQ(VQE::get_lower_body_length(legs), 45.0f);
    EXPECT_EQ(VQE::get_mean_point({}), Vec2(-1, -1));
    EXPECT_EQ(VQE::get_mean_point_normal({{0, 5}, {2, 4}, {4, 8}}), Vec2(3, 6));
    EXPECT_EQ(VQE::get_box_param_normal({{-1, 5}, {2, 4}, {4, 8}}), Vec4(2, 4, 4, 8));
}

TEST(BodyGeometryLines, VectorsAndAngles) {
    const double halfPi = 1.5707963;
    EXPECT_FLOAT_EQ(VQE::get_degree_of_vec({0, -1}), halfPi);
    EXPECT_FLOAT_EQ(VQE::get_degree_of_vec({0, 1}), halfPi);
    EXPECT_FLOAT_EQ(VQE::get_degree_of_vec({0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(VQE::get_degree_of_vec({-1, 0}), std::atan2(0.0f, -1.0f));
    EXPECT_EQ(VQE::get_orthogonal_vec({0, 0}), Vec2(0, 0));
    EXPECT_EQ(VQE::get_orthogonal_vec({3, 4}), Vec2(0.8f, -0.6f));
    Vec2 v = VQE::get_vec_of_degree(0.7853981f);
    EXPECT_NEAR(v.x, std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(v.y, std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(VQE::get_angel_between_vec({1, 0}, {0, 2}), halfPi, 1e-6);
    EXPECT_FALSE(std::isnan(VQE::get_angel_between_vec({0.1f, 0.3f}, {0.1f, 0.3f})));
}

TEST(BodyGeometryLines, LineAlgebra) {
    EXPECT_EQ(VQE::get_line_param({1, 2}, {3, 5}), VRC::Vec3(-3, 2, 5 - 6));
    Vec2 foot = VQE::get_vertical_cross_point_by_vec({0, 0}, {1, 1}, {2, 0});
    EXPECT_NEAR(foot.x, 1.0, 1e-6);
    EXPECT_NEAR(foot.y, 1.0, 1e-6);
    EXPECT_EQ(VQE::get_vertical_cross_point_by_vec({3, 3}, {0, 0}, {2, 0}), Vec2(-1, -1));
    EXPECT_EQ(VQE::get_vertical_cross_point_param({3, 3}, {0, 0}), Vec4(-1, -1, -1, -1));
    Vec4 q = VQE::get_vertical_cross_point_param({0, 2}, {1, 0});  // y = 2: A=0, B=1, C=-2
    EXPECT_EQ(q, Vec4(0, 0, 0, -2));
    Vec2 c = VQE::get_cross_point({0, 0, 4, 4}, {0, 4, 4, 0});
    EXPECT_NEAR(c.x, 2.0, 1e-6);
    EXPECT_NEAR(c.y, 2.0, 1e-6);
    EXPECT_EQ(VQE::get_cross_point({0, 0, 4, 0}, {0, 1, 4, 1}), Vec2(-1, -1));

    struct Case {
        Vec4 a, b;
        bool expected;
    };
    const Case cases[] = {
        {{0, 0, 4, 4}, {0, 4, 4, 0}, true},     // crossing
        {{0, 0, 4, 4}, {4, 4, 8, 0}, false},    // touching at an end: no strict crossing
        {{0, 0, 2, 0}, {0, 1, 2, 1}, false},    // boxes apart in y
        {{0, 0, 1, 1}, {3, 0, 4, 1}, false},    // boxes apart in x
        {{0, 0, 4, 0}, {2, -1, 2, 1}, true},
    };
    for (const Case& k : cases) EXPECT_EQ(VQE::is_intersect(k.a, k.b), k.expected) << k.a.x << " " << k.b.x;
}

TEST(BodyGeometryArms, WeightsAtEveryBandEdge) {
    const double pi = 3.1415926;
    struct Case {
        double theta;
        double u, v;
    };
    const Case cases[] = {
        {2.35619445, 1, 1},
        {1.5707963, 1 - 4 * (2.35619445 - 1.5707963) / pi, 1},
        {0.78539815, 1, 1},
        {0.3, 1 - 4 * (0.78539815 - 0.3) / pi, 1},
        {0.0, 0, (0.5235987666666667) * 6 / pi},
        {-0.5235987666666667, 0, 0},
        {-1.0471975333333334, 0, 0},
        {-1.2, 1 - 6 * (-1.2 + 1.5707963) / pi, 0},
        {-1.7, 1, 1 - 4 * (-1.7 + 2.35619445) / pi},
        {-2.5, 1, 1},
    };
    const Vec2 shoulder(100, 100);
    for (const Case& c : cases) {
        Vec2 elbow(shoulder.x + 50 * std::cos(c.theta), shoulder.y + 50 * std::sin(c.theta));
        if (std::fabs(std::cos(c.theta)) < 1e-6) elbow.x = shoulder.x;
        Vec2 r = VQE::get_arm_param(shoulder, elbow, 0);
        EXPECT_NEAR(r.x, c.u, 2e-5) << c.theta;
        EXPECT_NEAR(r.y, c.v, 2e-5) << c.theta;
        // Side 1 mirrors the direction about the vertical axis.
        Vec2 mirrored(2 * shoulder.x - elbow.x, elbow.y);
        Vec2 m = VQE::get_arm_param(shoulder, mirrored, 1);
        EXPECT_NEAR(m.x, c.u, 2e-5) << "mirrored " << c.theta;
        EXPECT_NEAR(m.y, c.v, 2e-5) << "mirrored " << c.theta;
    }
    // A vertical arm reads as +pi/2 whichever way it points.
    EXPECT_EQ(VQE::get_arm_param(shoulder, {100, 40}, 0), VQE::get_arm_param(shoulder, {100, 160}, 0));
    EXPECT_EQ(VQE::get_arm_param({-1, 3}, {4, 4}, 0), Vec2(0, 0));
    EXPECT_EQ(VQE::get_arm_param({3, 3}, {-1, 4}, 1), Vec2(0, 0));
}

TEST(BodyGeometryFace, PointsAndRotatedBottom) {
    std::vector<Vec2> face = {{10, 10}, {0, 5}, {30, 10}, {20, 40}};
    EXPECT_EQ(VQE::get_face_kpt_point({0, 1, 2, 99}, face), Vec2(20, 10));
    EXPECT_EQ(VQE::get_face_at_least_one_point({1, 3}, face), Vec2(20, 40));
    EXPECT_EQ(VQE::get_face_at_least_one_point({1}, face), Vec2(-1, -1));
    std::vector<Vec2> r = VQE::get_face_bottom_point({{10, 10}, {30, 10}, {20, 40}}, 0.0f);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], Vec2(10, 40));
    EXPECT_EQ(r[1], Vec2(30, 40));
    EXPECT_EQ(r[2], Vec2(20, 30));
    EXPECT_EQ(r[3], Vec2(20, 40));
    // A quarter turn: the lowest point in the rotated frame is the largest x.
    r = VQE::get_face_bottom_point({{10, 10}, {30, 10}, {20, 40}}, -1.5707963f);
    EXPECT_NEAR(r[3].x, 30, 1e-4);
    EXPECT_NEAR(r[3].y, 10, 1e-4);
}

TEST(BodyGeometryStrength, UpdateScaleTable) {
    struct Case {
        bool detected;
        float s, lo, hi, step, decay, expected;
    };
    const Case cases[] = {
        {true, 1.0f, 1.0f, 1.2f, 0.001f, 0.995f, 1.2f},          // a fresh strength jumps at once
        {true, 1.0f, 1.0f, 1.2f, 0.995f, 0.995f, 1.0f / 0.995f},
        {true, 1.0f, 0.8f, 1.0f, 0.995f, 0.995f, 0.995f},
        {true, 1.0f, 1.0f, 1.0f, 0.995f, 0.995f, 1.0f},
        {false, 1.1f, 1.0f, 1.2f, 0.001f, 0.995f, 1.1f * 0.995f},  // lost: decays with its own factor
        {false, 0.9f, 0.8f, 1.0f, 0.995f, 0.995f, 0.9f / 0.995f},
        {false, 1.0f, 0.8f, 1.2f, 0.995f, 0.99f, 1.0f},
        {true, 1.0f, 1.3f, 1.2f, 0.995f, 0.995f, 1.3f},            // lo wins over hi
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(VQE::update_scale(c.detected, c.s, c.lo, c.hi, c.step, c.decay), c.expected, 1e-6)
            << c.detected << " " << c.s << " " << c.lo << " " << c.hi;
    }
}

TEST(BodyGeometryStrength, SmoothingAndGaps) {
    EXPECT_FLOAT_EQ(VQE::smooth_fun(-1, 7, 0.9f), 7.0f);
    EXPECT_FLOAT_EQ(VQE::smooth_fun(10, 20, 0.75f), 12.5f);
    EXPECT_FLOAT_EQ(VQE::smooth_variance(-1, 3, 7, 0.5f), 4.0f);
    EXPECT_FLOAT_EQ(VQE::smooth_variance(2, 7, 3, 0.5f), 3.0f);
    EXPECT_FLOAT_EQ(VQE::record_kpt_variance(-1, {1, 2, 3}, {0, 1}, 0), 0.0f);
    EXPECT_FLOAT_EQ(VQE::record_kpt_variance(1, {1, 2, 6}, {0, 2}, 0), 3.5f);
    EXPECT_FLOAT_EQ(VQE::update_tmp_scale(0.75f, 0, 0, 1, 2, 0.5f, 0), 1.5f);
    EXPECT_FLOAT_EQ(VQE::update_tmp_scale(0.25f, 1, 0, 1, 2, 0.5f, 0.5f), 1.0f);
    // A split at either end: the empty piece gives its end value, never a
    // division by zero.
    EXPECT_FLOAT_EQ(VQE::update_tmp_scale(0.0f, 0, 3, 1, 2, 0.0f, 0), 3.0f);
    EXPECT_FLOAT_EQ(VQE::update_tmp_scale(1.5f, 0, 0, 1, 2, 1.0f, 0), 2.0f);
    Vec4 g = VQE::get_stretch_region_gap_param(1.2f, 100, 100, 1);
    EXPECT_NEAR(g.x, 120, 1e-4);
    EXPECT_NEAR(g.y, 120, 1e-4);
    EXPECT_NEAR(g.z, 0.8333, 1e-4);
    EXPECT_NEAR(g.w, 0.8333, 1e-4);
    g = VQE::get_stretch_region_gap_param(1.0f, 0, 0, 1);
    EXPECT_EQ(g, Vec4(0, 0, 0, 0));
}

}  // namespace
