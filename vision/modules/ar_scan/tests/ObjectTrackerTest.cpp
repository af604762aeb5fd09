// The object tracker: corner budget, top-up, forward-backward checks and the
// outline's homography.
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/imgproc.hpp>

#include "vision/modules/ar_scan/src/core/ObjectTracker.h"

namespace vorpa {
namespace grid {
namespace {

// Bright single-pixel dots on a grey field: one FAST corner each.
std::vector<cv::Point> dotGrid(int count) {
    std::vector<cv::Point> dots;
    for (int i = 0; i < count; ++i) dots.emplace_back(40 + (i % 10) * 28, 40 + (i / 10) * 38);
    return dots;
}

cv::Mat dotImage(const std::vector<cv::Point>& dots, cv::Point shift = {}) {
    cv::Mat m(480, 360, CV_8U, cv::Scalar(60));
    for (const cv::Point& d : dots) m.at<uchar>(d + shift) = 250;
    return m;
}

const std::vector<cv::Point2f> kOutline = {{50, 50}, {50, 400}, {300, 400}, {300, 50}};

TEST(ArScanObjectTracker, ThirtyCornersNeedTen) {
    const std::vector<cv::Point> dots = dotGrid(30);
    for (int kept : {10, 9}) {
        SCOPED_TRACE(kept);
        ObjectTracker t;
        t.StartTracking(dotImage(dots), kOutline);
        ASSERT_EQ(t.TrackedPoints().size(), 30u);
        EXPECT_EQ(t.MinPointCount(), 10);
        // Every third dot: spread over the rows, so the homography is defined.
        std::vector<cv::Point> rest;
        for (int i = 0; i < kept; ++i) rest.push_back(dots[size_t(i) * 3]);
        // Single-pixel dots carry no flow beyond a pixel: they stay put, and
        // the erased ones fail the backward flow on the blank field.
        const bool followed = t.OnTracking(dotImage(rest));
        EXPECT_EQ(followed, kept == 10);
        EXPECT_EQ(t.TrackedPoints().size(), followed ? 10u : 30u);
        EXPECT_NEAR(t.GetObjectPosition()[0].x, 50, 0.2);
        EXPECT_EQ(t.StepCount(), 1);
    }
}

TEST(ArScanObjectTracker, HundredCornersTopUpAtFortyNine) {
    const std::vector<cv::Point> dots = dotGrid(100);
    ObjectTracker t;
    t.StartTracking(dotImage(dots), kOutline);
    ASSERT_EQ(t.TrackedPoints().size(), 100u);
    EXPECT_EQ(t.MinPointCount(), 33);
    const std::vector<cv::Point> kept(dots.begin(), dots.begin() + 49);
    ASSERT_TRUE(t.OnTracking(dotImage(kept)));
    EXPECT_EQ(t.TrackedPoints().size(), 49u);
    // 1.5 x 33 > 49: the next step adds the corners of its own frame.
    ASSERT_TRUE(t.OnTracking(dotImage(kept)));
    EXPECT_EQ(t.TrackedPoints().size(), 98u);
}

TEST(ArScanObjectTracker, ForwardBackwardLimits) {
    const std::vector<cv::Point2f> start = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    const std::vector<cv::Point2f> next = {{100, 0}, {100.5f, 0}, {3, 4}, {3, 4}, {1, 1}, {1, 1}};
    const std::vector<cv::Point2f> back = {{0, 0}, {0, 0}, {10, 0}, {10.5f, 0}, {0, 0}, {0, 0}};
    const std::vector<uchar> forward = {1, 1, 1, 1, 0, 1};
    const std::vector<uchar> backward = {1, 1, 1, 1, 1, 0};
    EXPECT_EQ(ObjectTracker::KeptPoints(start, next, back, forward, backward), (std::vector<int>{0, 2}));
}

TEST(ArScanObjectTracker, AffinePointsAndHomogeneousMatrix) {
    const std::vector<cv::Point2f> pts = {{1, 2}, {3.5f, -4}};
    EXPECT_EQ(CalcAffineTransformPoints(pts, cv::Mat::eye(3, 3, CV_64F)), pts);
    EXPECT_TRUE(CalcAffineTransformPoints({}, cv::Mat::eye(3, 3, CV_64F)).empty());
    const cv::Mat H = (cv::Mat_<double>(3, 3) << 2, 0, 1, 0, 2, 0, 0, 0, 2);
    EXPECT_EQ(CalcAffineTransformPoints(pts, H)[0], cv::Point2f(1.5f, 2));
    const cv::Mat m = TransPointVecToMatHom(pts);
    EXPECT_EQ(m.size(), cv::Size(2, 3));
    EXPECT_EQ(m.at<double>(1, 1), -4);
    EXPECT_EQ(m.at<double>(2, 0), 1);
}

TEST(ArScanObjectTracker, RestartAfterALossUsesOnlyTheNewCorners) {
    const std::vector<cv::Point> dots = dotGrid(30);
    ObjectTracker t;
    t.StartTracking(dotImage(dots), kOutline);
    EXPECT_FALSE(t.OnTracking(cv::Mat(480, 360, CV_8U, cv::Scalar(60))));
    const std::vector<cv::Point> fresh = dotGrid(12);
    t.StartTracking(dotImage(fresh, {3, 3}), kOutline);
    EXPECT_EQ(t.TrackedPoints().size(), 12u);
    EXPECT_EQ(t.MinPointCount(), 4);
    EXPECT_EQ(t.StepCount(), 0);
}

}  // namespace
}  // namespace grid
}  // namespace vorpa
