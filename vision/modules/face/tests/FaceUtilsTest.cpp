#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/face/src/FaceImage.h"
#include "vision/modules/face/src/FaceUtils.h"
#include "vision/modules/face/src/HeadPoseEstimate.h"
#include "vision/modules/face/src/IndianHeadRollDetectHandler.h"
#include "vision/modules/face/src/MemAllocator.h"

namespace vorpa {
namespace face2 {
namespace {

using Box = cv::Rect_<float>;

// A rows x cols image whose every pixel names its place, for following
// where a turn puts it.
cv::Mat Numbered(int rows, int cols) {
    cv::Mat m(rows, cols, CV_16U);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) m.at<uint16_t>(y, x) = static_cast<uint16_t>(y * cols + x);
    return m;
}

TEST(FaceImageTest, RotateFrontAndLandmarksBackAreInverse) {
    const cv::Mat frame = Numbered(5, 7);
    ImgRotate rot;
    for (int o = 0; o < 4; ++o) {
        SCOPED_TRACE(o);
        cv::Mat up;
        ASSERT_EQ(rot.RotateFront(frame, o, up), 0);
        const int a = up.cols, b = up.rows;
        // Every upright pixel maps back to where it came from.
        cv::Mat pts(2, up.rows * up.cols, CV_32F);
        for (int y = 0, i = 0; y < up.rows; ++y)
            for (int x = 0; x < up.cols; ++x, ++i) {
                // A quarter pixel is truncated away in orientations 1 and 3;
                // a half turn keeps fractions, so it gets whole pixels.
                const float frac = (o == 2) ? 0.0f : 0.25f;
                pts.at<float>(0, i) = x + frac;
                pts.at<float>(1, i) = y + frac;
            }
        Utils::RotateLandmarks(pts, pts.cols, a, b, o);
        for (int y = 0, i = 0; y < up.rows; ++y)
            for (int x = 0; x < up.cols; ++x, ++i) {
                const float fx = pts.at<float>(0, i), fy = pts.at<float>(1, i);
                const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
                ASSERT_TRUE(ix >= 0 && ix < frame.cols && iy >= 0 && iy < frame.rows);
                EXPECT_EQ(frame.at<uint16_t>(iy, ix), up.at<uint16_t>(y, x));
                if (o == 1 || o == 3) {
                    EXPECT_EQ(fx, std::trunc(fx));
                }
            }
    }
    // Orientation 3 is the mirror of a quarter turn: the frame's top-left
    // pixel ends bottom-right, not bottom-left.
    cv::Mat up;
    rot.RotateFront(frame, 3, up);
    EXPECT_EQ(up.at<uint16_t>(up.rows - 1, up.cols - 1), 0);
    cv::Mat kept = cv::Mat::ones(2, 2, CV_8U);
    rot.RotateFront(frame, 7, kept);
    EXPECT_EQ(kept.rows, 2);
}

TEST(FaceImageTest, RotateRectMapsCornersBack) {
    // A 100 x 50 (rows x cols) upright image turned by half.
    Box r = Utils::RotateRect(Box(0, 0, 10, 10), 100, 50, 2);
    EXPECT_EQ(r, Box(39, 89, 10, 10));
    r = Utils::RotateRect(Box(5, 7, 10, 20), 100, 50, 1);
    EXPECT_EQ(r, Box(7, 50 - 1 - 15, 20, 10));
    r = Utils::RotateRect(Box(5, 7, 10, 20), 100, 50, 3);
    EXPECT_EQ(r, Box(100 - 1 - 27, 50 - 1 - 15, 20, 10));
    EXPECT_EQ(Utils::RotateRect(Box(5, 7, 10, 20), 100, 50, 0), Box(5, 7, 10, 20));
    EXPECT_TRUE(Utils::IsVerticalOrhorizontal(2));
    EXPECT_FALSE(Utils::IsVerticalOrhorizontal(3));
}

TEST(FaceImageTest, GetImageAndConvertToBGR) {
    std::vector<unsigned char> px(4 * 3 * 2 + 8, 0);
    // Two rows of 3 RGBA pixels with a 16-byte stride.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            unsigned char* p = px.data() + y * 16 + x * 4;
            p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 255;
        }
    cv::Mat img;
    ASSERT_TRUE(ImgProc::GetImage(px.data(), 3, 2, 16, kPixelFormat_RGBA8888, img));
    EXPECT_EQ(img.data, px.data());
    EXPECT_EQ(img.step[0], 16u);
    cv::Mat bgr;
    ASSERT_EQ(ImgProc::ConvertToBGR(img, 0, bgr), 0);
    EXPECT_EQ(bgr.at<cv::Vec3b>(1, 2), cv::Vec3b(30, 20, 10));
    ASSERT_EQ(ImgProc::ConvertToBGR(img, 1, bgr), 0);
    EXPECT_EQ(bgr.at<cv::Vec3b>(1, 2), cv::Vec3b(10, 20, 30));
    EXPECT_EQ(ImgProc::ConvertToBGR(img, 2, bgr), -1);

