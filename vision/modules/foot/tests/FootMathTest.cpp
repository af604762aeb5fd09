#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "vision/modules/foot/src/FootMath.h"

namespace vorpa {
namespace {

using module::foot::Quaternion;

cv::Mat Rotation4(const cv::Vec3d& rvec) {
    cv::Mat r;
    cv::Rodrigues(rvec, r);
    cv::Mat m = cv::Mat::eye(4, 4, CV_32F);
    r.convertTo(m(cv::Rect(0, 0, 3, 3)), CV_32F);
    return m;
}

TEST(FootMathTest, QuaternionRoundTripsOverEveryBranch) {
    // Small turns take the trace branch, half turns about each axis the others.
    const cv::Vec3d cases[] = {{0.1, 0.2, 0.3}, {3.0, 0.1, 0.0}, {0.0, 3.0, 0.1}, {0.1, 0.0, 3.0}, {0, 0, 0}};
    for (const auto& c : cases) {
        const cv::Mat r = Rotation4(c);
        const Quaternion q = module::foot::matToQuat(r);
        EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-5f);
        EXPECT_LE(cv::norm(module::foot::quatToMat(q), r, cv::NORM_INF), 1e-5) << c;
    }
    // The axis of a quarter turn about z.
    const Quaternion q = module::foot::matToQuat(Rotation4({0, 0, CV_PI / 2}));
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-5f);
}

TEST(FootMathTest, ConjugateProductAndSlerp) {
    const Quaternion a = module::foot::matToQuat(Rotation4({0, 0, 0.4}));
    const Quaternion r = a - a.inverse();  // inverse(a) x a = identity
    EXPECT_NEAR(r.w, 1.0f, 1e-6f);
    EXPECT_NEAR(r.z, 0.0f, 1e-6f);

    const Quaternion id;
    const Quaternion half = module::foot::Slerp(id, a, 0.5f);
    const Quaternion expect = module::foot::matToQuat(Rotation4({0, 0, 0.2}));
    EXPECT_NEAR(half.w, expect.w, 1e-5f);
    EXPECT_NEAR(half.z, expect.z, 1e-5f);
    // The shorter way round: a negated end gives the same rotation.
    const Quaternion neg = module::foot::Slerp(id, {-a.w, -a.x, -a.y, -a.z}, 0.5f);
    EXPECT_NEAR(neg.w, expect.w, 1e-5f);
    EXPECT_NEAR(neg.z, expect.z, 1e-5f);
    // Nearly equal ends blend linearly.
    const Quaternion near = module::foot::Slerp(id, id, 0.3f);
    EXPECT_FLOAT_EQ(near.w, 1.0f);
}

TEST(FootMathTest, SplitAndMergeKeepRotationAndTranslation) {
    cv::Mat t = Rotation4({0.2, -0.1, 0.3});
    t.at<float>(0, 3) = 1;
    t.at<float>(1, 3) = 2;
    t.at<float>(2, 3) = 3;
    cv::Mat rot, tr, out;
    module::foot::splitTransAndRot(t, rot, tr);
    EXPECT_FLOAT_EQ(tr.at<float>(2, 3), 3.0f);
    EXPECT_FLOAT_EQ(tr.at<float>(3, 3), 1.0f);
    module::foot::mergeTransAndRot(out, rot, tr);
    EXPECT_LE(cv::norm(out, t, cv::NORM_INF), 1e-7);
}

TEST(FootMathTest, PseudoInverseMatchesTheClosedFormLineFit) {
    // Samples on y = 2 + 3t with a tiny ridge: the fit is the line.
    const int n = 5;
    const cv::Mat p = module::foot::calPseudoInverse(n, 3, 1, cv::Mat(), cv::Mat());
    ASSERT_EQ(p.rows, 2);
    ASSERT_EQ(p.cols, n);
    cv::Mat y(n, 1, CV_32F);
    for (int t = 0; t < n; ++t) y.at<float>(t) = 2.0f + 3.0f * t;
    const cv::Mat coef = p * y;
    // Closed form of the ridge fit with lambda = 0.01 I.
    const double s0 = n + 0.01, s1 = 10, s2 = 30 + 0.01, b0 = 40, b1 = 110;
    const double det = s0 * s2 - s1 * s1;
    EXPECT_NEAR(coef.at<float>(0), (s2 * b0 - s1 * b1) / det, 1e-3);
    EXPECT_NEAR(coef.at<float>(1), (s0 * b1 - s1 * b0) / det, 1e-3);
    const cv::Mat row = module::foot::calT(1, 3, 5, 1);
    EXPECT_FLOAT_EQ(row.at<float>(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(row.at<float>(0, 1), 1.0f);
}

}  // namespace
}  // namespace vorpa
