// The pose of a target's corners through the fixed camera, and the overlay.
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/calib3d.hpp>

#include "vision/modules/ar_scan/src/core/PoseEstimator.h"

namespace vorpa {
namespace grid {
namespace {

TEST(ArScanPoseEstimator, RecoversAKnownPose) {
    PoseEstimator pose;
    const cv::Mat K = pose.CameraMatrix();
    EXPECT_EQ(K.at<float>(0, 0), 550.f);
    EXPECT_EQ(K.at<float>(0, 2), 240.f);
    EXPECT_EQ(K.at<float>(1, 2), 320.f);
    const cv::Vec3d rvec(0.1, -0.2, 0.05), tvec(-180, -140, 900);
    const std::vector<cv::Point3f> object = {{0, 0, 0}, {0, 299, 0}, {399, 299, 0}, {399, 0, 0}};
    std::vector<cv::Point2f> image;
    cv::projectPoints(object, rvec, tvec, K, cv::Mat(), image);
    pose.CalculatePose({400, 300}, image);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pose.Rotation().at<double>(i), rvec[i], 1e-3);
        EXPECT_NEAR(pose.Translation().at<double>(i), tvec[i], 1e-3 * 900);
    }
}

TEST(ArScanPoseEstimator, HouseProportions) {
    PoseEstimator pose;
    const std::vector<cv::Point3f> pts = PoseEstimator::ModelPoints(pose.Model().Vertices(), {400, 300});
    ASSERT_EQ(pts.size(), 10u);
    EXPECT_EQ(pts[2], cv::Point3f(400, 300, 0));
    EXPECT_FLOAT_EQ(pts[6].z, -60.f);
    EXPECT_FLOAT_EQ(pts[8].z, -120.f);
    EXPECT_EQ(pts[9], cv::Point3f(400, 150, -120));
    EXPECT_EQ(pose.Model().Edges().size(), 16u);
}

TEST(ArScanPoseEstimator, LinesOnAGreyFrameAreBlack) {
    PoseEstimator pose;
    const std::vector<cv::Point2f> corners = {{140, 220}, {140, 420}, {340, 420}, {340, 220}};
    pose.CalculatePose({400, 300}, corners);
    cv::Mat grey(640, 480, CV_8U, cv::Scalar(128));
    pose.DrawFake3DModel({400, 300}, grey);
    EXPECT_EQ(grey.at<uchar>(220, 240), 0);  // on the top edge of the base
    EXPECT_EQ(grey.at<uchar>(320, 240), 128);  // the centre lies on no edge
    cv::Mat colour(640, 480, CV_8UC4, cv::Scalar(10, 10, 10, 10));
    pose.DrawFake3DModel({400, 300}, colour);
    EXPECT_EQ(colour.at<cv::Vec4b>(220, 240), cv::Vec4b(0, 0, 255, 255));
}

}  // namespace
}  // namespace grid
}  // namespace vorpa
