#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <vector>

#include "vision/modules/matting/src/PortraitMattingIF.h"

namespace vorpa {
namespace {

// The smoothing state without a network.
class Smoother : public PortraitMattingIF {
public:
    int Process(cv::Mat, ScreenOrient, unsigned char*) override { return 0; }
};

constexpr int kW = 64, kH = 96;

std::vector<float> RectMatte(cv::Rect r, float value, float outside = 0.0f) {
    cv::Mat m(kH, kW, CV_32F, cv::Scalar(outside));
    m(r).setTo(value);
    return std::vector<float>(m.begin<float>(), m.end<float>());
}

class MattingSmoothTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(s.InitParam(kW, kH), 0);
        // No motion: every pixel comes from where it is.
        cv::Mat still(kH, kW, CV_8U, cv::Scalar(90));
        s.tracker_->Tracking(still, still);
        alpha.assign(kW * kH, 7);
    }
    int Count(unsigned char value) const { return static_cast<int>(std::count(alpha.begin(), alpha.end(), value)); }

    Smoother s;
    std::vector<unsigned char> alpha;
};

TEST_F(MattingSmoothTest, EmptyMatteGivesTheSentinelBoxAndNoAlpha) {
    std::vector<float> zero(kW * kH, 0.0f);
    const cv::Rect box = s.SmoothMatting(zero.data(), alpha.data());
    EXPECT_EQ(box, cv::Rect(100000, 10000, -100000, -10000));
    EXPECT_EQ(Count(0), kW * kH);
}

TEST_F(MattingSmoothTest, StillSceneBlendsEightyPercentOfTheCarriedMatte) {
    const cv::Rect r(10, 20, 30, 40);
    std::vector<float> first = RectMatte(r, 1.0f), second = RectMatte(r, 0.8f);
    s.SmoothMatting(first.data(), alpha.data());
    ASSERT_TRUE(s.has_previous_);
    s.SmoothMatting(second.data(), alpha.data());
    EXPECT_NEAR(s.flow_combined_[25 * kW + 20], 0.96f, 1e-5f);
    EXPECT_NEAR(s.flow_combined_[5 * kW + 5], 0.0f, 1e-6f);
}

TEST_F(MattingSmoothTest, ASceneChangeAsLargeAsTheMatteIsNotCarried) {
    std::vector<float> first = RectMatte(cv::Rect(0, 0, 30, 40), 1.0f);
    std::vector<float> second = RectMatte(cv::Rect(32, 50, 30, 40), 1.0f);
    s.SmoothMatting(first.data(), alpha.data());
    s.SmoothMatting(second.data(), alpha.data());
    for (size_t p = 0; p < second.size(); ++p) ASSERT_EQ(s.flow_combined_[p], second[p]) << p;
}

TEST_F(MattingSmoothTest, NonKeyFrameCarriesThePreviousMatte) {
    std::vector<float> first = RectMatte(cv::Rect(10, 20, 30, 40), 1.0f);
    s.SmoothMatting(first.data(), alpha.data());
    s.network_ran_ = false;
    std::vector<float> ignored(kW * kH, 0.0f);
    const cv::Rect box = s.SmoothMatting(ignored.data(), alpha.data());
    EXPECT_EQ(box, cv::Rect(10, 20, 29, 39));
}

// Regions: an isolated blob below 500 pixels goes, one of 600 stays; a hole
// of 100 to 499 pixels stays a hole, one below 100 is filled.
TEST_F(MattingSmoothTest, RegionFilterKeepsLargeBlobsAndMediumHoles) {
    s.edge_mode_ = 0;
    s.video_mode_ = 0;
    cv::Mat m(kH, kW, CV_32F, cv::Scalar(0.0f));
    m(cv::Rect(2, 2, 20, 20)).setTo(1.0f);   // 400 px: gone
    m(cv::Rect(30, 2, 30, 20)).setTo(1.0f);  // 600 px: kept
    m(cv::Rect(2, 40, 60, 50)).setTo(1.0f);  // large, with holes
    m(cv::Rect(10, 50, 15, 15)).setTo(0.0f); // 225 px hole: kept
    m(cv::Rect(40, 50, 6, 6)).setTo(0.0f);   // 36 px hole: filled
    std::vector<float> matte(m.begin<float>(), m.end<float>());
    const cv::Rect box = s.SmoothMatting(matte.data(), alpha.data());
    auto at = [&](int x, int y) { return alpha[y * kW + x]; };
    EXPECT_EQ(at(10, 10), 0);
    EXPECT_EQ(at(40, 10), 255);
    EXPECT_EQ(at(15, 55), 0);
    EXPECT_EQ(at(42, 52), 255);
    EXPECT_EQ(at(5, 45), 255);
    EXPECT_EQ(box, cv::Rect(2, 2, 59, 87));
}

TEST_F(MattingSmoothTest, ThresholdHysteresisKeepsPixelsThatWereOn) {
    s.edge_mode_ = 1;
    s.video_mode_ = 1;
    const cv::Rect r(10, 20, 30, 40);
    std::vector<float> sure = RectMatte(r, 0.9f), weak = RectMatte(r, 0.5f);
    s.flow_mode_ = false;
    s.SmoothMatting(sure.data(), alpha.data());
    EXPECT_EQ(s.alpha_prev_[30 * kW + 20], 255);
    // Without the hysteresis 0.5 is below the threshold of 0.7; the simple
    // blend moves unsure pixels half way to the previous matte (0.7 here).
    s.SmoothMatting(weak.data(), alpha.data());
    EXPECT_EQ(s.alpha_prev_[30 * kW + 20], 255);
}

TEST_F(MattingSmoothTest, EdgeModeZeroDoesNotRememberTheAlpha) {
    s.edge_mode_ = 0;
    std::vector<float> sure = RectMatte(cv::Rect(10, 20, 30, 40), 0.9f);
    s.SmoothMatting(sure.data(), alpha.data());
    EXPECT_EQ(std::count(s.alpha_prev_.begin(), s.alpha_prev_.end(), 0), kW * kH);
    EXPECT_EQ(alpha[30 * kW + 20], 255);
}

// Every edge mode keeps the inside solid and softens the outline only.
TEST_F(MattingSmoothTest, EdgeModesSoftenOnlyTheOutline) {
    for (int mode : {1, 2, 3}) {
        Smoother t;
        ASSERT_EQ(t.InitParam(kW, kH), 0);
        cv::Mat still(kH, kW, CV_8U, cv::Scalar(0));
        t.tracker_->Tracking(still, still);
        t.edge_mode_ = mode;
        t.video_mode_ = 0;
        std::vector<float> sure = RectMatte(cv::Rect(10, 20, 30, 40), 1.0f);
        std::vector<unsigned char> a(kW * kH);
        t.SmoothMatting(sure.data(), a.data());
        EXPECT_EQ(a[40 * kW + 25], 255) << mode;
        EXPECT_EQ(a[2 * kW + 2], 0) << mode;
        const unsigned char edge = a[40 * kW + 10];
        EXPECT_GT(edge, 0) << mode;
        EXPECT_LT(edge, 255) << mode;
        EXPECT_EQ(t.alpha_prev_[40 * kW + 10], 255) << mode;
    }
}

}  // namespace
}  // namespace vorpa
