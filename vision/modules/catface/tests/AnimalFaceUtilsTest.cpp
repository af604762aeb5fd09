#include <gtest/gtest.h>

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/internal/AnimalFaceUtils.h"

namespace vorpa {
namespace animalface {
namespace {

TEST(AnimalFaceUtilsTest, OverlapAndMatching) {
    const cv::Rect_<float> a(0, 0, 9, 9);
    EXPECT_FLOAT_EQ(RegionIOU(a, a), 1.0f);
    EXPECT_EQ(RegionIOU(a, cv::Rect_<float>(0, 0, 0, 0)), 0.0f);
    EXPECT_EQ(RegionIOU(a, cv::Rect_<float>(20, 20, 5, 5)), 0.0f);
    // Pixel counting: boxes sharing one column of 10 pixels.
    EXPECT_FLOAT_EQ(RegionIOU(a, cv::Rect_<float>(9, 0, 9, 9)), 10.0f / 190.0f);
    // The best overlap above 0.1 among the first `limit` detections.
    const std::vector<cv::Rect_<float>> dets{{50, 50, 9, 9}, {1, 0, 9, 9}, {0, 0, 9, 9}};
    EXPECT_EQ(FindNearestFace(a, dets, 3), 2);
    EXPECT_EQ(FindNearestFace(a, dets, 2), 1);
    EXPECT_EQ(FindNearestFace(a, dets, 1), -1);
    EXPECT_EQ(FindNearestFace(cv::Rect_<float>(8, 8, 9, 9), dets, 3), -1);  // 4 / 196 pixels
    std::vector<int> out;
    ListMaxLikehoodFaces({a, cv::Rect_<float>(50, 50, 9, 9)}, dets, 3, out);
    EXPECT_EQ(out, (std::vector<int>{2, 0}));
}

TEST(AnimalFaceUtilsTest, BoxFromTheFirstNineteenPoints) {
    std::vector<cv::Point2f> p(30, cv::Point2f(500, 500));
    for (int i = 0; i < 19; ++i) p[i] = cv::Point2f(10.0f + i, 20.0f - i);
    p[3] = cv::Point2f(-5, 40);
    cv::Rect_<float> box;
    generateBoxFromPoint(p, box);
    EXPECT_EQ(box, cv::Rect_<float>(0, 2, 28, 38));  // x from -5 clamped to 0
    generateBoxFromPoint({{3, 4}}, box);
    EXPECT_EQ(box, cv::Rect_<float>(3, 4, 0, 0));
    std::vector<std::vector<float>> lists(2);
    EXPECT_FALSE(GetPointsVec(p, 2, lists));
    ASSERT_TRUE(GetPointsVec({{1, 2}, {3, 4}}, 1, lists));
    EXPECT_EQ(lists[1], (std::vector<float>{1, 2, 3, 4}));
}

TEST(AnimalFaceUtilsTest, InputForms) {
    cv::Mat image(2, 3, CV_8UC3);
    for (int i = 0; i < 18; ++i) image.data[i] = static_cast<uchar>(i * 14);
    std::vector<int8_t> b(18);
    std::vector<int16_t> s(18);
    std::vector<float> f(18);
    brevalto::LayerOutput view{nullptr, 1, 3, 2, 3, 1, 0};
    view.data = b.data();
    ASSERT_TRUE(WriteInput(view, image, 8));
    EXPECT_EQ(b[17], static_cast<int8_t>(17 * 14 - 128));
    EXPECT_FALSE(WriteInput(view, image, 16));  // bytes are no shorts
    view.data = s.data();
    view.type = 2;
    ASSERT_TRUE(WriteInput(view, image, 16));
    EXPECT_EQ(s[17], 17 * 14 - 128);
    view.data = f.data();
    view.type = 4;
    ASSERT_TRUE(WriteInput(view, image, 32));
    EXPECT_FLOAT_EQ(f[17], 17 * 14 / 64.0f - 2.0f);
    view.width = 2;  // too small for the image
    EXPECT_FALSE(WriteInput(view, image, 32));
    EXPECT_FALSE(WriteInput(brevalto::LayerOutput{}, image, 8));
}

}  // namespace
}  // namespace animalface
}  // namespace vorpa
