#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/modules/face/src/MaskSmoothers.h"

namespace vorpa {
namespace {

cv::Mat Textured(int n) {
    cv::Mat grey(n, n, CV_8UC1);
    cv::RNG(7).fill(grey, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 1.5);
    cv::Mat bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

cv::Mat Points(float shift = 0.0f, int first = 0, int count = 240) {
    cv::Mat p(2, 240, CV_32F);
    for (int i = 0; i < 240; ++i) {
        p.at<float>(0, i) = 50.0f + i * 0.5f + ((i >= first && i < first + count) ? shift : 0.0f);
        p.at<float>(1, i) = 80.0f + (i % 17);
    }
    return p;
}

cv::Mat Filled(int n, int v) { return cv::Mat(n, n, CV_8UC1, cv::Scalar(v)); }

// Pixels inside `window` equal trunc(0.2 cur + 0.8 prev) within 1; outside
// they are the current values.
void ExpectBlend(const cv::Mat& got, const cv::Rect& window, int cur, int prev) {
    const int want = static_cast<int>(0.2f * cur + 0.8f * prev);
    for (int r = 0; r < got.rows; ++r)
        for (int c = 0; c < got.cols; ++c) {
            const bool in = window.contains(cv::Point(c, r));
            const int v = got.at<unsigned char>(r, c);
            if (in)
                ASSERT_NEAR(v, want, 1) << r << "," << c;
            else
                ASSERT_EQ(v, cur) << r << "," << c;
        }
}

TEST(FaceMaskSmoothersTest, FlowWeight) {
    EXPECT_FLOAT_EQ(MaskFlowWeight(0, 0), 0.2f);
    EXPECT_FLOAT_EQ(MaskFlowWeight(1, 0), 0.5f);  // 0.6 capped
    EXPECT_FLOAT_EQ(MaskFlowWeight(0.5f, 0.5f), 1.0f - 0.8f / 1.25f);
    EXPECT_FLOAT_EQ(MaskFlowWeight(30, -30), 0.5f);
}

TEST(FaceMaskSmoothersTest, MouthStillFaceBlendsInsideItsWindow) {
    struct Case {
        int n;
        cv::Rect window;
    } cases[] = {{256, cv::Rect(64, 96, 128, 128)}, {224, cv::Rect(64, 96, 96, 96)}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.n);
        MouthMaskSmoother s;
        cv::Mat image = Textured(k.n), points = Points();
        cv::Mat mouth = Filled(k.n, 200), teeth = Filled(k.n, 50);
        s.Smooth_by_flow(mouth, teeth, points, image);
        EXPECT_TRUE(s.started());
        EXPECT_EQ(cv::countNonZero(mouth != 200), 0);  // first frame untouched
        cv::Mat mouth2 = Filled(k.n, 100), teeth2 = Filled(k.n, 250);
        s.Smooth_by_flow(mouth2, teeth2, points, image);
        ExpectBlend(mouth2, k.window, 100, 200);
        ExpectBlend(teeth2, k.window, 250, 50);
    }
}

TEST(FaceMaskSmoothersTest, MouthLargeLipMotionKeepsTheNetworkMasks) {
    MouthMaskSmoother s;
    cv::Mat image = Textured(256), points = Points();
    cv::Mat mouth = Filled(256, 200), teeth = Filled(256, 50);
    s.Smooth_by_flow(mouth, teeth, points, image);
    // Lips moved by 2 px: mean squared motion 4 > 3.  Other points may move
    // anywhere without effect.
    cv::Mat moved = Points(2.0f, 106, 64);
    cv::Mat mouth2 = Filled(256, 100), teeth2 = Filled(256, 250);
    s.Smooth_by_flow(mouth2, teeth2, moved, image);
    EXPECT_EQ(cv::countNonZero(mouth2 != 100), 0);
    EXPECT_EQ(cv::countNonZero(teeth2 != 250), 0);
    // The next frame compares with that one: still again, so blended with it.
    cv::Mat mouth3 = Filled(256, 0), teeth3 = Filled(256, 0);
    s.Smooth_by_flow(mouth3, teeth3, moved, image);
    ExpectBlend(mouth3, cv::Rect(64, 96, 128, 128), 0, 100);
    // Contour points moving far do not matter to the mouth.
    cv::Mat contour = Points(40.0f, 0, 106);
    contour.colRange(106, 240).setTo(0);
    moved.colRange(106, 240).copyTo(contour.colRange(106, 240));
    cv::Mat mouth4 = Filled(256, 0), teeth4 = Filled(256, 0);
    s.Smooth_by_flow(mouth4, teeth4, contour, image);
    ExpectBlend(mouth4, cv::Rect(64, 96, 128, 128), 0, 80);  // the stored, smoothed frame
}

TEST(FaceMaskSmoothersTest, MouthWindowSizeChangeKeepsTheState) {
    MouthMaskSmoother s;
    cv::Mat image = Textured(256), points = Points();
    cv::Mat mouth = Filled(256, 200), teeth = Filled(256, 50);
    s.Smooth_by_flow(mouth, teeth, points, image);
    cv::Mat small = Textured(224), m224 = Filled(224, 10), t224 = Filled(224, 10);
    s.Smooth_by_flow(m224, t224, points, small);
    EXPECT_EQ(cv::countNonZero(m224 != 10), 0);
    // The 256 state is still there.
    cv::Mat mouth2 = Filled(256, 100), teeth2 = Filled(256, 250);
    s.Smooth_by_flow(mouth2, teeth2, points, image);
    ExpectBlend(mouth2, cv::Rect(64, 96, 128, 128), 100, 200);
}

TEST(FaceMaskSmoothersTest, FaceMaskStillSkippedAndFastMode) {
    FaceMaskSmoother s;
    cv::Mat small = Textured(224), points = Points(), f224 = Filled(224, 10);
    s.Smooth(f224, points, small, 0);
    EXPECT_FALSE(s.started());  // 224: nothing done, nothing stored
    cv::Mat image = Textured(256), face = Filled(256, 200);
    s.Smooth(face, points, image, 0);
    EXPECT_TRUE(s.started());
    EXPECT_EQ(cv::countNonZero(face != 200), 0);
    cv::Mat skipped = Filled(256, 7);
    s.Smooth(skipped, points, image, 1);
    EXPECT_EQ(cv::countNonZero(skipped != 7), 0);
    cv::Mat face2 = Filled(256, 100);
    s.Smooth(face2, points, image, 0);  // compares with the 200 frame
    ExpectBlend(face2, cv::Rect(0, 0, 256, 256), 100, 200);
    // Contour motion above 3 px^2: no smoothing.
    cv::Mat moved = Points(2.0f, 0, 106), face3 = Filled(256, 0);
    s.Smooth(face3, moved, image, 0);
    EXPECT_EQ(cv::countNonZero(face3), 0);
}

}  // namespace
}  // namespace vorpa
