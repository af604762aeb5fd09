#include <gtest/gtest.h>

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/foot/src/FootCrops.h"

namespace vorpa {
namespace {

using module::foot::Foot;
using module::foot::Joint2d;

// A foot lying along the y axis: point 4 at the heel (bottom), point 40 at
// the toes (top), the rest filling a 40 x 100 box.
Foot UprightFoot(float cx, float cy) {
    Foot f;
    for (int i = 0; i < 66; ++i) f.joints.push_back({cx - 20 + float(i % 5) * 10, cy - 50 + float(i / 5) * 7.5f, 1});
    f.joints[4] = {cx, cy + 50, 1};
    f.joints[40] = {cx, cy - 50, 1};
    return f;
}

TEST(FootCropsTest, CropFromFootTurnsThePairUpright) {
    cv::Mat image(400, 400, CV_8UC3, cv::Scalar(10, 20, 30));
    const struct {
        cv::Point2f heel, toes;
        float angle;
    } cases[] = {
        {{200, 250}, {200, 150}, 0.0f},    // toes up: no turn
        {{150, 200}, {250, 200}, 90.0f},   // toes right
        {{200, 150}, {200, 250}, 180.0f},  // toes down
    };
    for (const auto& c : cases) {
        Foot f = UprightFoot(200, 200);
        f.joints[4] = {c.heel.x, c.heel.y, 1};
        f.joints[40] = {c.toes.x, c.toes.y, 1};
        cv::Mat crop;
        cv::Rect box;
        float angle = -1;
        ASSERT_EQ(module::foot::getCropFromFoot(image, f, 4, 40, crop, box, angle, 128, 1.0f), 0);
        EXPECT_NEAR(std::fmod(angle + 360.0f, 360.0f), c.angle, 1e-3f);
        EXPECT_EQ(crop.size(), cv::Size(128, 128));
        EXPECT_EQ(box.width, box.height);
    }
    // The square is the larger side of the points' box around its centre
    // (100 x 1.05 truncates to 104 in single precision).
    Foot f = UprightFoot(200, 200);
    cv::Mat crop;
    cv::Rect box;
    float angle = 0;
    module::foot::getCropFromFoot(image, f, 4, 40, crop, box, angle, 128, 1.05f);
    EXPECT_EQ(box, cv::Rect(148, 148, 104, 104));
    // Inside the image the crop is the image's colour; outside it is grey.
    EXPECT_EQ(crop.at<cv::Vec3b>(64, 64), cv::Vec3b(10, 20, 30));
    Foot corner = UprightFoot(0, 0);
    module::foot::getCropFromFoot(image, corner, 4, 40, crop, box, angle, 128, 1.0f);
    EXPECT_EQ(crop.at<cv::Vec3b>(5, 5), cv::Vec3b(128, 128, 128));

    Foot few;
    few.joints.resize(10);
    crop.release();
    EXPECT_EQ(module::foot::getCropFromFoot(image, few, 4, 40, crop, box, angle, 128, 1.0f), 0);
    EXPECT_TRUE(crop.empty());
}

TEST(FootCropsTest, PointsRoundTripThroughCropAndFrame) {
    std::vector<Joint2d> pts{{64, 32, 1}, {10, 100, 1}};
    const cv::Rect box(100, 50, 256, 256);
    const float angle = 30.0f;
    // Into the crop (inverse map, then turn by the crop angle), then back.
    std::vector<Joint2d> crop = pts;
    module::foot::rotate_joints2d(crop, cv::Size(128, 128), -angle);
    module::foot::rotate_joints2d(crop, cv::Size(128, 128), angle);
    module::foot::map_joints2d_to_img(crop, box, cv::Size(128, 128));
    EXPECT_NEAR(crop[0].x, 64 * 2 + 100, 1e-3);
    EXPECT_NEAR(crop[0].y, 32 * 2 + 50, 1e-3);
    // Undoing a crop turned by 90 degrees moves the top centre to the right.
    std::vector<Joint2d> q{{64, 0, 1}};
    module::foot::rotate_joints2d(q, cv::Size(128, 128), 90.0f);
    EXPECT_NEAR(q[0].x, 128.0f, 1e-3);
    EXPECT_NEAR(q[0].y, 64.0f, 1e-3);
}

TEST(FootCropsTest, PadCropKeepsOnlyTheBoxPixels) {
    cv::Mat image(100, 100, CV_8UC3, cv::Scalar(200, 200, 200));
    cv::Mat crop;
    cv::Rect square;
    // A 40 x 20 box: the square is 40 x 40 around its centre.
    module::foot::getPadCropFromBox(image, cv::Rect(30, 40, 40, 20), crop, square, 40, 1.0f);
    EXPECT_EQ(square, cv::Rect(30, 30, 40, 40));
    EXPECT_EQ(crop.at<cv::Vec3b>(20, 20), cv::Vec3b(200, 200, 200));
    EXPECT_EQ(crop.at<cv::Vec3b>(2, 20), cv::Vec3b(128, 128, 128));
    // Part of the box outside the image stays grey.
    module::foot::getPadCropFromBox(image, cv::Rect(-20, 0, 40, 40), crop, square, 40, 1.0f);
    EXPECT_EQ(crop.at<cv::Vec3b>(20, 5), cv::Vec3b(128, 128, 128));
    EXPECT_EQ(crop.at<cv::Vec3b>(20, 30), cv::Vec3b(200, 200, 200));
}

TEST(FootCropsTest, FootBoxAndHullOverlap) {
    const Foot a = UprightFoot(100, 100);
    EXPECT_EQ(module::foot::get_foot_box(a.joints), cv::Rect(80, 50, 41, 101));
    EXPECT_EQ(module::foot::get_foot_box({}), cv::Rect());
    const struct {
        float dx;
        bool above;
    } cases[] = {{0, true}, {5, true}, {30, false}, {200, false}};
    for (const auto& c : cases) {
        const Foot b = UprightFoot(100 + c.dx, 100);
        EXPECT_EQ(module::foot::getConvexHullIoU(a, b, cv::Size(400, 300), 2) > 0.4f, c.above) << c.dx;
    }
    EXPECT_EQ(module::foot::getConvexHullIoU(a, Foot(), cv::Size(400, 300), 2), 0.0f);
}

}  // namespace
}  // namespace vorpa
