#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>

#include "vision/modules/facefitting/src/FittingMath.h"

namespace vorpa {
namespace fitting {
namespace {

cv::Mat rotationOfVector(const cv::Vec3f& r) {
    cv::Mat R;
    cv::Rodrigues(cv::Mat(r), R);
    return R;
}

TEST(FittingMath, SkewIsTheCrossProduct) {
    const float w[3] = {0.3f, -1.2f, 2.0f};
    const cv::Vec3f x(1.5f, 0.25f, -0.7f);
    const cv::Mat product = skew(w) * cv::Mat(x);
    const cv::Vec3f expected = cv::Vec3f(w[0], w[1], w[2]).cross(x);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(product.at<float>(i), expected[i], 1e-6);
}

TEST(FittingMath, Se3PlusWithoutRotationMovesTheTranslationOnly) {
    const cv::Vec3f r(0.1f, -0.2f, 0.05f);
    double pose[6] = {r[0], r[1], r[2], 1.0, -2.0, 50.0};
    const cv::Mat step = (cv::Mat_<float>(6, 1) << 0, 0, 0, 0.5f, 0.25f, -1.0f);
    se3Plus2(step, rotationOfVector(r), pose);
    EXPECT_NEAR(pose[0], r[0], 1e-6);
    EXPECT_NEAR(pose[1], r[1], 1e-6);
    EXPECT_NEAR(pose[2], r[2], 1e-6);
    EXPECT_NEAR(pose[3], 1.5, 1e-6);
    EXPECT_NEAR(pose[4], -1.75, 1e-6);
    EXPECT_NEAR(pose[5], 49.0, 1e-5);
}

// The left-multiplied exponential: the rotation turns by exp(omega) and the
// translation by the same rotation plus V * v.
TEST(FittingMath, Se3PlusComposesOnTheLeft) {
    const cv::Vec3f r(0.2f, 0.1f, -0.3f), omega(0.05f, -0.02f, 0.08f), v(0.3f, -0.1f, 0.2f);
    double pose[6] = {r[0], r[1], r[2], 2.0, 1.0, 40.0};
    const cv::Mat step = (cv::Mat_<float>(6, 1) << omega[0], omega[1], omega[2], v[0], v[1], v[2]);
    se3Plus2(step, rotationOfVector(r), pose);

    const cv::Mat dR = rotationOfVector(omega);
    const cv::Mat expectedR = dR * rotationOfVector(r);
    const cv::Mat R = rotationOfVector(cv::Vec3f(float(pose[0]), float(pose[1]), float(pose[2])));
    EXPECT_LT(cv::norm(R, expectedR, cv::NORM_INF), 1e-5);
    // V from its series: I + W/2 + W^2/6 + W^3/24 + ...
    const float w[3] = {omega[0], omega[1], omega[2]};
    const cv::Mat W = skew(w);
    cv::Mat V = cv::Mat::eye(3, 3, CV_32F), term = cv::Mat::eye(3, 3, CV_32F);
    for (int k = 1; k < 8; ++k) {
        term = term * W / static_cast<float>(k + 1);
        V += term;
    }
    const cv::Mat t = dR * (cv::Mat_<float>(3, 1) << 2.0f, 1.0f, 40.0f) + V * cv::Mat(v);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pose[3 + i], t.at<float>(i), 1e-4);
}

TEST(FittingMath, CatmullRomKeepsTheInputsAtEvenOutputs) {
    std::vector<cv::Point3f> points;
    for (int i = 0; i < 17; ++i) points.emplace_back(std::cos(0.2f * i) * 10, std::sin(0.2f * i) * 10, 0.1f * i * i);
    std::vector<cv::Point3f> out;
    ASSERT_EQ(catmullromInterpolate(points, 2, out), 0);
    ASSERT_EQ(out.size(), 33u);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(out[2 * i], points[i]);
    // On a straight, evenly spaced chain the midpoints are exact.
    std::vector<cv::Point3f> line{{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9}};
    ASSERT_EQ(catmullromInterpolate(line, 4, out), 0);
    ASSERT_EQ(out.size(), 13u);
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i].x, 0.25f * i, 1e-5);
        EXPECT_NEAR(out[i].z, 0.75f * i, 1e-5);
    }
}

TEST(FittingMath, CatmullRomRefusesFewerThanThreePoints) {
    std::vector<cv::Point3f> out{{7, 7, 7}};
    EXPECT_EQ(catmullromInterpolate({{0, 0, 0}, {1, 1, 1}}, 2, out), -1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], cv::Point3f(7, 7, 7));
}

TEST(FittingMath, ToAnglesMovesNegativeZUpByTheTurnConstant) {
    const cv::Mat R = eulerAnglesToRotationMatrix(cv::Vec3f(0.05f, -0.1f, -0.1f));
    cv::Mat rvec;
    cv::Rodrigues(R, rvec);
    const cv::Vec3f angles = toAngles(rvec.t());
    EXPECT_NEAR(angles[0], 0.05f, 1e-5);
    EXPECT_NEAR(angles[1], -0.1f, 1e-5);
    EXPECT_NEAR(angles[2], 6.183f, 1e-5);
}

struct Quad {
    cv::Mat shape;
    std::vector<uint16_t> triangles;
    std::vector<float> uv;
};

// A unit quad in the xy plane textured along x (u = x, v = y), and a fifth
// vertex no triangle uses.
Quad flatQuad() {
    Quad q;
    q.shape = (cv::Mat_<float>(1, 15) << 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5);
    q.triangles = {0, 1, 2, 0, 2, 3};
    q.uv = {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f};
    return q;
}

