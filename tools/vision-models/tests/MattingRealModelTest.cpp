// Portrait matting on a real trained network: the selfie segmenter grafted
// as the matting network (packed by the vision-models script), run through
// the module's C interface on the demo photo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "inference/core/CpuFeatures.h"
#include "inference/core/Thrustor.h"
#include "tools/nnconvert/testing/ModelInputs.h"
#include "tools/vision-models/tests/VisionModelsFixture.h"
#include "vision/modules/matting/src/PortraitMatting.h"
#include "vision/modules/matting/src/PortraitMattingC.h"

namespace visionmodels {
namespace {

using nnconvert::testing::kAstronautOnPerson;
using nnconvert::testing::kAstronautOnWall;

constexpr int kSide = 256;  // the segmenter's size, so the network size too

// Intersection over union of two binary masks (non-zero is inside).
double IoU(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat both, either;
    cv::bitwise_and(a, b, both);
    cv::bitwise_or(a, b, either);
    const int u = cv::countNonZero(either);
    return u == 0 ? 1.0 : static_cast<double>(cv::countNonZero(both)) / u;
}

// The segmenter converted without a graft, on the photo resized as the
// module resizes it: the raw person probability at 256 x 256.
cv::Mat RawMask(const cv::Mat& bgr) {
    const std::string text = ReadPackageFile("selfie.txt");
    const std::string weights = ReadPackageFile("selfie.bin");
    brevalto::Thrustor t;
    EXPECT_EQ(t.CreateNet(text.c_str(), reinterpret_cast<const signed char*>(weights.data()),
                          static_cast<int64_t>(weights.size()), {"person_mask"}),
              0);
    cv::Mat resized;
    cv::resize(bgr, resized, cv::Size(kSide, kSide), 0, 0, cv::INTER_LINEAR);
    std::vector<float> input(resized.total() * 3);
    for (size_t i = 0; i < input.size(); ++i) input[i] = resized.data[i] * (1.0f / 256.0f);
    EXPECT_EQ(t.SetInput("input_1", input.data(), static_cast<int>(input.size() * sizeof(float))), 0);
    EXPECT_EQ(t.Inference(), 0);
    const brevalto::LayerOutput v = t.Extract("person_mask");
    if (!v.data || v.height != kSide || v.width != kSide || v.channel != 1) return cv::Mat();
    return cv::Mat(kSide, kSide, CV_32F, v.data).clone();
}

double MeanInside(const cv::Mat& alpha, const nnconvert::testing::PhotoRect& r) {
    const cv::Rect box(static_cast<int>(r.x0 * alpha.cols), static_cast<int>(r.y0 * alpha.rows),
                       static_cast<int>((r.x1 - r.x0) * alpha.cols), static_cast<int>((r.y1 - r.y0) * alpha.rows));
    return cv::mean(alpha(box))[0];
}

class MattingRealModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(MP_CreateHandler(&handle_), 0); }
    void TearDown() override { MP_ReleaseHandle(handle_); }

    // Kind 3 from the package, or kind 5 from the plain container.
    bool Load(int kind) {
        const std::string bytes = ReadPackageFile(kind == 3 ? "matting_subject.pkg" : "matting_video.container");
        if (bytes.empty()) return false;
        return MP_InitModelFromBuf(handle_, kind, bytes.data(), static_cast<int>(bytes.size())) == 0;
    }

    // The matte of a BGR frame.
    cv::Mat Matte(const cv::Mat& bgr) {
        cv::Mat bgra;
        cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
        MP_Args args{};
        args.base.image = bgra.data;
        args.base.pixel_fmt = kPixelFormat_BGRA8888;
        args.base.image_width = bgra.cols;
        args.base.image_height = bgra.rows;
        args.base.image_stride = static_cast<int32_t>(bgra.step[0]);
        args.base.orient = kClockwiseRotate_0;
        std::vector<unsigned char> alpha(bgra.total());
        MP_Ret ret{alpha.data(), 0, 0};
        const int rc = MP_DoPortraitMatting(handle_, &args, &ret);
        EXPECT_EQ(rc, 0);
        if (rc != 0) return cv::Mat();
        return cv::Mat(ret.height, ret.width, CV_8U, alpha.data()).clone();
    }

    long long runs() const { return static_cast<vorpa::PortraitMatting*>(handle_)->inference_count_; }

    MattingHandle handle_ = nullptr;
};

TEST_F(MattingRealModelTest, SubjectModelSeparatesTheAstronautLikeTheRawMask) {
    const cv::Mat& bgr = AstronautBgr();
    ASSERT_FALSE(bgr.empty());
    ASSERT_TRUE(Load(3));
    int netSize = 0;
    MP_GetParam(handle_, MP_NetSize, &netSize);
    EXPECT_EQ(netSize, kSide);
    int forward = -5;
    MP_GetParam(handle_, MP_ForwardType, &forward);
    EXPECT_EQ(forward, 0);  // a version text without "gpu" keeps the CPU
    const cv::Mat alpha = Matte(bgr);
    ASSERT_EQ(alpha.size(), cv::Size(kSide, kSide));
    const double person = MeanInside(alpha, kAstronautOnPerson), wall = MeanInside(alpha, kAstronautOnWall);
    EXPECT_GT(person, 204.0);
    EXPECT_LT(wall, 51.0);
    const cv::Mat raw = RawMask(bgr);
    ASSERT_FALSE(raw.empty());
    const double iou = IoU(alpha > 127, raw > 0.5f);
    EXPECT_GE(iou, 0.9);
    std::printf("kind 3: person mean %.1f, wall mean %.1f, IoU with the raw mask %.4f\n", person, wall, iou);
}

