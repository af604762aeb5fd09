#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <vector>

#include "vision/api/MattingContourApi.h"
#include "vision/modules/matting_contour/src/MattingContourC.h"
#include "vision/modules/matting_contour/src/MattingContourHandler.h"
#include "vision/modules/matting_contour/src/MattingContourModuleTable.h"

namespace vorpa {
namespace {

using matting::contour::MattingContourHandler;
using matting::contour::SmoothCurve;

constexpr int kSide = 320;  // matte side; output is twice that

cv::Mat Person(cv::Rect body, cv::Rect hole = cv::Rect()) {
    cv::Mat m(kSide, kSide, CV_8U, cv::Scalar(0));
    m(body).setTo(255);
    if (hole.area() > 0) m(hole).setTo(0);
    return m;
}

class MattingContourTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(MattingContour_CreateHandle(&handle), 0); }
    void TearDown() override { EXPECT_EQ(MattingContour_ReleaseHandle(handle), 0); }
    int Get(const cv::Mat& matte, int thickness = 6, int density = 10) {
        MattingContourArgs args{};
        args.mask = matte.data;
        args.mask_width = matte.cols;
        args.mask_height = matte.rows;
        args.contour_width = 2 * kSide;
        args.contour_height = 2 * kSide;
        args.density = density;
        args.contour_thickness = thickness;
        return MattingContour_GetContour(handle, &args, &result);
    }
    MattingContourHandler* h() { return static_cast<MattingContourHandler*>(handle); }

    void* handle = nullptr;
    MattingContourResult result{};
};