TEST(FittingMath, VertexNormalsOfAFlatQuad) {
    const Quad q = flatQuad();
    std::vector<cv::Point3f> normals;
    calVertexNormal(q.shape, q.triangles, normals);
    ASSERT_EQ(normals.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(cv::norm(normals[i] - cv::Point3f(0, 0, 1)), 0.0, 1e-6) << i;
    EXPECT_EQ(normals[4], cv::Point3f(0, 0, 0));
    // A column shape is read the same way.
    std::vector<cv::Point3f> fromColumn;
    calVertexNormal(q.shape.t(), q.triangles, fromColumn);
    EXPECT_EQ(fromColumn, normals);
}

TEST(FittingMath, TangentFrameOfAFlatQuadTexturedAlongX) {
    const Quad q = flatQuad();
    std::vector<cv::Point3f> normals, tangents, bitangents;
    calBTNVector(q.shape, q.triangles, q.uv, normals, tangents, bitangents);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(cv::norm(normals[i] - cv::Point3f(0, 0, 1)), 0.0, 1e-6) << i;
        EXPECT_NEAR(cv::norm(tangents[i] - cv::Point3f(1, 0, 0)), 0.0, 1e-6) << i;
        EXPECT_NEAR(cv::norm(bitangents[i] - normals[i].cross(tangents[i])), 0.0, 1e-6) << i;
    }
    EXPECT_EQ(normals[4], cv::Point3f(0, 0, 0));
    EXPECT_EQ(tangents[4], cv::Point3f(0, 0, 0));
    EXPECT_EQ(bitangents[4], cv::Point3f(0, 0, 0));
}

TEST(FittingMath, Euler2rotWithOnlyTheMiddleAngleTurnsAboutZ) {
    for (double theta : {0.3, -1.1, 2.5}) {
        const cv::Mat R = euler2rot(0.0, theta, 0.0);
        const cv::Mat expected = (cv::Mat_<float>(3, 3) << std::cos(theta), -std::sin(theta), 0, std::sin(theta),
                                  std::cos(theta), 0, 0, 0, 1);
        EXPECT_LT(cv::norm(R, expected, cv::NORM_INF), 1e-6) << theta;
    }
    // The order Ry * Rz * Rx.
    const cv::Mat R = euler2rot(0.2, 0.3, 0.4);
    const cv::Mat Rx = euler2rot(0.2, 0, 0), Rz = euler2rot(0, 0.3, 0), Ry = euler2rot(0, 0, 0.4);
    EXPECT_LT(cv::norm(R, Ry * Rz * Rx, cv::NORM_INF), 1e-6);
}

TEST(FittingMath, EulerAnglesRoundTrip) {
    const cv::Vec3f cases[] = {{0, 0, 0}, {0.3f, -0.4f, 0.2f}, {-1.2f, 0.9f, -2.5f}, {2.8f, -1.4f, 3.0f}};
    for (const cv::Vec3f& angles : cases) {
        const cv::Vec3f back = rotationMatrixToEulerAngles(eulerAnglesToRotationMatrix(angles));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], angles[i], 1e-4) << i;
    }
    // At the singular pitch the angles still give back the rotation, with z 0.
    const cv::Mat R = eulerAnglesToRotationMatrix(cv::Vec3f(0.4f, static_cast<float>(CV_PI / 2), 0.3f));
    const cv::Vec3f back = rotationMatrixToEulerAngles(R);
    EXPECT_EQ(back[2], 0.0f);
    EXPECT_LT(cv::norm(eulerAnglesToRotationMatrix(back), R, cv::NORM_INF), 1e-5);
}

TEST(FittingMath, PnpStartPoseWrittenOnlyOnSuccess) {
    const CameraParamters camera{720.0f, 640.0f, 360.0f};
    const double truth[6] = {0.1, -0.2, 0.05, 1.0, -0.5, 45.0};
    cv::Mat model(12, 3, CV_32F), observed(12, 2, CV_32F);
    cv::RNG rng(7);
    const cv::Mat R = rotationOfVector(cv::Vec3f(0.1f, -0.2f, 0.05f));
    for (int i = 0; i < model.rows; ++i) {
        const cv::Vec3f X(rng.uniform(-6.f, 6.f), rng.uniform(-8.f, 8.f), rng.uniform(-4.f, 4.f));
        const cv::Mat Pc = R * cv::Mat(X) + (cv::Mat_<float>(3, 1) << 1.0f, -0.5f, 45.0f);
        for (int k = 0; k < 3; ++k) model.at<float>(i, k) = X[k];
        observed.at<float>(i, 0) = 720.0f * Pc.at<float>(0) / Pc.at<float>(2) + 640.0f;
        observed.at<float>(i, 1) = 720.0f * Pc.at<float>(1) / Pc.at<float>(2) + 360.0f;
    }
    double pose[6] = {0, 0, 0, 0, 0, 50};
    ASSERT_TRUE(initPoseBySolvePnp(observed, model, &camera, pose));
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(pose[i], truth[i], 1e-3) << i;

    double kept[6] = {0, 0, 0, 0, 0, 50};
    EXPECT_FALSE(initPoseBySolvePnp(observed.rowRange(0, 3), model.rowRange(0, 3), &camera, kept));
    const CameraParamters flat{0.0f, 640.0f, 360.0f};
    initPoseBySolvePnp(observed, model, &flat, kept);
    for (double v : kept) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace fitting
}  // namespace vorpa
