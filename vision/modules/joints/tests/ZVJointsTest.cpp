#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/testing/TestNets.h"
#include "vision/modules/joints/src/ZVJoints.h"

extern "C" {
int32_t ZVJointsCreate(void** handle);
int32_t ZVJointsCreateFestival(void** handle);
int32_t ZVJointsInitFromBuf(void* handle, const char* data, int64_t size);
int32_t ZVJointsPredict(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                        int32_t stride, int32_t rotation, const vision::ZVJoint** out, int32_t* count);
int32_t ZVJointsDelayedPredict(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                               int32_t stride, int32_t rotation, int32_t delay, const vision::ZVJoint** out,
                               int32_t* count);
int32_t ZVJointsFree(void* handle);
}

namespace vorpa {
namespace joints {
namespace {

using vorpa::testing::NetForm;
using vorpa::testing::Tap;

// "stage1_L2": the frame pooled by 8, channel t the red level (tracked
// types) or nothing (the rest); so a bright 8 x 8 block is a peak of every
// tracked type at its cell.
std::string jointsPackage() {
    std::vector<Tap> taps(19, Tap{0, 0, 0, 0.f});
    for (int t : {kRightWrist, kLeftWrist, kNose, kNeck, kLeftShoulder, kRightShoulder}) taps[size_t(t)] = Tap{2, 0, 0, 1.f};
    vorpa::testing::TestNetBuilder b(NetForm::kInt8, 176, 96, 3);
    b.Pool("pool", "data", 8).Shift("stage1_L2", "pool", taps, 0);
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("joints", b.Build({"stage1_L2"}))}, "joints");
}

std::unique_ptr<ZVJoints> loaded(int mode = 0) {
    auto j = std::make_unique<ZVJoints>(mode, mode);
    const std::string pkg = jointsPackage();
    EXPECT_EQ(0, j->InitFromBuf(reinterpret_cast<const unsigned char*>(pkg.data()), unsigned(pkg.size())));
    return j;
}

// 12 x 22 cells of 19 channels, -100 everywhere but q at one cell of every channel.
std::vector<signed char> heatAt(int row, int col, int W = 12, int H = 22) {
    std::vector<signed char> h(size_t(W) * H * 19, -100);
    for (int t = 0; t < 19; ++t) h[size_t((row * W + col) * 19 + t)] = 100;
    return h;
}

TEST(ZVJointsTest, ScaleFromPairsWithinTheFramesBounds) {
    const std::vector<ZVJoint> apart = {{100, 100, 0, kNose}, {100, 200, 0, kNeck}};
    EXPECT_FLOAT_EQ(50.f, ZVJoints::GetScale(apart, 720, 1280));
    const std::vector<ZVJoint> close = {{100, 100, 0, kNose}, {100, 120, 0, kNeck}};
    EXPECT_FLOAT_EQ(-1.f, ZVJoints::GetScale(close, 720, 1280));
}

TEST(ZVJointsTest, PeaksMapIntoTheFrameForEveryOrientation) {
    // The orientation-0 decode gives the up-sampled position (x, y); the
    // others map the same position by their formulas.
    const int W = 12, H = 22, Wu = 96, Hu = 176, w = 960, h = 1760;
    const std::vector<signed char> heat = heatAt(5, 3);
    ZVJoint* out = nullptr;
    int count = 0;
    auto upright = loaded();  // the result array lives with its handle
    ASSERT_EQ(0, upright->LocationJoints(heat.data(), 1.f / 16.f, W, H, w, h, kClockwiseRotate_0, &out, count));
    ASSERT_EQ(6, count);
    const int x = out[0].x * Wu / w, y = out[0].y * Hu / h;  // exact: w and h are 10 x the grid
    EXPECT_NEAR(3 * 8 + 3.5, x, 1.0);
    EXPECT_NEAR(5 * 8 + 3.5, y, 1.0);
    const struct {
        ScreenOrient o;
        int fx, fy;
    } cases[] = {{kClockwiseRotate_90, y * w / Hu, (Wu - x) * h / Wu},
                 {kClockwiseRotate_180, (Wu - x) * w / Wu, (Hu - y) * h / Hu},
                 {kClockwiseRotate_270, (Hu - y) * w / Hu, x * h / Wu}};
    for (const auto& c : cases) {
        auto turned = loaded();
        ASSERT_EQ(0, turned->LocationJoints(heat.data(), 1.f / 16.f, W, H, w, h, c.o, &out, count));
        ASSERT_EQ(6, count);
        EXPECT_EQ(c.fx, out[0].x) << int(c.o);
        EXPECT_EQ(c.fy, out[0].y) << int(c.o);
        EXPECT_EQ(kRightWrist, out[0].type);
        EXPECT_EQ(kRightShoulder, out[5].type);
    }
}

TEST(ZVJointsTest, BorderPeaksRefineInsideTheMapAndWeakMapsAreSkipped) {
    ZVJoint* out = nullptr;
    int count = 0;
    auto j = loaded();
    const std::vector<signed char> heat = heatAt(4, 0);
    ASSERT_EQ(0, j->LocationJoints(heat.data(), 1.f / 16.f, 12, 22, 96, 176, kClockwiseRotate_0, &out, count));
    ASSERT_EQ(6, count);
    EXPECT_GE(out[0].x, 0);
    EXPECT_LE(out[0].x, 7);
    const std::vector<signed char> flat(size_t(12) * 22 * 19, -100);
    auto fresh = loaded();
    ASSERT_EQ(0, fresh->LocationJoints(flat.data(), 1.f / 16.f, 12, 22, 96, 176, kClockwiseRotate_0, &out, count));
    EXPECT_EQ(0, count);
    EXPECT_NE(nullptr, out);
}

TEST(ZVJointsTest, ALargeMoveEndsAboutSixtyThreePercentOfTheWay) {
    // Frame 25 x the up-sampled map: one cell (8 px up-sampled) is 200 px.
    auto j = loaded();
    ZVJoint* out = nullptr;
    int count = 0;
    ASSERT_EQ(0, j->LocationJoints(heatAt(5, 3).data(), 1.f / 16.f, 12, 22, 2400, 4400, kClockwiseRotate_0, &out, count));
    const int before = out[0].x;
    ASSERT_EQ(0, j->LocationJoints(heatAt(5, 4).data(), 1.f / 16.f, 12, 22, 2400, 4400, kClockwiseRotate_0, &out, count));
    const float w = float(std::exp(-std::sqrt(double(0.005f * 200.f))));
    EXPECT_EQ(int(-200.f * w + float(before + 200)), out[0].x);
    EXPECT_NEAR(before + 126, out[0].x, 1);
}

TEST(ZVJointsTest, PredictRunsTheNetworkAndReshapesOncePerAxisChange) {
    void* h = nullptr;
    ASSERT_EQ(0, ZVJointsCreate(&h));
    const std::string pkg = jointsPackage();
    ASSERT_EQ(0, ZVJointsInitFromBuf(h, pkg.data(), int64_t(pkg.size())));
    cv::Mat frame(176, 96, CV_8UC3, cv::Scalar(0, 0, 0));
    frame(cv::Rect(3 * 8, 5 * 8, 8, 8)).setTo(cv::Scalar(0, 0, 255));
    const vision::ZVJoint* out = nullptr;
    int32_t count = -1;
    ASSERT_EQ(0, ZVJointsPredict(h, frame.data, 2, 96, 176, 288, 0, &out, &count));
    ASSERT_EQ(6, count);
    EXPECT_NEAR(28, out[0].x, 2);
    EXPECT_NEAR(44, out[0].y, 2);
    ASSERT_EQ(0, ZVJointsPredict(h, frame.data, 2, 96, 176, 288, 2, &out, &count));  // same axis
    ASSERT_EQ(0, ZVJointsPredict(h, frame.data, 2, 96, 176, 288, 1, &out, &count));  // turned: 22 x 12 grid
    EXPECT_EQ(6, count);
    ASSERT_EQ(0, ZVJointsPredict(h, frame.data, 2, 96, 176, 288, 0, &out, &count));
    EXPECT_EQ(6, count);

    EXPECT_EQ(-104, ZVJointsPredict(h, frame.data, 2, 96, 176, 0, 0, &out, &count));
    EXPECT_EQ(-3, ZVJointsPredict(h, frame.data, 2, 96, 176, 288, 0, &out, nullptr));
    EXPECT_EQ(-104, ZVJointsDelayedPredict(h, frame.data, 2, 96, 176, 288, 0, 0, &out, &count));
    EXPECT_EQ(-110, ZVJointsPredict(h, frame.data, 9, 96, 176, 288, 0, &out, &count));
    ASSERT_EQ(0, ZVJointsDelayedPredict(h, frame.data, 2, 96, 176, 288, 0, 1, &out, &count));
    EXPECT_EQ(6, count);
    EXPECT_EQ(0, ZVJointsFree(h));
    EXPECT_EQ(-3, ZVJointsCreate(nullptr));
    void* empty = nullptr;
    ASSERT_EQ(0, ZVJointsCreateFestival(&empty));
    EXPECT_EQ(-3, ZVJointsPredict(empty, frame.data, 2, 96, 176, 288, 0, &out, &count));  // no model
    EXPECT_EQ(-5, ZVJointsInitFromBuf(empty, "nonsense", 8));
    ZVJointsFree(empty);
}

TEST(ZVJointsTest, FestivalWristsCarryTheirHeatAlongTheFlow) {
    // The figure vanishes in the second frame: a plain handle loses every
    // point; a festival handle blends the wrist maps with the previous ones
    // carried along the flow, so the wrists fade but stay.
    const std::string pkg = jointsPackage();
    cv::Mat first(176, 96, CV_8UC3, cv::Scalar(0, 0, 0));
    first(cv::Rect(3 * 8, 5 * 8, 8, 8)).setTo(cv::Scalar(0, 0, 255));
    const cv::Mat second(176, 96, CV_8UC3, cv::Scalar(0, 0, 0));
    const struct {
        bool festival;
        int count;
    } cases[] = {{false, 0}, {true, 2}};
    for (const auto& c : cases) {
        void* h = nullptr;
        ASSERT_EQ(0, c.festival ? ZVJointsCreateFestival(&h) : ZVJointsCreate(&h));
        ASSERT_EQ(0, ZVJointsInitFromBuf(h, pkg.data(), int64_t(pkg.size())));
        const vision::ZVJoint* out = nullptr;
        int32_t count = -1;
        ASSERT_EQ(0, ZVJointsPredict(h, first.data, 2, 96, 176, 288, 0, &out, &count));
        ASSERT_EQ(6, count);
        const vision::ZVJoint wrist = out[0];
        ASSERT_EQ(0, ZVJointsPredict(h, second.data, 2, 96, 176, 288, 0, &out, &count));
        ASSERT_EQ(c.count, count) << "festival " << c.festival;
        if (c.count) {
            EXPECT_EQ(kRightWrist, out[0].type);
            EXPECT_EQ(kLeftWrist, out[1].type);
            EXPECT_NEAR(wrist.x, out[0].x, 4);
            EXPECT_NEAR(wrist.y, out[0].y, 4);
        }
        ZVJointsFree(h);
    }
}

}  // namespace
}  // namespace joints
}  // namespace vorpa