    cv::Mat untouched;
    EXPECT_FALSE(ImgProc::GetImage(px.data(), 3, 2, 16, kPixelFormat_NV12, untouched));
    EXPECT_TRUE(untouched.empty());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ImgProc::GetImage(px.data(), 5, 2, 16, kPixelFormat_RGBA8888, untouched));  // stride too short
    ::testing::internal::GetCapturedStderr();

    cv::Mat three(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
    ASSERT_EQ(ImgProc::ConvertToBGR(three, 2, bgr), 0);
    EXPECT_EQ(bgr.data, three.data);
    ASSERT_EQ(ImgProc::ConvertToBGR(three, 3, bgr), 0);
    EXPECT_EQ(bgr.at<cv::Vec3b>(0, 0), cv::Vec3b(3, 2, 1));
    cv::Mat gray(2, 2, CV_8UC1, cv::Scalar(9));
    ASSERT_EQ(ImgProc::ConvertToBGR(gray, 5, bgr), 0);
    EXPECT_EQ(bgr.at<cv::Vec3b>(1, 1), cv::Vec3b(9, 9, 9));
    EXPECT_EQ(ImgProc::ConvertToBGR(gray, 0, bgr), -1);
    cv::Mat two(2, 2, CV_8UC2), out;
    EXPECT_EQ(ImgProc::ConvertToBGR(two, 0, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(FaceBoxTest, IoUWithTheOnePixelConvention) {
    struct Case {
        Box a, b;
        float want;
    } cases[] = {
        {Box(0, 0, 0, 0), Box(0, 0, 10, 10), 0.0f},
        {Box(3, 4, 10, 10), Box(3, 4, 10, 10), 1.0f},
        {Box(0, 0, 9, 9), Box(5, 0, 9, 9), 50.0f / 150.0f},
        {Box(0, 0, 9, 9), Box(20, 20, 9, 9), 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Utils::IoU(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(FaceBoxTest, ContainmentAndNearestFace) {
    EXPECT_EQ(Utils::IsBBoxContain(Box(0, 0, 100, 100), Box(10, 10, 40, 80)), -1);
    EXPECT_EQ(Utils::IsBBoxContain(Box(10, 10, 40, 80), Box(0, 0, 100, 100)), 1);
    EXPECT_EQ(Utils::IsBBoxContain(Box(0, 0, 100, 100), Box(10, 10, 60, 60)), 0);  // inside but not under half
    EXPECT_EQ(Utils::IsBBoxContain(Box(0, 0, 100, 100), Box(0, 10, 20, 20)), 0);   // touching an edge

    const std::vector<Box> detected = {Box(0, 0, 9, 9), Box(100, 100, 9, 9), Box(101, 100, 9, 9), Box(0, 0, 9, 9)};
    EXPECT_EQ(Utils::FindNearestFace(Box(100, 100, 9, 9), detected, 4), 1);
    EXPECT_EQ(Utils::FindNearestFace(Box(100, 100, 9, 9), detected, 1), -1);
    EXPECT_EQ(Utils::FindNearestFace(Box(0, 0, 9, 9), detected, 4), 0);  // a tie keeps the earlier one
    // IoU of exactly 0.3 does not count.
    EXPECT_FLOAT_EQ(Utils::IoU(Box(0, 0, 2, 2), Box(0, 0, 2, 9)), 0.3f);
    EXPECT_EQ(Utils::FindNearestFace(Box(0, 0, 2, 2), {Box(0, 0, 2, 9)}, 1), -1);
    EXPECT_EQ(Utils::FindNearestFace(Box(0, 0, 2, 2), {Box(0, 0, 2, 8)}, 1), 0);
    std::vector<int> idx;
    Utils::GetMaxLikehoodFaces({Box(100, 100, 9, 9), Box(500, 5, 3, 3)}, detected, 4, idx);
    EXPECT_EQ(idx, (std::vector<int>{1, -1}));
}

TEST(FaceBoxTest, BoxesFromPointsAndCentres) {
    std::vector<cv::Point2f> pts(106, cv::Point2f(50, 60));
    pts[3] = cv::Point2f(-5, 70.7f);
    pts[9] = cv::Point2f(90.5f, 10);
    pts.push_back(cv::Point2f(1000, 1000));  // beyond 106: ignored
    EXPECT_EQ(Utils::GenerateBoxFromPoint(pts), Box(0, 10, 90, 60));
    // Near the right border the box ends one pixel inside.
    EXPECT_EQ(Utils::GetBoxFromCenter(cv::Point2f(95, 50), 20, 100, 200), cv::Rect(79, 40, 20, 20));
    EXPECT_EQ(Utils::GetBoxFromCenter(cv::Point2f(3, 2), 20, 100, 200), cv::Rect(0, 0, 20, 20));
    float anchors[4];
    cv::Mat m(2, 106, CV_32F);
    for (int i = 0; i < 106; ++i) m.at<float>(0, i) = i, m.at<float>(1, i) = 2 * i;
    Utils::GetTransformLandmarks(m, anchors);
    EXPECT_FLOAT_EQ(anchors[0], 56.5f);
    EXPECT_FLOAT_EQ(anchors[1], 113.0f);
    EXPECT_FLOAT_EQ(anchors[2], 87.0f);
    EXPECT_FLOAT_EQ(anchors[3], 174.0f);
}

TEST(FaceBoxTest, CropObjectRegionPadsOutsideTheImage) {
    cv::Mat image(40, 60, CV_8UC3);
    cv::randu(image, 1, 255);
    MemAllocator mem;
    struct Case {
        Box box;
        float scale;
    } cases[] = {{Box(0, 0, 20, 20), 1.4f}, {Box(45, 30, 14, 10), 1.0f}, {Box(10, 5, 8, 16), 2.0f},
                 {Box(500, 500, 10, 10), 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        Box box = c.box;
        cv::Mat crop;
        ASSERT_TRUE(Utils::CropObjectRegion(image, box, crop, mem, c.scale));
        const int s = static_cast<int>(std::lround(std::max(c.box.width, c.box.height) * c.scale));
        ASSERT_EQ(crop.rows, s);
        ASSERT_EQ(crop.cols, s);
        EXPECT_EQ(box.width, s);
        EXPECT_EQ(crop.data, mem.data());
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const int iy = y + static_cast<int>(box.y), ix = x + static_cast<int>(box.x);
                const bool inside = iy >= 0 && iy < image.rows && ix >= 0 && ix < image.cols;
                const cv::Vec3b want = inside ? image.at<cv::Vec3b>(iy, ix) : cv::Vec3b(0, 0, 0);
                ASSERT_EQ(crop.at<cv::Vec3b>(y, x), want) << y << "," << x;
            }
    }
    // A square box touching the top-left corner: centred on the box, ×1.4.
    Box box(0, 0, 20, 20);
    cv::Mat crop;
    Utils::CropObjectRegion(image, box, crop, mem, 1.4f);
    EXPECT_EQ(box, Box(-4, -4, 28, 28));
}

TEST(FaceBoxTest, PartFaceByYaw) {
    const cv::Mat image(100, 100, CV_8UC1);
    std::vector<cv::Point2f> pts(106, cv::Point2f(50, 50));
    for (float yaw : {-90.0f, 0.0f, 45.0f}) EXPECT_FALSE(Utils::IsPartFace(pts, yaw, image));
    for (int i = 0; i < 10; ++i) pts[i].x = 100;  // 10 out horizontally
    EXPECT_FALSE(Utils::IsPartFace(pts, 30, image));
    EXPECT_TRUE(Utils::IsPartFace(pts, 31, image));
    for (int i = 10; i < 30; ++i) pts[i].x = -1;  // 30 out
    EXPECT_TRUE(Utils::IsPartFace(pts, 0, image));
    std::fill(pts.begin(), pts.end(), cv::Point2f(50, 50));
    for (int i = 0; i < 49; ++i) pts[i].y = 100;
    EXPECT_FALSE(Utils::IsPartFace(pts, -30, image));
    pts[49].y = -0.5f;
    EXPECT_TRUE(Utils::IsPartFace(pts, -30, image));
}

TEST(FaceBoxTest, MemAllocatorGrowsOnlyWhenAskedForMore) {
    MemAllocator mem;
    ASSERT_TRUE(mem.Resize(100));
    unsigned char* first = mem.data();
    ASSERT_TRUE(mem.Resize(50));
    ASSERT_TRUE(mem.Resize(100));
    EXPECT_EQ(mem.data(), first);
    EXPECT_EQ(mem.size(), 100);
    ASSERT_TRUE(mem.Resize(200));
    EXPECT_EQ(mem.size(), 200);
    mem.Release();
    EXPECT_EQ(mem.size(), 0);
    EXPECT_EQ(mem.data(), nullptr);

    const unsigned char src[] = {1, 2, 3, 4, 5, 6, 7, 8};
    int offset = 2;
    uint16_t two[2];
    freadbuf(two, 2, 2, src, offset);
    EXPECT_EQ(offset, 6);
    EXPECT_EQ(std::memcmp(two, src + 2, 4), 0);
}

TEST(FaceBoxTest, PointListsPerSlot) {
    std::vector<std::vector<float>> lists(2);
    EXPECT_FALSE(Utils::GetPointsVec({cv::Point2f(1, 2)}, 2, lists));
    ASSERT_TRUE(Utils::GetPointsVec({cv::Point2f(1, 2), cv::Point2f(3, 4)}, 1, lists));
    EXPECT_EQ(lists[1], (std::vector<float>{1, 2, 3, 4}));
    std::vector<std::vector<int>> bits(1);
    EXPECT_FALSE(Utils::GetPointsVisibilityVec({1}, -1, bits));
    ASSERT_TRUE(Utils::GetPointsVisibilityVec({1, 0, 1}, 0, bits));
    EXPECT_EQ(bits[0], (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(Utils::HasFace(0x4));
    EXPECT_FALSE(Utils::HasFace(0));
}

}  // namespace
}  // namespace face2

namespace face {
namespace {

TEST(FaceHeadPoseTest, AngleEqualsAtan2OverAGrid) {
    for (int dx = -6; dx <= 6; ++dx)
        for (int dy = -6; dy <= 6; ++dy) {
            const float got = HeadPoseEstimate::angle_foradjust(1.5f, -2.0f, 1.5f + dx * 0.7f, -2.0f + dy * 0.9f);
            EXPECT_NEAR(got, std::atan2(dx * 0.7f, dy * 0.9f), 1e-5f) << dx << "," << dy;
        }
}

TEST(FaceHeadPoseTest, SelfRollFromEyesAndMouth) {
    std::vector<cv::Point2f> pts(106);
    for (int i = 0; i < 106; ++i) pts[i] = cv::Point2f(static_cast<float>(i), 0);
    std::vector<cv::Point2f> out;
    ASSERT_EQ(HeadPoseEstimate::getFaceResult(pts, out), 1);
    ASSERT_EQ(out.size(), 68u);
    EXPECT_EQ(out[16].x, 32);
    EXPECT_EQ(out[17].x, 33);
    EXPECT_EQ(out[47].x, 63);
    EXPECT_EQ(out[48].x, 84);
    EXPECT_EQ(out[67].x, 103);
    std::vector<cv::Point2f> short_list(105);
    EXPECT_EQ(HeadPoseEstimate::getFaceResult(short_list, out), 0);
    EXPECT_EQ(out.size(), 68u);

    // Eyes (55, 58) and mouth corners (84, 90): mouth straight below is 0,
    // a face leaning so the mouth moves right by its height is 45 degrees.
    for (float lean : {0.0f, 1.0f, -1.0f}) {
        pts[55] = cv::Point2f(40, 40), pts[58] = cv::Point2f(60, 40);
        pts[84] = cv::Point2f(40 + 30 * lean, 70), pts[90] = cv::Point2f(60 + 30 * lean, 70);
        std::vector<cv::Point2f> scratch;
        EXPECT_NEAR(HeadPoseEstimate::getSelfRoll(pts, scratch), 45.0f * lean, 1e-4f);
    }
}

TEST(FaceHeadPoseTest, HeadRollGestureNeedsAFullRisingWindow) {
    struct Case {
        const char* name;
        std::vector<float> values;
        int first_moving;  // index of the first call reporting movement, or -1
    };
    std::vector<float> rise_fall(20, 0.0f);
    for (int i = 0; i < 20; ++i) rise_fall[i] = i < 10 ? i * 1.0f : (19 - i) * 1.0f;
    std::vector<float> flat_start = rise_fall;
    flat_start[1] = flat_start[0];  // the first three do not rise
    std::vector<float> small = rise_fall;
    for (float& v : small) v *= 0.5f;  // 4.5 degrees up and down
    const Case cases[] = {
        {"rise and fall", rise_fall, 19},
        {"first three flat", flat_start, -1},
        {"too small", small, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndianHeadRollDetectHandler h;
        int first = -1;
        for (size_t i = 0; i < c.values.size(); ++i) {
            bool moving = true;
            h.MoveDetect(c.values[i], moving, 0);
            if (i < 19) {
                EXPECT_FALSE(moving);
            }
            if (moving && first < 0) first = static_cast<int>(i);
        }
        EXPECT_EQ(first, c.first_moving);
    }
}

}  // namespace
}  // namespace face
}  // namespace vorpa