TEST(MattingContourSmoothTest, ShortSidesGetNoPointsLongSidesThree) {
    const std::vector<cv::Point> small = {{10, 10}, {14, 10}, {14, 14}, {10, 14}};
    EXPECT_EQ(SmoothCurve(small, 100, 100).size(), 4u);
    const std::vector<cv::Point> large = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    const std::vector<cv::Point> out = SmoothCurve(large, 100, 100);
    ASSERT_EQ(out.size(), 1u + 3 * 4);
    EXPECT_EQ(out[4], cv::Point(30, 10));
    for (int i = 1; i < 4; ++i) EXPECT_GT(out[i].x, 10) << i;
    // Points that would leave the box are clamped into it.
    for (const cv::Point& p : SmoothCurve({{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 39.5, 39.5)) {
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
    }
}

TEST_F(MattingContourTest, EmptyMatteAndArgumentErrors) {
    EXPECT_EQ(Get(cv::Mat(kSide, kSide, CV_8U, cv::Scalar(0))), 0);
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(result.items, nullptr);
    const cv::Mat matte = Person(cv::Rect(100, 60, 120, 200));
    EXPECT_EQ(Get(matte, 6, 1), -104);
    MattingContourArgs args{};
    args.mask = nullptr;
    args.mask_width = args.mask_height = kSide;
    args.contour_width = args.contour_height = 640;
    args.density = 10;
    args.contour_thickness = 6;
    EXPECT_EQ(MattingContour_GetContour(handle, &args, &result), -104);
    args.mask = matte.data;
    args.contour_height = 0;
    EXPECT_EQ(MattingContour_GetContour(handle, &args, &result), -104);
    EXPECT_EQ(MattingContour_GetContour(nullptr, &args, &result), -108);
    EXPECT_EQ(MattingContour_SetParam(handle, 3, 0.5f), -104);
    EXPECT_EQ(MattingContour_SetParam(handle, 0, 1.5f), -104);
    EXPECT_EQ(MattingContour_SetParam(nullptr, 0, 0.5f), -108);
    EXPECT_EQ(MattingContour_ReleaseHandle(nullptr), 0);
}

TEST_F(MattingContourTest, ClosedOutlineWithItsOffsetBand) {
    ASSERT_EQ(Get(Person(cv::Rect(100, 60, 120, 200))), 0);
    ASSERT_EQ(result.count, 1);
    const MattingContourItem& item = result.items[0];
    EXPECT_EQ(item.skeleton_index, -1);
    EXPECT_EQ(item.key_point_count, 21);
    ASSERT_GT(item.point_count, 40);
    // Pairs are (outer, inner): the outer point lies outside the person box
    // (in output pixels 200..439 x 120..519), about the thickness away.
    int outside = 0;
    for (int k = 0; k + 1 < item.point_count; k += 2) {
        const float ox = item.points[2 * k], oy = item.points[2 * k + 1];
        const float ix = item.points[2 * k + 2], iy = item.points[2 * k + 3];
        const float d = std::hypot(ox - ix, oy - iy);
        EXPECT_LE(d, 12.0f) << k;
        if (ox < 200 || ox > 439 || oy < 120 || oy > 519) ++outside;
    }
    EXPECT_GT(outside, item.point_count / 2 * 8 / 10);
    // Closed: the first pair is repeated at the end.
    EXPECT_EQ(item.points[0], item.points[2 * item.point_count - 4]);
}

TEST_F(MattingContourTest, PersonOnTheBottomEdgeGivesOpenStrips) {
    ASSERT_EQ(Get(Person(cv::Rect(100, 60, 120, 260))), 0);
    ASSERT_GE(result.count, 1);
    for (int i = 0; i < result.count; ++i) {
        const MattingContourItem& item = result.items[i];
        int bottom = 0;
        for (int k = 1; k < item.point_count; k += 2)
            if (item.points[2 * k + 1] >= 640 - 5) ++bottom;
        // At most the ends of a strip touch the edge.
        EXPECT_LE(bottom, 2) << i;
        EXPECT_NE(item.points[0] == item.points[2 * item.point_count - 4] &&
                      item.points[1] == item.points[2 * item.point_count - 3],
                  true);
    }
}

TEST_F(MattingContourTest, ThinHolesVanishWideHolesStay) {
    // Thickness 12 at scale 2: holes need an ellipse axis of 2 * 6 + 5.
    ASSERT_EQ(Get(Person(cv::Rect(60, 60, 200, 200), cv::Rect(100, 150, 120, 2)), 12), 0);
    EXPECT_EQ(h()->inner.size(), 1u);
    EXPECT_EQ(h()->binary_mask.at<unsigned char>(2 * 151, 2 * 160), 255);
    ASSERT_EQ(Get(Person(cv::Rect(60, 60, 200, 200), cv::Rect(100, 110, 120, 60)), 12), 0);
    EXPECT_EQ(h()->inner.size(), 2u);
    EXPECT_EQ(h()->binary_mask.at<unsigned char>(2 * 140, 2 * 160), 0);
}

TEST_F(MattingContourTest, ThicknessBelowTheScaleFails) {
    for (int type : {0, 2}) {
        MattingContour_SetParam(handle, type, 0.5f);
        EXPECT_EQ(Get(Person(cv::Rect(100, 60, 120, 200)), 1), -101) << type;
        EXPECT_EQ(result.count, 0);
    }
}

TEST_F(MattingContourTest, StableMatteReusesTheStrips) {
    ASSERT_EQ(MattingContour_SetParam(handle, 2, 0.9f), 0);
    ASSERT_EQ(Get(Person(cv::Rect(100, 60, 120, 200))), 0);
    ASSERT_EQ(result.count, 1);
    const std::vector<float> first(result.items[0].points, result.items[0].points + 2 * result.items[0].point_count);
    // Inner point first for this type.
    EXPECT_GE(first[0], 190.0f);
    ASSERT_EQ(Get(Person(cv::Rect(102, 60, 120, 200))), 0);
    ASSERT_EQ(result.count, 1);
    EXPECT_EQ(std::vector<float>(result.items[0].points, result.items[0].points + 2 * result.items[0].point_count),
              first);
    // Moved far: computed again.
    ASSERT_EQ(Get(Person(cv::Rect(180, 60, 120, 200))), 0);
    ASSERT_EQ(result.count, 1);
    EXPECT_NE(std::vector<float>(result.items[0].points, result.items[0].points + 2 * result.items[0].point_count),
              first);
}

TEST(MattingContourTableTest, RegisteredTableRunsTheModule) {
    RegisterMattingContourModule();
    const vision::MattingContourApi* api = vision::ModuleRegistry<vision::MattingContourApi>::get();
    ASSERT_NE(api, nullptr);
    void* h = nullptr;
    ASSERT_EQ(api->MattingContour_CreateHandle(&h), 0);
    const cv::Mat matte = Person(cv::Rect(100, 60, 120, 200));
    vision::MattingContourRequest req{matte.data, kSide, kSide, 640, 640, 10, 6, nullptr, 0};
    vision::MattingContourResult res{};
    ASSERT_EQ(api->MattingContour_GetContour(h, &req, &res), 0);
    EXPECT_EQ(res.contour_count, 1);
    EXPECT_EQ(res.contours[0].keypoint_count, 21);
    EXPECT_EQ(api->MattingContour_ReleaseHandle(h), 0);
    vision::ModuleRegistry<vision::MattingContourApi>::set(nullptr);
}

}  // namespace
}  // namespace vorpa

