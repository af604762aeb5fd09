#include <gtest/gtest.h>

#include <vector>

#include "vision/modules/nail/src/NailCropTracker.h"

namespace vorpa {
namespace module {
namespace nail {
namespace {

TEST(NailCropTrackerTest, FirstFrameUsesTheFullFrame) {
    NailCropTracker t;
    t.SelectCrop(720, 1280);
    EXPECT_EQ(t.crop_rect, cv::Rect(0, 0, 720, 1280));
    EXPECT_EQ(t.crop_iou, 0.0f);
    ASSERT_EQ(t.crop_ladder.size(), 3u);
    for (const cv::Rect& r : t.crop_ladder) EXPECT_EQ(r, cv::Rect(0, 0, 720, 1280));
}

// Small nails in the middle: the crop takes 60 % of the frame each way and
// the aspect of the nails' direction (nothing clipped on these frames).
TEST(NailCropTrackerTest, TrackedCropSizeAndAspect) {
    const struct {
        float angle;
        int W, H;
        cv::Size expect;
    } cases[] = {{90.0f, 1000, 2000, {675, 1200}}, {-90.0f, 1000, 2000, {675, 1200}}, {0.0f, 2000, 1000, {1200, 900}}};
    for (const auto& c : cases) {
        NailCropTracker t;
        t.SelectCrop(c.W, c.H);
        t.FinishFrame();
        t.tracking = true;
        t.nail_angle = c.angle;
        t.union_box = AIRect{c.W / 2 - 20, c.H / 2 - 20, c.W / 2 + 20, c.H / 2 + 20};
        t.SelectCrop(c.W, c.H);
        EXPECT_EQ(t.crop_index, 2);
        EXPECT_EQ(t.crop_rect.size(), c.expect) << c.angle;
        EXPECT_GE(t.crop_rect.width, 0.6 * c.W);
        EXPECT_GE(t.crop_rect.height, 0.6 * c.H);
        EXPECT_GT(t.crop_iou, 0.0f);
    }
}

TEST(NailCropTrackerTest, LostNailsSwingAlongTheLadder) {
    NailCropTracker t;
    t.SelectCrop(720, 1280);
    t.tracking = true;
    t.union_box = AIRect{300, 600, 400, 700};
    t.SelectCrop(720, 1280);
    ASSERT_EQ(t.crop_index, 2);
    t.tracking = false;
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        t.SelectCrop(720, 1280);
        seen.push_back(t.crop_index);
    }
    EXPECT_EQ(seen, std::vector<int>({1, 0, 1, 2, 1, 0}));
    // Rung 0 stays the full frame.
    EXPECT_EQ(t.crop_ladder[0], cv::Rect(0, 0, 720, 1280));
}

TEST(NailCropTrackerTest, MiddleRungZoomsFromItsOwnLeftEdge) {
    NailCropTracker t;
    t.FillLadder(cv::Rect(400, 0, 200, 1000), 1000, 1000);
    EXPECT_EQ(t.crop_ladder[1].x, 200);
    EXPECT_EQ(t.crop_ladder[1].width, 500);
    t.FillLadder(cv::Rect(700, 0, 300, 1000), 1000, 1000);
    EXPECT_EQ(t.crop_ladder[1].x, 350);
    EXPECT_EQ(t.crop_ladder[1].width, 475);
}

TEST(NailCropTrackerTest, IntersectionOverUnion) {
    EXPECT_NEAR(cal_IoU({0, 0, 10, 10}, {5, 0, 10, 10}), 50.0f / 150.0f, 1e-6f);
    EXPECT_EQ(cal_IoU({0, 0, 10, 10}, {10, 0, 10, 10}), 0.0f);
    EXPECT_EQ(cal_IoU({0, 0, 10, 10}, {30, 30, 5, 5}), 0.0f);
    EXPECT_EQ(cal_IoU({2, 2, 4, 4}, {2, 2, 4, 4}), 1.0f);
}

TEST(NailCropTrackerTest, FullCropFillsTheOutputMask) {
    cv::Mat crop_mask(224, 128, CV_8U, cv::Scalar(255));
    cv::Mat out(448, 256, CV_8U, cv::Scalar(7));
    NailCropTracker::PlaceMask(crop_mask, cv::Rect(0, 0, 720, 1280), 720, 1280, out);
    EXPECT_EQ(cv::countNonZero(out == 255), 448 * 256);
    // A crop in the right half leaves the left half empty.
    NailCropTracker::PlaceMask(crop_mask, cv::Rect(360, 0, 360, 1280), 720, 1280, out);
    EXPECT_EQ(out.at<unsigned char>(200, 10), 0);
    EXPECT_EQ(out.at<unsigned char>(200, 200), 255);
}

}  // namespace
}  // namespace nail
}  // namespace module
}  // namespace vorpa
