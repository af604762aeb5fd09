#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <vector>

#include "vision/modules/matting_contour/src/BodyKeyPoints.h"
#include "vision/modules/matting_contour/src/MattingContourC.h"

namespace vorpa {
namespace {

using matting::contour::GetCrossPtInfo;
using matting::contour::GetSkeletonKeyPt;

constexpr int kW = 640, kH = 640, kD = 6;

// A stick figure facing the camera (its right on the image's left): head,
// trunk, both arms held out sideways, both legs apart; and its 18 joints.
struct StickFigure {
    cv::Mat mask = cv::Mat::zeros(kH, kW, CV_8U);
    AIKeypoint joints[18];
    std::vector<std::vector<cv::Point>> outlines;

    StickFigure() {
        cv::circle(mask, {320, 100}, 40, 255, cv::FILLED);
        cv::rectangle(mask, cv::Rect(270, 140, 101, 211), 255, cv::FILLED);  // trunk
        cv::rectangle(mask, cv::Rect(100, 150, 180, 31), 255, cv::FILLED);   // right arm
        cv::rectangle(mask, cv::Rect(361, 150, 180, 31), 255, cv::FILLED);   // left arm, tip x 540
        cv::rectangle(mask, cv::Rect(275, 340, 41, 221), 255, cv::FILLED);   // right leg, foot y 560
        cv::rectangle(mask, cv::Rect(325, 340, 41, 221), 255, cv::FILLED);   // left leg
        const float xy[18][2] = {{320, 100}, {320, 150}, {280, 165}, {200, 165}, {120, 165}, {360, 165},
                                 {440, 165}, {520, 165}, {295, 360}, {295, 450}, {295, 540}, {345, 360},
                                 {345, 450}, {345, 540}, {305, 90},  {335, 90},  {285, 95},  {355, 95}};
        for (int i = 0; i < 18; ++i) joints[i] = AIKeypoint{xy[i][0], xy[i][1], 1.0f, 1};
        std::vector<std::vector<cv::Point>> raw;
        cv::findContours(mask.clone(), raw, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        // Outline points the spacing apart, as the module resamples them.
        for (const auto& c : raw) {
            std::vector<cv::Point> o;
            for (size_t i = 0; i < c.size(); i += kD) o.push_back(c[i]);
            outlines.push_back(o);
        }
    }
    cv::Point at(int index) const { return outlines[0][index]; }
};

TEST(BodyKeyPointsTest, CrossingsOfASquare) {
    const std::vector<cv::Point> square = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    const auto xs = GetCrossPtInfo(square, {0, 30}, {60, 30}, 3);
    ASSERT_EQ(xs.size(), 2u);
    for (const auto& c : xs) EXPECT_NEAR(c.point.y, 30.0f, 1e-4f);
    // Parallel sides never count.
    EXPECT_TRUE(GetCrossPtInfo(square, {0, 10}, {60, 10}, 3).size() <= 2u);
}

TEST(BodyKeyPointsTest, StickFigureTipsAndKneeSides) {
    StickFigure f;
    std::vector<int> slots;
    ASSERT_EQ(GetSkeletonKeyPt(f.joints, f.outlines, kW, kH, kD, slots), 0);
    ASSERT_EQ(slots.size(), 21u);
    EXPECT_EQ(slots[18], -1);
    ASSERT_GE(slots[5], 0);
    EXPECT_NEAR(f.at(slots[5]).x, 100, kD);  // right hand tip
    ASSERT_GE(slots[10], 0);
    EXPECT_NEAR(f.at(slots[10]).x, 540, kD);
    ASSERT_GE(slots[19], 0);
    EXPECT_NEAR(f.at(slots[19]).y, 560, kD);  // right foot tip
    ASSERT_GE(slots[20], 0);
    EXPECT_NEAR(f.at(slots[20]).y, 560, kD);
    // Knee sides: outer then inner edge of each leg.
    ASSERT_GE(slots[14], 0);
    EXPECT_NEAR(f.at(slots[14]).x, 275, kD);
    ASSERT_GE(slots[15], 0);
    EXPECT_NEAR(f.at(slots[15]).x, 315, kD);
    ASSERT_GE(slots[16], 0);
    EXPECT_NEAR(f.at(slots[16]).x, 365, kD);
    ASSERT_GE(slots[17], 0);
    EXPECT_NEAR(f.at(slots[17]).x, 325, kD);
    // Top of the head above the eyes.
    ASSERT_GE(slots[0], 0);
    EXPECT_NEAR(f.at(slots[0]).y, 60, kD);
}

TEST(BodyKeyPointsTest, NoseAndNeckOnlyChooseTheOutlineAndFindNothing) {
    StickFigure f;
    for (int i = 2; i < 18; ++i) f.joints[i].is_detect = 0;
    std::vector<int> slots;
    EXPECT_EQ(GetSkeletonKeyPt(f.joints, f.outlines, kW, kH, kD, slots), 0);
    EXPECT_EQ(slots, std::vector<int>(21, -1));
}

TEST(BodyKeyPointsTest, ArmpitAngleNotAboveNinetyDegreesFindsNothing) {
    StickFigure f;
    // The right elbow straight below the shoulder: a right angle to the neck.
    f.joints[3] = AIKeypoint{280, 260, 1.0f, 1};
    f.joints[4].is_detect = 0;
    std::vector<int> slots;
    ASSERT_EQ(GetSkeletonKeyPt(f.joints, f.outlines, kW, kH, kD, slots), 0);
    EXPECT_EQ(slots[2], -1);
}

TEST(BodyKeyPointsTest, HeadAwayFromEveryOutlineFindsNoPerson) {
    StickFigure f;
    std::vector<std::vector<cv::Point>> two = f.outlines;
    two.push_back({{600, 600}, {630, 600}, {630, 630}, {600, 630}});
    f.joints[0] = AIKeypoint{615, 615, 1.0f, 1};  // the nose in the other blob
    std::vector<int> slots;
    EXPECT_EQ(GetSkeletonKeyPt(f.joints, two, kW, kH, kD, slots), -1);
    EXPECT_EQ(slots, std::vector<int>(21, -1));
}

// Through the C interface: the person's strip carries the key points as
// indices of its inner points.
TEST(BodyKeyPointsTest, TypeTwoStripsIndexTheirInnerPoints) {
    StickFigure f;
    void* h = nullptr;
    ASSERT_EQ(MattingContour_CreateHandle(&h), 0);
    ASSERT_EQ(MattingContour_SetParam(h, 2, 0.5f), 0);
    MattingContourArgs args{f.mask.data, kW, kH, kW, kH, kD, 8, f.joints, 1};
    MattingContourResult res{};
    ASSERT_EQ(MattingContour_GetContour(h, &args, &res), 0);
    ASSERT_EQ(res.count, 1);
    const MattingContourItem& item = res.items[0];
    EXPECT_EQ(item.skeleton_index, 0);
    ASSERT_EQ(item.key_point_count, 21);
    const int tip = item.key_points[5];
    ASSERT_GE(tip, 0);
    EXPECT_EQ(tip % 2, 0);
    EXPECT_NEAR(item.points[2 * tip], 100.0f, 2 * kD);
    EXPECT_EQ(item.key_points[18], -1);
    EXPECT_EQ(MattingContour_ReleaseHandle(h), 0);
}

}  // namespace
}  // namespace vorpa
