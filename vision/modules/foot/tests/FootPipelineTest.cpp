#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/testing/TestNets.h"
#include "vision/modules/foot/tests/FootTestNets.h"
#include "vision/modules/foot/src/FootC.h"
#include "vision/modules/foot/src/FootDetector.h"
#include "vision/modules/foot/src/ModuleHandler.h"

namespace vorpa {
namespace {

using module::foot::ModuleHandler;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNet;
using testing::TestNetBuilder;

using testing::foot::FootPackage;

struct Handle {
    void* h = nullptr;
    FootRet* ret = nullptr;
    std::vector<uint8_t> px;
    explicit Handle(const std::string& pack, int delay = 0) {
        EXPECT_EQ(Foot_CreateHandle(&h), 0);
        EXPECT_EQ(Foot_LoadModelFromBuff(h, 0, reinterpret_cast<const unsigned char*>(pack.data()), int(pack.size())),
                  0);
        EXPECT_EQ(Foot_SetParamF(h, 2, delay), 0);
        ret = Foot_MallocResultMemory(h);
        // Red 200 (channel 2 of the BGR crop) and green 100: the copying leg
        // network gives a full first mask and an empty second one.
        px.assign(256 * 256 * 4, 0);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = 200;
            px[i + 1] = 100;
            px[i + 2] = 60;
            px[i + 3] = 255;
        }
    }
    ~Handle() {
        Foot_FreeResultMemory(ret);
        Foot_ReleaseHandle(h);
    }
    int Run() {
        const FootArgs args{px.data(), kPixelFormat_RGBA8888, 256, 256, 256 * 4, kClockwiseRotate_0};
        return Foot_DO(h, &args, ret);
    }
    ModuleHandler& handler() { return *static_cast<ModuleHandler*>(h); }
};

TEST(FootPipelineTest, DetectedFootIsTrackedWithItsSideAndMasks) {
    Handle handle(FootPackage(-2.0f, 1.0f));
    ASSERT_EQ(handle.Run(), 0);
    ASSERT_EQ(handle.ret->foot_num, 1);
    const FootInfo& foot = handle.ret->feet[0];
    EXPECT_EQ(foot.footId, 0);
    EXPECT_GT(foot.foot_prob, 0.99f);
    // Classifier (0, 1): p = 0.73, a left foot on its first classification.
    EXPECT_TRUE(foot.is_left);
    EXPECT_FLOAT_EQ(foot.left_prob, 0.51f);
    // The box is a square of about 128 around the frame's middle.
    EXPECT_NEAR(foot.box[2] - foot.box[0], 128, 4);
    EXPECT_NEAR((foot.box[0] + foot.box[2]) / 2.0, 128, 8);
    for (const auto& p : foot.key_points) {
        EXPECT_GE(p.x, foot.box[0] - 1);
        EXPECT_LE(p.x, foot.box[2] + 1);
    }
    EXPECT_EQ(foot.segment[80 * 160 + 80], 255);
    EXPECT_EQ(foot.mask2[80 * 160 + 80], 0);
    EXPECT_EQ(handle.handler().frameCount(), 1);

    // Later frames follow the same track and smooth the side towards p.
    ASSERT_EQ(handle.Run(), 0);
    ASSERT_EQ(handle.ret->foot_num, 1);
    EXPECT_EQ(handle.ret->feet[0].footId, 0);
    const float p = 1.0f / (1.0f + std::exp(-1.0f));
    EXPECT_NEAR(handle.ret->feet[0].left_prob, 0.7f * 0.51f + 0.3f * p, 1e-3f);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(handle.Run(), 0);
    // A re-detection of the same foot (frames 3) starts no second track.
    EXPECT_EQ(handle.ret->foot_num, 1);
    EXPECT_EQ(handle.ret->feet[0].footId, 0);
}

// The finest level's second anchor (16 x 1.414 pixels) regressed to a box of
// about 64 x 64 around the first box's centre: nested inside it.
const std::vector<float> kNestedBox = {5.126f, 5.126f, 1.0397f, 1.0397f};

std::string NestedBoxPackage() {
    const TestNet seg = TestNetBuilder(NetForm::kInt8, 160, 160, 3).Shift("prob", "data", {{0}, {1}, {2}}, 0).Build({"prob"});
    auto constant = [](int side, const std::string& name, const std::vector<float>& v) {
        return TestNetBuilder(NetForm::kInt16, side, side, 3).GlobalPool("g", "data").Constant(name, "g", v).Build({name});
    };
    return PackNets({ModelOf("kps2d", constant(128, "fc", testing::foot::KeypointValues(-2.0f, -2.0f))),
                     ModelOf("detector", testing::foot::OneBoxDetector(kNestedBox)),
                     ModelOf("lr", constant(112, "output", {0, 1})), ModelOf("legseg", seg)},
                    "foot");
}

TEST(FootPipelineTest, NestedDetectionsGiveOneFootAndNeverASecondTrack) {
    // The detector itself reports both boxes, the second inside the first.
    {
        module::foot::FootDetector detector;
        const std::string pack = NestedBoxPackage();
        ASSERT_EQ(detector.LoadModelFromBuff(module::foot::FOOT_MODEL_DETECTOR, reinterpret_cast<const unsigned char*>(pack.data()),
                                             int(pack.size())),
                  0);
        std::vector<cv::Rect2f> rects;
        std::vector<float> scores;
        ASSERT_EQ(detector.Detect(cv::Mat(256, 256, CV_8UC3, cv::Scalar(60, 100, 200)), rects, scores), 0);
        ASSERT_EQ(rects.size(), 2u);
        const cv::Rect2f outer = rects[0].area() > rects[1].area() ? rects[0] : rects[1];
        const cv::Rect2f inner = rects[0].area() > rects[1].area() ? rects[1] : rects[0];
        EXPECT_EQ((outer & inner).area(), inner.area()) << "nested";
        EXPECT_NEAR(inner.width, 64, 4);
    }
    // Both boxes start tracks on frame 0; their key-point hulls overlap by
    // more than 0.4, so only the better-ranked foot is kept. Later detections
    // (frames 3 and 6) fall inside or on the tracked foot and start nothing.
    Handle handle(NestedBoxPackage());
    std::vector<int> ids;
    for (int n = 0; n < 7; ++n) {
        ASSERT_EQ(handle.Run(), 0);
        ASSERT_EQ(handle.ret->foot_num, 1) << "frame " << n;
        ids.push_back(handle.ret->feet[0].footId);
    }
    EXPECT_EQ(handle.handler().detectionRuns(), 3);
    EXPECT_EQ(ids, std::vector<int>(7, ids[0]));
}

TEST(FootPipelineTest, FootMostlyOutsideTheFrameIsDroppedDespiteItsConfidence) {
    // Key points from 1.2 to 2.0 crop widths to the right: with the crop in
    // the middle of the frame, two of six columns stay inside.
    std::vector<float> kps = testing::foot::KeypointValues(-2.0f, -2.0f);
    for (int i = 0; i < 66; ++i) kps[size_t(2 * i)] += 1.1f;
    const testing::TestNet seg =
        testing::TestNetBuilder(testing::NetForm::kInt8, 160, 160, 3).Shift("prob", "data", {{0}, {1}, {2}}, 0).Build({"prob"});
    auto constant = [](int side, const std::string& name, const std::vector<float>& v) {
        return testing::TestNetBuilder(testing::NetForm::kInt16, side, side, 3).GlobalPool("g", "data").Constant(name, "g", v).Build({name});
    };
    const std::string pack = testing::PackNets({testing::ModelOf("kps2d", constant(128, "fc", kps)),
                                                testing::ModelOf("detector", testing::foot::OneBoxDetector()),
                                                testing::ModelOf("lr", constant(112, "output", {0, 1})),
                                                testing::ModelOf("legseg", seg)},
                                               "foot");
    Handle handle(pack);
    ASSERT_EQ(handle.Run(), 0);
    EXPECT_EQ(handle.ret->foot_num, 0);
    EXPECT_TRUE(handle.handler().feet().empty());
}

TEST(FootPipelineTest, DetectionRunsEveryThirdFrameWhileAtMostOneFootIsTracked) {
    const struct {
        float presence;
        size_t tracked;
    } cases[] = {{1.0f, 0}, {-2.0f, 1}};
    for (const auto& c : cases) {
        Handle handle(FootPackage(c.presence, 1.0f));
        std::vector<int> runs;
        for (int n = 0; n < 7; ++n) {
            ASSERT_EQ(handle.Run(), 0);
            EXPECT_EQ(handle.handler().feet().size(), c.tracked);
            runs.push_back(handle.handler().detectionRuns());
        }
        // Frames 0, 3 and 6.
        EXPECT_EQ(runs, (std::vector<int>{1, 1, 1, 2, 2, 2, 3})) << c.presence;
    }
}

TEST(FootPipelineTest, LowConfidenceFootIsDropped) {
    // Presence 0.5 - 0.5 tanh(3) is far below the gate.
    Handle handle(FootPackage(1.0f, 1.0f));
    ASSERT_EQ(handle.Run(), 0);
    EXPECT_EQ(handle.ret->foot_num, 0);
    EXPECT_TRUE(handle.handler().feet().empty());
    EXPECT_EQ(handle.handler().frameCount(), 1);
}

TEST(FootPipelineTest, MasksOffLeaveThemZeroAndCoverTheBox) {
    Handle handle(FootPackage(-2.0f, -1.0f));
    ASSERT_EQ(Foot_SetParamF(handle.h, 1, 0), 0);
    ASSERT_EQ(handle.Run(), 0);
    ASSERT_EQ(handle.ret->foot_num, 1);
    const FootInfo& foot = handle.ret->feet[0];
    EXPECT_FALSE(foot.is_left);
    EXPECT_FLOAT_EQ(foot.left_prob, 0.49f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(foot.segment_box[i], foot.box[i]);
    EXPECT_EQ(foot.segment[80 * 160 + 80], 0);
}

TEST(FootPipelineTest, DelayModeReportsTheFrameThreeBack) {
    // The side probability moves every frame, so it tells the frames apart.
    Handle plain(FootPackage(-2.0f, 1.0f));
    Handle delayed(FootPackage(-2.0f, 1.0f), 1);
    std::vector<float> now;
    for (int n = 0; n < 8; ++n) {
        ASSERT_EQ(plain.Run(), 0);
        ASSERT_EQ(plain.ret->foot_num, 1);
        now.push_back(plain.ret->feet[0].left_prob);
        ASSERT_EQ(delayed.Run(), 0);
        ASSERT_EQ(delayed.ret->foot_num, 1) << n;
        EXPECT_EQ(delayed.ret->feet[0].left_prob, now[size_t(std::max(0, n - 3))]) << n;
        EXPECT_EQ(delayed.ret->feet[0].segment[80 * 160 + 80], 255) << n;
    }
    EXPECT_NE(now[0], now[4]);
}

TEST(FootPipelineTest, DelayModeFrameWithoutFeetShowsTheOldestQueuedFrame) {
    Handle delayed(FootPackage(1.0f, 1.0f), 1);
    for (int n = 0; n < 5; ++n) {
        ASSERT_EQ(delayed.Run(), 0);
        EXPECT_EQ(delayed.ret->foot_num, 0);
    }
    EXPECT_EQ(delayed.handler().frameCount(), 5);
}

}  // namespace
}  // namespace vorpa
