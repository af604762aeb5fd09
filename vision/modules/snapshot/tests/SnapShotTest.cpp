#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "vision/modules/snapshot/src/SnapShotC.h"
#include "vision/modules/snapshot/src/SnapShotHandler.h"

namespace vorpa {
namespace {

constexpr int kW = 128, kH = 224;

// A blocky random texture seen through a window at horizontal offset
// `shift`: frames with different shifts move as a whole.
cv::Mat FrameAt(int shift) {
    static const cv::Mat texture = [] {
        cv::Mat small(kH / 4, (kW + 64) / 4, CV_8UC4);
        std::mt19937 rng(9);
        for (int y = 0; y < small.rows; ++y)
            for (int x = 0; x < small.cols; ++x) {
                const uchar v = static_cast<uchar>(rng() & 255);
                small.at<cv::Vec4b>(y, x) = cv::Vec4b(v, v, v, 255);
            }
        cv::Mat big;
        cv::resize(small, big, cv::Size(kW + 64, kH), 0, 0, cv::INTER_NEAREST);
        cv::GaussianBlur(big, big, cv::Size(5, 5), 1.5);
        return big;
    }();
    return texture(cv::Rect(shift, 0, kW, kH)).clone();
}

cv::Mat Person(int width) {
    cv::Mat a(kH, kW, CV_8U, cv::Scalar(0));
    if (width > 0) a(cv::Rect(30, 20, width, 180)).setTo(255);
    return a;
}

class SnapShotTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SnapShot_CreateHandle(&handle), 0); }
    void TearDown() override { EXPECT_EQ(SnapShot_ReleaseHandle(handle), 0); }

    bool Judge(const cv::Mat& frame, const cv::Mat& alpha, int* rc = nullptr) {
        SnapShotArgs args{};
        args.base = {frame.data, kPixelFormat_BGRA8888, kW, kH, static_cast<int32_t>(frame.step), kClockwiseRotate_0};
        args.alpha = alpha.data;
        args.alpha_height = alpha.rows;
        args.alpha_width = alpha.cols;
        args.work_height = kH;
        args.work_width = kW;
        SnapShotRet ret{true};
        const int code = SnapShot_DO(handle, &args, &ret);
        if (rc) *rc = code;
        EXPECT_EQ(code, 0);
        return ret.take_this;
    }
    // Frames by shift; returns the indices answered true.
    std::vector<int> Play(const std::vector<int>& shifts, const std::vector<int>& widths) {
        std::vector<int> taken;
        for (size_t i = 0; i < shifts.size(); ++i)
            if (Judge(FrameAt(shifts[i]), Person(widths.empty() ? 60 : widths[i]))) taken.push_back(static_cast<int>(i));
        return taken;
    }

    void* handle = nullptr;
};

// Frame 0 only stores; 1 to 3 move; frame 4 still but the running average
// still counts the last motion; frame 5 is the first still frame.
const std::vector<int> kMoveThenStill = {0, 6, 12, 18, 18, 18, 18, 18, 18, 18};

TEST_F(SnapShotTest, DelayZeroTakesOnTheFirstStillFrameAfterMotion) {
    EXPECT_EQ(Play(kMoveThenStill, {}), std::vector<int>({5}));
    auto* h = static_cast<matting::snapshot::ModuleHandler*>(handle);
    EXPECT_EQ(h->person_width, 60);
}

TEST_F(SnapShotTest, DelayedTakeHappensLaterOrIsCancelledByMotion) {
    SnapShot_SetParamF(handle, 0, 3, 1);
    EXPECT_EQ(Play(kMoveThenStill, {}), std::vector<int>({8}));
    SnapShot_SetParamF(handle, 0, 3, 1);
    // Motion again two frames after the decision: no take.
    EXPECT_EQ(Play({24, 30, 36, 36, 36, 36, 42, 48, 48, 48}, {}), std::vector<int>({}));
}

TEST_F(SnapShotTest, TooLittleForegroundDisarms) {
    // The still frames come without a person: the judge disarms.
    EXPECT_EQ(Play(kMoveThenStill, {60, 60, 60, 60, 60, 0, 0, 60, 60, 60}), std::vector<int>({}));
    auto* h = static_cast<matting::snapshot::ModuleHandler*>(handle);
    EXPECT_EQ(h->person_width, 60);
}

TEST_F(SnapShotTest, FirstFrameAnswersFalse) {
    EXPECT_FALSE(Judge(FrameAt(0), Person(60)));
    EXPECT_TRUE(static_cast<matting::snapshot::ModuleHandler*>(handle)->has_previous);
}

TEST_F(SnapShotTest, ArgumentsAndLogLine) {
    const cv::Mat frame = FrameAt(0);
    SnapShotArgs args{};
    args.base = {frame.data, kPixelFormat_BGRA8888, kW, kH, static_cast<int32_t>(frame.step), kClockwiseRotate_0};
    args.alpha_height = kH;
    args.alpha_width = kW;
    args.work_height = kH;
    args.work_width = kW;
    SnapShotRet ret{};
    EXPECT_EQ(SnapShot_DO(handle, &args, &ret), -104);  // no alpha
    const cv::Mat alpha = Person(60);
    args.alpha = alpha.data;
    args.work_width = 0;
    EXPECT_EQ(SnapShot_DO(handle, &args, &ret), -104);
    args.work_width = kW;
    args.alpha_height = 0;
    EXPECT_EQ(SnapShot_DO(handle, &args, &ret), -104);
    args.alpha_height = kH;
    args.base.image_stride = kW;  // shorter than a row of 4-byte pixels
    EXPECT_EQ(SnapShot_DO(handle, &args, &ret), -104);
    EXPECT_EQ(SnapShot_DO(nullptr, &args, &ret), -108);
    EXPECT_EQ(SnapShot_ReleaseHandle(nullptr), -108);
    EXPECT_EQ(SnapShot_SetParamF(nullptr, 1, 2, 3), -108);

    SnapShot_SetParamF(handle, 4, 7, 2);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SnapShot_DbgPretty(handle), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VORPA_E_LOG [Param] frame_delay = 7\n[Param] frame_interval = 4\n[Param] long_time_scale = 2\n");
}

}  // namespace
}  // namespace vorpa
