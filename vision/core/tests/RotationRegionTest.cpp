#include <gtest/gtest.h>

#include <opencv2/core/types.hpp>

#include <cmath>
#include <random>

#include "vision/core/RegionUtils.h"
#include "vision/core/RotationUtils.h"

namespace vorpa {
namespace {

using utils::euler_to_quat;
using utils::quat_mul;
using utils::quat_to_euler;
using utils::quat_to_rotmat;
using utils::rotmat_to_quat;

void expectNear(const float* a, const float* b, int n, float tol, const char* what) {
    for (int i = 0; i < n; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " [" << i << "]";
}

TEST(Rotation, IdentityAndHalfTurnAboutZ) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float q[4];
    rotmat_to_quat(identity, q);
    const float one[4] = {1, 0, 0, 0};
    expectNear(q, one, 4, 1e-7f, "identity");

    const float halfZ[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};  // trace -1: the second branch
    rotmat_to_quat(halfZ, q);
    const float z[4] = {0, 0, 0, 1};
    expectNear(q, z, 4, 1e-7f, "180 about z");
}

TEST(Rotation, RandomRotationsRoundTripThroughQuaternions) {
    std::mt19937 rng(5);
    std::normal_distribution<float> n(0.0f, 1.0f);
    for (int i = 0; i < 500; ++i) {
        float q[4] = {n(rng), n(rng), n(rng), n(rng)};
        const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (float& v : q) v /= len;
        float R[9], q2[4], R2[9];
        quat_to_rotmat(q, R);
        rotmat_to_quat(R, q2);
        EXPECT_GE(q2[0], 0.0f);
        quat_to_rotmat(q2, R2);
        expectNear(R, R2, 9, 1e-5f, "matrix");
        const float sign = q[0] < 0 ? -1.0f : 1.0f;  // q and -q are one rotation
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(q2[k], sign * q[k], 1e-5f);
    }
}

TEST(Rotation, ProductComposesMatrices) {
    const float a[4] = {std::cos(0.3f), std::sin(0.3f), 0, 0};
    const float b[4] = {std::cos(0.2f), 0, 0, std::sin(0.2f)};
    float ab[4], Ra[9], Rb[9], Rab[9];
    quat_mul(a, b, ab);
    quat_to_rotmat(a, Ra);
    quat_to_rotmat(b, Rb);
    quat_to_rotmat(ab, Rab);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float v = 0;
            for (int k = 0; k < 3; ++k) v += Ra[3 * r + k] * Rb[3 * k + c];
            EXPECT_NEAR(Rab[3 * r + c], v, 1e-6f);
        }
    }
}

TEST(Rotation, EulerConversions) {
    const float yawQuarter[3] = {0, 0, static_cast<float>(M_PI / 2)};
    float q[4];
    euler_to_quat(yawQuarter, q);
    const float expected[4] = {std::cos(static_cast<float>(M_PI / 4)), 0, 0, std::sin(static_cast<float>(M_PI / 4))};
    expectNear(q, expected, 4, 1e-7f, "yaw pi/2");

    // Ordinary angles survive the round trip.
    const float e[3] = {0.4f, -0.7f, 1.9f};
    float back[3];
    euler_to_quat(e, q);
    quat_to_euler(q, back);
    expectNear(back, e, 3, 1e-5f, "round trip");

    // Pitch of exactly pi/2: c = 0.5 takes the looking-up branch.
    const float up[4] = {std::sqrt(0.5f), 0.0f, std::sqrt(0.5f), 0.0f};
    quat_to_euler(up, back);
    const float upExpected[3] = {0.0f, 1.5707963f, -2.0f * std::atan2(0.0f, std::sqrt(0.5f))};
    expectNear(back, upExpected, 3, 1e-7f, "straight up");
    const float down[4] = {0.7071f, 0.05f, -0.7071f, 0.0f};  // c = -0.49999...: looking down
    quat_to_euler(down, back);
    EXPECT_FLOAT_EQ(back[0], 0.0f);
    EXPECT_FLOAT_EQ(back[1], -1.5707963f);
    EXPECT_FLOAT_EQ(back[2], 2.0f * std::atan2(0.05f, 0.7071f));
}

TEST(Region, IouTable) {
    using R = cv::Rect_<float>;
    struct Case {
        R a, b;
        float iou;
    };
    const Case cases[] = {
        {R(0, 0, 9, 9), R(0, 0, 9, 9), 1.0f},
        {R(0, 0, 9, 9), R(0, 0, 0, 0), 0.0f},
        {R(0, 0, 9, 9), R(20, 20, 9, 9), 0.0f},
        {R(0, 0, 9, 9), R(5, 0, 9, 9), 50.0f / 150.0f},  // both edges count: 10x10 boxes
        {R(0, 0, -1, -1), R(0, 0, -1, -1), 0.0f},         // union 0: no division
        {R(0, 0, -3, 0), R(10, 10, -3, 0), 0.0f},         // union negative
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(GetRegionIOU(c.a, c.b), c.iou);
}

TEST(Region, NearestRegionTable) {
    using R = cv::Rect_<float>;
    const R box(0, 0, 99, 99);  // 100 x 100 pixels
    // A region of 100 x h pixels from the top overlaps box by h/100.
    auto overlapping = [](float iou) { return R(0, 0, 99, 100.0f * iou - 1.0f); };
    struct Case {
        std::vector<R> regions;
        int count;
        int index;
    };
    const Case cases[] = {
        {{overlapping(0.3f), overlapping(0.3f)}, 2, 0},
        {{overlapping(0.2f), overlapping(0.25f)}, 2, -1},
        {{overlapping(0.3f), overlapping(0.6f)}, 2, 1},
        {{overlapping(0.3f), overlapping(0.6f)}, 1, 0},    // only the first counts
        {{overlapping(0.3f), overlapping(0.6f)}, 9, 1},    // count above the list
        {{overlapping(0.3f)}, 0, -1},
        {{}, 3, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(GetNearestRegionIndex(box, c.regions, c.count), c.index);

    std::vector<int> indices = {7, 7, 7, 7};
    ListMaxLikehoodRegions({box, R(500, 500, 9, 9), overlapping(0.6f)}, {overlapping(0.3f), box}, 2, indices);
    EXPECT_EQ(indices, (std::vector<int>{1, -1, 1}));
}

}  // namespace
}  // namespace vorpa