namespace vorpa {
namespace {

// Block outlines: blocks of the spacing's length, none laid along the bottom
// edge that the person touches.
TEST(MattingBlockContourTest, BlocksJumpAlongTheBottomEdge) {
    void* h = nullptr;
    ASSERT_EQ(MattingContour_CreateHandle(&h), 0);
    ASSERT_EQ(MattingContour_SetParam(h, 1, 0.5f), 0);
    cv::Mat matte(320, 320, CV_8U, cv::Scalar(0));
    matte(cv::Rect(100, 60, 120, 260)).setTo(255);
    MattingContourArgs args{matte.data, 320, 320, 640, 640, 12, 8, nullptr, 0};
    MattingContourResult res{};
    ASSERT_EQ(MattingContour_GetContour(h, &args, &res), 0);
    ASSERT_EQ(res.count, 1);
    const MattingContourItem& item = res.items[0];
    ASSERT_GE(item.point_count, 8);
    EXPECT_EQ(item.point_count % 4, 0);  // two ends of each block, each with its offset
    int blocks = 0;
    for (int k = 0; k + 3 < item.point_count; k += 4) {
        // Pairs are (outer, inner): inner points at 1 and 3.
        const float x0 = item.points[2 * (k + 1)], y0 = item.points[2 * (k + 1) + 1];
        const float x1 = item.points[2 * (k + 3)], y1 = item.points[2 * (k + 3) + 1];
        EXPECT_FALSE(y0 >= 639 && y1 >= 639) << "block along the bottom edge at " << k;
        EXPECT_NEAR(std::hypot(x1 - x0, y1 - y0), 12.0, 2.0) << k;
        ++blocks;
    }
    EXPECT_GT(blocks, 40);
    EXPECT_EQ(MattingContour_ReleaseHandle(h), 0);
}

}  // namespace
}  // namespace vorpa

namespace vorpa {
namespace {

// Concave corners make blocks cross the one before; the walk searches new
// starts and still finishes with blocks of the spacing's length.
TEST(MattingBlockContourTest, ConcaveCornersStillGiveEvenBlocks) {
    void* h = nullptr;
    ASSERT_EQ(MattingContour_CreateHandle(&h), 0);
    ASSERT_EQ(MattingContour_SetParam(h, 1, 0.5f), 0);
    cv::Mat matte(320, 320, CV_8U, cv::Scalar(0));
    matte(cv::Rect(130, 40, 60, 240)).setTo(255);
    matte(cv::Rect(40, 130, 240, 60)).setTo(255);
    MattingContourArgs args{matte.data, 320, 320, 640, 640, 16, 24, nullptr, 0};
    MattingContourResult res{};
    ASSERT_EQ(MattingContour_GetContour(h, &args, &res), 0);
    ASSERT_EQ(res.count, 1);
    const MattingContourItem& item = res.items[0];
    ASSERT_GE(item.point_count, 40);
    for (int k = 0; k + 3 < item.point_count; k += 4) {
        const float dx = item.points[2 * (k + 3)] - item.points[2 * (k + 1)];
        const float dy = item.points[2 * (k + 3) + 1] - item.points[2 * (k + 1) + 1];
        EXPECT_NEAR(std::hypot(dx, dy), 16.0, 2.0) << k;
    }
    EXPECT_EQ(MattingContour_ReleaseHandle(h), 0);
}

}  // namespace
}  // namespace vorpa
