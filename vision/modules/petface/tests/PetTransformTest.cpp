#include <gtest/gtest.h>

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/petface/src/PetTransform.h"

namespace vorpa {
namespace petface {
namespace {

void ExpectMat(const cv::Mat& m, const std::vector<float>& v, float tol = 1e-5f) {
    ASSERT_EQ(m.total(), v.size());
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(m.at<float>(static_cast<int>(i)), v[i], tol) << i;
}

TEST(PetTransformTest, BoxFormShiftsAndMapsBack) {
    PetTransform t;
    ASSERT_TRUE(t.updateTransform(cv::Vec4f(0, 0, 159, 159), cv::Vec4f(10, 20, 169, 179)));
    ExpectMat(t.toCrop(), {1, 0, -10, 0, 1, -20});
    ExpectMat(t.toFrame(), {1, 0, 10, 0, 1, 20});
    // Zero points land on the translation column of the inverse.
    cv::Mat out;
    t.tranformPoints2OriginalImage(cv::Mat::zeros(2, 3, CV_32F), out);
    ExpectMat(out, {10, 10, 10, 20, 20, 20});
    // A box twice the crop: the crop is at half scale.
    ASSERT_TRUE(t.updateTransform(cv::Vec4f(0, 0, 159, 159), cv::Vec4f(0, 0, 318, 318)));
    ExpectMat(t.toCrop(), {0.5f, 0, 0, 0, 0.5f, 0});
}

TEST(PetTransformTest, DegenerateInputKeepsTheTransform) {
    PetTransform t;
    ASSERT_TRUE(t.updateTransform(cv::Vec4f(0, 0, 159, 159), cv::Vec4f(10, 20, 169, 179)));
    EXPECT_FALSE(t.updateTransform(cv::Vec4f(0, 0, 159, 159), cv::Vec4f(10, 20, 10, 179)));
    EXPECT_FALSE(t.updateTransform(cv::Vec4f(0, 0, 159, 159), cv::Vec4f(10, 20, 169, 20)));
    const float canonical[6] = {0, 0, 10, 0, 0, 10};
    EXPECT_FALSE(t.updateTransform(canonical, {5, 5, 5, 5, 5, 5}, 6));  // no spread
    EXPECT_FALSE(t.updateTransform(canonical, {5, 5}, 6));              // too short
    ExpectMat(t.toCrop(), {1, 0, -10, 0, 1, -20});
    ExpectMat(t.toFrame(), {1, 0, 10, 0, 1, 20});
}

TEST(PetTransformTest, SimilarityFits) {
    const std::vector<float> shape{30, 40, 130, 40, 80, 120, 60, 90, 100, 90};
    PetTransform t;
    ASSERT_TRUE(t.updateTransform(shape.data(), shape, 10));
    ExpectMat(t.toCrop(), {1, 0, 0, 0, 1, 0});
    // The shape turned by 90 degrees about its mean: a = 0, b = +-1, and the
    // fit turns it back onto the shape.
    float mx = 0, my = 0;
    for (int k = 0; k < 5; ++k) mx += shape[2 * k] / 5, my += shape[2 * k + 1] / 5;
    std::vector<float> turned(10);
    for (int k = 0; k < 5; ++k) {
        turned[2 * k] = mx - (shape[2 * k + 1] - my);
        turned[2 * k + 1] = my + (shape[2 * k] - mx);
    }
    ASSERT_TRUE(t.updateTransform(shape.data(), turned, 10));
    EXPECT_NEAR(t.toCrop().at<float>(0, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(t.toCrop().at<float>(1, 0)), 1.0f, 1e-5f);
    cv::Mat crop_points(2, 5, CV_32F), frame_points;
    for (int k = 0; k < 5; ++k) crop_points.at<float>(0, k) = shape[2 * k], crop_points.at<float>(1, k) = shape[2 * k + 1];
    t.tranformPoints2OriginalImage(crop_points, frame_points);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(frame_points.at<float>(0, k), turned[2 * k], 1e-3f);
        EXPECT_NEAR(frame_points.at<float>(1, k), turned[2 * k + 1], 1e-3f);
    }
}

TEST(PetTransformTest, WarpCutsTheBoxOut) {
    cv::Mat frame(200, 220, CV_8UC3, cv::Scalar(0, 0, 0));
    frame(cv::Rect(10, 20, 160, 160)).setTo(cv::Scalar(1, 2, 3));
    PetTransform t;
    ASSERT_TRUE(t.updateTransform(cv::Vec4f(0, 0, 159, 159), cv::Vec4f(10, 20, 169, 179)));
    cv::Mat crop;
    t.warpImage(frame, crop, cv::Size(160, 160));
    ASSERT_EQ(crop.size(), cv::Size(160, 160));
    EXPECT_EQ(cv::countNonZero(crop.reshape(1) != cv::Mat(crop.reshape(1).size(), CV_8U, cv::Scalar(0))),
              160 * 160 * 3);
    EXPECT_EQ(crop.at<cv::Vec3b>(159, 159), cv::Vec3b(1, 2, 3));
}

}  // namespace
}  // namespace petface
}  // namespace vorpa
