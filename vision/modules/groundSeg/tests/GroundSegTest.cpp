#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/api/GroundSegApi.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/groundSeg/src/GroundParser.h"
#include "vision/modules/groundSeg/src/GroundSegInterface.h"

namespace vorpa {
namespace {

using module::groundSeg::GroundParser;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNetBuilder;

constexpr int W = 40, H = 48;

// Per-pixel network: ground = (red - 128) / 64, so red 192 is ground (255)
// and red 128 is not (0).
std::string GroundPackage() {
    const testing::TestNet net = TestNetBuilder(NetForm::kInt8, H, W, 3)
                                     .Shift("prob", "data", {{0, 0, 0, 1.0f / 64}, {2, 0, 0, 1.0f / 64}}, 0)
                                     .Build({"prob"});
    return PackNets({ModelOf("shufflenet_w16_2_3_5_10", net)}, "groundseg");
}

std::vector<uint8_t> Frame(const cv::Rect& ground) {
    std::vector<uint8_t> px(size_t(W) * H * 4, 128);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (ground.contains(cv::Point(x, y))) px[(size_t(y) * W + x) * 4] = 192;
            px[(size_t(y) * W + x) * 4 + 3] = 255;
        }
    return px;
}

cv::Mat Binary(const cv::Rect& r) {
    cv::Mat m(H, W, CV_8UC1, cv::Scalar(0));
    m(r & cv::Rect(0, 0, W, H)).setTo(255);
    return m;
}

cv::Mat Blurred(const cv::Mat& m) {
    cv::Mat out;
    cv::blur(m, out, cv::Size(5, 5), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    return out;
}

const float kEye[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float kShift3[9] = {1, 0, 3, 0, 1, 0, 0, 0, 1};

struct Handle {
    void* h = nullptr;
    explicit Handle(bool localMap = true) {
        EXPECT_EQ(GS_CreateHandler(&h), 0);
        const std::string bytes = GroundPackage();
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(GS_InitModelFromBuf(h, bytes.data(), int(bytes.size()), "prob"), 0);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(GS_SetParamF(h, 1, W), 0);
        EXPECT_EQ(GS_SetParamF(h, 2, H), 0);
        EXPECT_EQ(GS_SetParamF(h, 3, localMap ? 1.0f : 0.0f), 0);
        EXPECT_EQ(GS_InitParam(h), 0);
    }
    ~Handle() { GS_ReleaseHandle(h); }
    GroundParser& parser() { return *static_cast<GroundParser*>(h); }
    cv::Mat Run(const cv::Rect& ground, bool invert = false) {
        const std::vector<uint8_t> px = Frame(ground);
        cv::Mat mask(H, W, CV_8UC1, cv::Scalar(7));
        EXPECT_EQ(GS_DoGroundSegmentation(h, px.data(), 0, W, H, W * 4, 0, mask.data, invert), 0);
        return mask;
    }
};

double MaxDiff(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

TEST(GroundSegTest, PlainMaskBeforeAnyHomography) {
    Handle s;
    const cv::Rect r(5, 20, 30, 28);
    EXPECT_EQ(MaxDiff(s.Run(r), Binary(r)), 0.0);
    cv::Mat inverted;
    cv::bitwise_not(Binary(r), inverted);
    EXPECT_EQ(MaxDiff(s.Run(r, true), inverted), 0.0);
    int w = 0, h = 0, c = 0;
    ASSERT_EQ(GS_GetOutputShape(s.h, &w, &h, &c), 0);
    EXPECT_EQ(cv::Size(w, h), cv::Size(W, H));
    EXPECT_EQ(c, 1);
}

TEST(GroundSegTest, FirstFusedFrameThenAThreePixelShift) {
    Handle s;
    const cv::Rect r(8, 10, 20, 25);
    ASSERT_EQ(GS_SetHomography(s.h, 0, kEye, kEye, kEye), 0);
    EXPECT_EQ(MaxDiff(s.Run(r), Blurred(Binary(r))), 0.0);
    EXPECT_EQ(s.parser().map().count().at<uint8_t>(20, 20), 10);
    // The next frame shows no ground: the carried map alone (0.7 x 255 is
    // still ground) moved by the homography's 3 pixels.
    ASSERT_EQ(GS_SetHomography(s.h, 0, kShift3, kEye, kEye), 0);
    EXPECT_LE(MaxDiff(s.Run(cv::Rect()), Blurred(Binary(r + cv::Point(3, 0)))), 1.0);
}

TEST(GroundSegTest, IgnoredStatusKeepsTheMapStill) {
    Handle s;
    const cv::Rect r(8, 10, 20, 25);
    ASSERT_EQ(GS_SetHomography(s.h, 0, kEye, kEye, kEye), 0);
    s.Run(r);
    ASSERT_EQ(GS_SetHomography(s.h, 1, kShift3, kEye, kEye), 0);
    EXPECT_LE(MaxDiff(s.Run(cv::Rect()), Blurred(Binary(r))), 1.0);
}

TEST(GroundSegTest, CountsRiseToTwoHundredTenAndHoldWellObservedPixels) {
    Handle s;
    const cv::Rect all(0, 0, W, H);
    std::vector<int> counts;
    for (int f = 0; f < 23; ++f) {
        ASSERT_EQ(GS_SetHomography(s.h, 0, kEye, kEye, kEye), 0);
        s.Run(all);
        counts.push_back(s.parser().map().count().at<uint8_t>(20, 20));
    }
    for (int f = 0; f < 23; ++f) EXPECT_EQ(counts[f], std::min(10 * (f + 1), 210)) << f;
    // The border restarts every frame.
    EXPECT_EQ(s.parser().map().count().at<uint8_t>(0, 5), 0);
    EXPECT_EQ(s.parser().map().count().at<uint8_t>(H - 1, W - 1), 0);
    // Ground disappears: 0.7 x 255 = 178 is still ground, 125 is kept by the
    // well-observed pixel, and far below 10 it finally goes.
    std::vector<int> out;
    for (int f = 0; f < 12; ++f) {
        ASSERT_EQ(GS_SetHomography(s.h, 0, kEye, kEye, kEye), 0);
        out.push_back(s.Run(cv::Rect()).at<uint8_t>(20, 20));
    }
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 255);  // fused 125: held
    EXPECT_EQ(out.back(), 0);
}

TEST(GroundSegTest, ShortHistoryIsNotHeld) {
    Handle s;
    const cv::Rect all(0, 0, W, H);
    for (int f = 0; f < 2; ++f) {
        ASSERT_EQ(GS_SetHomography(s.h, 0, kEye, kEye, kEye), 0);
        s.Run(all);
    }
    ASSERT_EQ(GS_SetHomography(s.h, 0, kEye, kEye, kEye), 0);
    EXPECT_EQ(s.Run(cv::Rect()).at<uint8_t>(20, 20), 255);  // 178, count 30
    ASSERT_EQ(GS_SetHomography(s.h, 0, kEye, kEye, kEye), 0);
    EXPECT_EQ(s.Run(cv::Rect()).at<uint8_t>(20, 20), 0);  // 125, count 40: not held
}

TEST(GroundSegTest, RefusesBadCallsWithCodes) {
    void* h = nullptr;
    ASSERT_EQ(GS_CreateHandler(&h), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GS_InitParam(h), -109);  // no model
    const std::vector<uint8_t> px = Frame(cv::Rect());
    std::vector<uint8_t> mask(W * H);
    EXPECT_EQ(GS_DoGroundSegmentation(h, px.data(), 0, W, H, W * 4, 0, mask.data(), false), -1);
    EXPECT_EQ(GS_InitModelFromBuf(h, nullptr, 10, "prob"), -109);
    EXPECT_EQ(GS_InitModel(h, nullptr, "prob"), -109);
    const std::string bytes = GroundPackage();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(GS_InitModelFromBuf(h, bytes.data(), int(bytes.size()), "prob"), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(GS_InitParam(h), -104);  // size still 0
    EXPECT_EQ(GS_DoGroundSegmentation(h, px.data(), 0, W, H, W * 4, 0, mask.data(), false), -1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(GS_SetParamF(h, 0, 1.0f), -104);
    EXPECT_EQ(GS_SetParamF(h, 0, 0.0f), 0);
    EXPECT_EQ(GS_SetParamF(h, 4, 1.0f), -104);
    EXPECT_EQ(GS_SetParamF(nullptr, 1, 1.0f), -108);
    EXPECT_EQ(GS_ReleaseHandle(h), 0);

    Handle s;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GS_DoGroundSegmentation(s.h, px.data(), 0, W, H, W * 4 - 1, 0, mask.data(), false), -104);
    EXPECT_EQ(GS_DoGroundSegmentation(s.h, nullptr, 0, W, H, W * 4, 0, mask.data(), false), -104);
    EXPECT_EQ(GS_DoGroundSegmentation(s.h, px.data(), 0, W, H, W * 4, 0, nullptr, false), -104);
    EXPECT_EQ(GS_SetHomography(s.h, 0, kEye, nullptr, kEye), -104);
    // Singular matrices once the map holds a frame: refused, map unchanged.
    ASSERT_EQ(GS_SetHomography(s.h, 0, kEye, kEye, kEye), 0);
    s.Run(cv::Rect(8, 10, 20, 25));
    const float zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(GS_SetHomography(s.h, 0, kShift3, kEye, zero), -104);
    ASSERT_EQ(GS_SetHomography(s.h, 0, zero, kEye, kEye), 0);  // becomes the previous one
    s.Run(cv::Rect(8, 10, 20, 25));
    EXPECT_EQ(GS_SetHomography(s.h, 0, kShift3, kEye, kEye), -104);
    ::testing::internal::GetCapturedStderr();
}

TEST(GroundSegTest, FailedRunIsReportedAndLeavesMaskAndMap) {
    // An output of three values per pixel carries no ground mask.
    const testing::TestNet net =
        TestNetBuilder(NetForm::kInt8, H, W, 3).Shift("prob", "data", {{0}, {1}, {2}}, 0).Build({"prob"});
    const std::string bytes = PackNets({ModelOf("shufflenet_w16_2_3_5_10", net)}, "groundseg");
    void* h = nullptr;
    ASSERT_EQ(GS_CreateHandler(&h), 0);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(GS_InitModelFromBuf(h, bytes.data(), int(bytes.size()), "prob"), 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(GS_SetParamF(h, 1, W), 0);
    ASSERT_EQ(GS_SetParamF(h, 2, H), 0);
    ASSERT_EQ(GS_InitParam(h), 0);
    ASSERT_EQ(GS_SetHomography(h, 0, kEye, kEye, kEye), 0);
    const std::vector<uint8_t> px = Frame(cv::Rect(0, 0, W, H));
    std::vector<uint8_t> mask(W * H, 9);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GS_DoGroundSegmentation(h, px.data(), 0, W, H, W * 4, 0, mask.data(), true), -105);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(mask, std::vector<uint8_t>(W * H, 9));
    EXPECT_FALSE(static_cast<GroundParser*>(h)->map().initialised());
    EXPECT_EQ(GS_ReleaseHandle(h), 0);
}

TEST(GroundSegTest, RegisteredTableReachesTheModule) {
    module::groundSeg::RegisterGroundSegModule();
    const vision::GroundSegApi* api = vision::ModuleRegistry<vision::GroundSegApi>::get();
    ASSERT_NE(api, nullptr);
    void* h = nullptr;
    ASSERT_EQ(api->GS_CreateHandler(&h), 0);
    const std::string bytes = GroundPackage();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(api->GS_InitModelFromBuf(h, bytes.data(), int64_t(bytes.size()), "prob"), 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(api->GS_SetParamF(h, 1, W), 0);
    ASSERT_EQ(api->GS_SetParamF(h, 2, H), 0);
    ASSERT_EQ(api->GS_InitParam(h), 0);
    int32_t w = 0, hh = 0;
    ASSERT_EQ(api->GS_GetOutputShape(h, &w, &hh), 0);
    EXPECT_EQ(w, W);
    const std::vector<uint8_t> px = Frame(cv::Rect(0, 0, W, H));
    std::vector<uint8_t> mask(W * H);
    ASSERT_EQ(api->GS_DoGroundSegmentation(h, px.data(), 0, W, H, W * 4, 0, mask.data(), false), 0);
    EXPECT_EQ(mask[100], 255);
    EXPECT_EQ(api->GS_ReleaseHandle(h), 0);
    vision::ModuleRegistry<vision::GroundSegApi>::set(nullptr);
}

}  // namespace
}  // namespace vorpa