// Frames of the photo moved left by 1 px each, then held still: the flow
// carries the matte, which stays on the moved person, and the network runs
// on key frames only (motion above the threshold or the refresh frame).
TEST_F(MattingRealModelTest, VideoModelFollowsAShiftedPhotoRunningTheNetworkOnKeyFramesOnly) {
    const cv::Mat& bgr = AstronautBgr();
    ASSERT_FALSE(bgr.empty());
    ASSERT_TRUE(Load(5));
    int video = 0;
    MP_GetParam(handle_, MP_VideoMode, &video);
    EXPECT_EQ(video, 1);
    auto* module = static_cast<vorpa::PortraitMatting*>(handle_);
    // A window sliding over the photo: the content moves without any
    // invented border pixels entering the frame.
    constexpr int kFrames = 30, kStill = 12, kMargin = 32, kWindow = 512 - kMargin;
    ASSERT_EQ(bgr.cols, 512);
    cv::Mat first;
    std::vector<int> ran;
    double worst = 1.0;
    int stillRuns = 0;
    for (int n = 0; n < kFrames + kStill; ++n) {
        const int shift = std::min(n, kFrames - 1);
        const cv::Mat frame = bgr(cv::Rect(shift, kMargin / 2, kWindow, kWindow)).clone();
        const long long before = runs();
        const int counter = module->invoke_counter_;
        const cv::Mat alpha = Matte(frame);
        ASSERT_EQ(alpha.size(), cv::Size(kSide, kSide)) << n;
        const bool networkRan = runs() != before;
        if (networkRan) ran.push_back(n + 1);
        if (n == 0) {
            EXPECT_TRUE(networkRan);
            first = alpha;
            continue;
        }
        const bool key = module->tracker_->GetDiffSum() >= module->motion_threshold_ ||
                         counter + 1 == module->refresh_period_;
        EXPECT_EQ(networkRan, key) << "frame " << n + 1;
        if (n >= kFrames) stillRuns += networkRan;
        // The first matte moved alike, at the matte's scale.
        cv::Mat expected;
        const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, -static_cast<double>(shift) * kSide / kWindow, 0, 1, 0);
        cv::warpAffine(first, expected, move, first.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        const double iou = IoU(alpha > 127, expected > 127);
        worst = std::min(worst, iou);
        EXPECT_GE(iou, 0.9) << "frame " << n + 1;
    }
    // Held still, only the refresh frame runs the network.
    EXPECT_LE(stillRuns, 1);
    std::string frames;
    for (int f : ran) frames += " " + std::to_string(f);
    std::printf("kind 5: network on frames%s of %d; worst IoU %.4f\n", frames.c_str(), kFrames + kStill, worst);
}

TEST_F(MattingRealModelTest, FlatGreyFrameIsMostlyBackground) {
    for (int kind : {3, 5}) {
        MP_ReleaseHandle(handle_);
        handle_ = nullptr;
        ASSERT_EQ(MP_CreateHandler(&handle_), 0);
        ASSERT_TRUE(Load(kind)) << kind;
        const cv::Mat grey(512, 512, CV_8UC3, cv::Scalar(128, 128, 128));
        const cv::Mat alpha = Matte(grey);
        ASSERT_FALSE(alpha.empty()) << kind;
        const double fg = static_cast<double>(cv::countNonZero(alpha > 127)) / alpha.total();
        EXPECT_LT(fg, 0.1) << "kind " << kind;
        std::printf("kind %d: grey frame foreground %.4f\n", kind, fg);
    }
}

// The grafted network's "nn_3" on the photo, by the portable kernels or by
// the vector ones the machine offers.
std::vector<float> GraftedOutput(const cv::Mat& bgr, bool portable) {
    const std::string text = ReadPackageFile("subject.txt");
    const std::string weights = ReadPackageFile("subject.bin");
    brevalto::ForcePortableKernels(portable);
    brevalto::Thrustor t;
    EXPECT_EQ(t.CreateNet(text.c_str(), reinterpret_cast<const signed char*>(weights.data()),
                          static_cast<int64_t>(weights.size()), {"nn_3"}),
              0);
    cv::Mat resized;
    cv::resize(bgr, resized, cv::Size(kSide, kSide), 0, 0, cv::INTER_LINEAR);
    std::vector<float> input(resized.total() * 3);
    for (size_t i = 0; i < input.size(); ++i) input[i] = (resized.data[i] - 128) * (1.0f / 128.0f);
    EXPECT_EQ(t.SetInput("data", input.data(), static_cast<int>(input.size() * sizeof(float))), 0);
    EXPECT_EQ(t.Inference(), 0);
    brevalto::ForcePortableKernels(false);
    const brevalto::LayerOutput v = t.Extract("nn_3");
    if (!v.data) return {};
    const float* p = static_cast<const float*>(v.data);
    return std::vector<float>(p, p + int64_t{v.num} * v.height * v.width * v.channel);
}

TEST(MattingKernelFormsTest, PortableAndVectorKernelsAgreeOnTheGraftedNetwork) {
    const cv::Mat& bgr = AstronautBgr();
    ASSERT_FALSE(bgr.empty());
    const std::vector<float> portable = GraftedOutput(bgr, true);
    const std::vector<float> vector = GraftedOutput(bgr, false);
    ASSERT_EQ(portable.size(), static_cast<size_t>(kSide * kSide * 2));
    ASSERT_EQ(vector.size(), portable.size());
    float worst = 0.0f;
    for (size_t i = 0; i < portable.size(); ++i) worst = std::max(worst, std::fabs(portable[i] - vector[i]));
    EXPECT_LE(worst, 1e-4f);
    std::printf("portable against %s kernels: largest difference %g\n",
                brevalto::CpuHasAvx2Fma() ? "AVX2" : "the same portable", worst);
}

}  // namespace
}  // namespace visionmodels
