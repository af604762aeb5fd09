#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "vision/modules/hand/src/RingPose.h"

namespace vorpa {
namespace hand {
namespace {

TEST(HandRingPoseTest, SixValuesToAFrame) {
    const struct {
        float six[6];
        float nine[9];
    } cases[] = {
        {{1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        // Scaled and skewed inputs are normalised and made orthogonal.
        {{2, 0, 0, 1, 3, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{0, 1, 0, -1, 0, 0}, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        float out[9];
        rot_6d_to_matrix(c.six, out);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(out[i], c.nine[i], 1e-6) << i;
    }
}

TEST(HandRingPoseTest, EulerAnglesRoundTrip) {
    cv::Mat R;
    cv::Rodrigues(cv::Vec3d(0.3, -0.2, 0.5), R);
    const cv::Mat back = eulerAnglesToRotationMatrix(rotationMatrixToEulerAngles(R));
    cv::Mat Rf;
    R.convertTo(Rf, CV_32F);
    EXPECT_LT(cv::norm(back, Rf, cv::NORM_INF), 1e-5);
}

TEST(HandRingPoseTest, FingerContour) {
    // m1 = (5, 0), n = (5, 10), m2 = (5, 15), 3 (p3 - p1) = (30, 0).
    std::vector<cv::Point> c;
    createFingerContour({0, 0}, {0, 10}, {10, 0}, {10, 10}, c);
    EXPECT_EQ(c, (std::vector<cv::Point>{{5, 0}, {5, 15}, {35, 15}, {35, 0}}));
}

// 16 joints at rest except the root, turned about x by `rootAngle`.
std::vector<float> Ring(double rootAngle) {
    std::vector<float> r;
    for (int j = 0; j < 16; ++j) r.insert(r.end(), {1, 0, 0, 0, 1, 0});
    r[4] = static_cast<float>(std::cos(rootAngle));
    r[5] = static_cast<float>(-std::sin(rootAngle));
    return r;
}

// Key points of a hand whose fingers stand side by side.
std::vector<cv::Point2f> Hand() {
    std::vector<cv::Point2f> k(22);
    k[0] = {320, 400};
    for (int f = 0; f < 5; ++f)
        for (int j = 0; j < 4; ++j) k[1 + 4 * f + j] = {200.0f + 60 * f, 300.0f - 40 * j};
    k[21] = (k[0] + k[9]) * 0.5f;
    return k;
}

TEST(HandRingPoseTest, WristRingAlwaysDrawnWithoutContours) {
    // Palm centre point 0.3 K0 + 0.7 K9 at the image centre: no sideways shift.
    std::vector<cv::Point2f> k = Hand();
    k[0] = {320, 240};
    k[9] = {320, 240};
    cv::Mat mask(240, 320, CV_8UC1, cv::Scalar(255));
    float pose[12];
    int mode = -1;
    RingInfoParsing(Ring(0.0), 6, 0.0f, k, 0.1f, 2.0f, pose, mode, mask, 640, 480);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(cv::countNonZero(mask), 240 * 320) << "no occlusion contours at the wrist";
    const float expected[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2.5f};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(pose[i], expected[i], 1e-5) << i;
}

TEST(HandRingPoseTest, RenderModesAndContours) {
    // Index-finger ring: contour toward the thumb around (140, 110), toward
    // the middle finger around (380, 270).  Tilted forward (-50 degrees) the
    // ring faces away (z of the ring's z axis 0.64): the second only.
    const struct {
        const char* name;
        double root;
        float left;
        float score;
        int mode;
        bool first, second;
    } cases[] = {
        {"tilted back", 60 * CV_PI / 180, 0.0f, 0.9f, 1, true, true},
        {"tilted forward", -50 * CV_PI / 180, 0.0f, 0.9f, 2, false, true},
        {"flat", 0.0, 0.0f, 0.9f, 0, false, false},
        {"low score", 60 * CV_PI / 180, 0.0f, 0.5f, 0, false, false},
        {"side unsure", 60 * CV_PI / 180, 0.5f, 0.9f, 0, false, false},
    };
    for (const auto& c : cases) {
        cv::Mat mask(480, 640, CV_8UC1, cv::Scalar(255));
        float pose[12];
        int mode = -1;
        RingInfoParsing(Ring(c.root), 2, c.left, Hand(), c.score, 2.0f, pose, mode, mask, 640, 480);
        EXPECT_EQ(mode, c.mode) << c.name;
        EXPECT_EQ(mask.at<uchar>(110, 140) == 0, c.first) << c.name;
        EXPECT_EQ(mask.at<uchar>(270, 380) == 0, c.second) << c.name;
    }
}

TEST(HandRingPoseTest, LeftHandMirrorsTheRotation) {
    float right[12], left[12];
    int mode;
    cv::Mat mask;
    RingInfoParsing(Ring(0.4), 3, 0.0f, Hand(), 0.9f, 2.0f, right, mode, mask, 640, 480);
    RingInfoParsing(Ring(0.4), 3, 0.9f, Hand(), 0.9f, 2.0f, left, mode, mask, 640, 480);
    cv::Mat rr = (cv::Mat_<float>(3, 3) << right[0], right[1], right[2], right[4], right[5], right[6], right[8],
                  right[9], right[10]);
    cv::Mat rl = (cv::Mat_<float>(3, 3) << left[0], left[1], left[2], left[4], left[5], left[6], left[8], left[9],
                  left[10]);
    cv::Mat vr, vl;
    cv::Rodrigues(rr, vr);
    cv::Rodrigues(rl, vl);
    EXPECT_NEAR(vl.at<float>(0), vr.at<float>(0), 1e-5);
    EXPECT_NEAR(vl.at<float>(1), -vr.at<float>(1), 1e-5);
    EXPECT_NEAR(vl.at<float>(2), -vr.at<float>(2), 1e-5);
}

TEST(HandRingPoseTest, PositionOutsideTheTablesGivesNoRing) {
    cv::Mat mask(48, 64, CV_8UC1, cv::Scalar(255));
    float pose[12];
    std::fill(pose, pose + 12, 7.0f);
    int mode = 5;
    RingInfoParsing(Ring(60 * CV_PI / 180), 7, 0.0f, Hand(), 0.9f, 2.0f, pose, mode, mask, 640, 480);
    EXPECT_EQ(mode, 0);
    for (float v : pose) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(cv::countNonZero(mask), 48 * 64);
}

}  // namespace
}  // namespace hand
}  // namespace vorpa
