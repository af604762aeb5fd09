#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/testing/TestNets.h"
#include "vision/modules/foot/src/FootC.h"
#include "vision/modules/foot/src/ModuleHandler.h"

namespace vorpa {
namespace {

using module::foot::ModuleHandler;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNet;
using testing::TestNetBuilder;

TestNet ConstantNet(int side, const std::string& output, const std::vector<float>& values) {
    return TestNetBuilder(NetForm::kInt16, side, side, 3).GlobalPool("g", "data").Constant(output, "g", values).Build({output});
}

// One detection: the first anchor of the finest level moved to the middle of
// a 256 x 256 frame and grown eight times (about 128 x 128); every other
// anchor is background.
TestNet OneBoxDetector() {
    TestNetBuilder b(NetForm::kInt16, 64, 64, 3);
    b.GlobalPool("g", "data");
    const int anchors[] = {2, 6, 20};
    std::vector<std::string> outs;
    for (int l = 0; l < 3; ++l) {
        std::vector<float> box(size_t(4 * anchors[l]), 0.0f);
        if (l == 0) box = {7.25f, 7.25f, 2.0794f, 2.0794f, 0, 0, 0, 0};
        outs.push_back("regression_headers." + std::to_string(l) + ".3");
        b.Constant(outs.back(), "g", box);
    }
    for (int l = 0; l < 3; ++l) {
        std::vector<float> score;
        for (int k = 0; k < anchors[l]; ++k) {
            const bool fg = l == 0 && k == 0;
            score.push_back(fg ? -4.0f : 4.0f);
            score.push_back(fg ? 4.0f : -4.0f);
        }
        outs.push_back("classification_headers." + std::to_string(l) + ".3");
        b.Constant(outs.back(), "g", score);
    }
    return b.Build(outs);
}

// 66 points over the whole crop (a foot from heel, point 4 at the bottom, to
// toes, point 40 at the top), then presence and second score raw values.
std::vector<float> KeypointValues(float v132, float v133) {
    std::vector<float> v;
    for (int i = 0; i < 66; ++i) {
        v.push_back(0.1f + 0.8f * float(i % 6) / 5.0f);
        v.push_back(0.1f + 0.8f * float(i / 6) / 10.0f);
    }
    v[8] = 0.5f;
    v[9] = 0.95f;
    v[80] = 0.5f;
    v[81] = 0.05f;
    v.push_back(v132);
    v.push_back(v133);
    return v;
}

std::string FootPackage(float v132, float lrSecond) {
    const TestNet seg =
        TestNetBuilder(NetForm::kInt8, 160, 160, 3).Shift("prob", "data", {{0}, {1}, {2}}, 0).Build({"prob"});
    return PackNets({ModelOf("kps2d", ConstantNet(128, "fc", KeypointValues(v132, -2.0f))),
                     ModelOf("detector", OneBoxDetector()), ModelOf("lr", ConstantNet(112, "output", {0, lrSecond})),
                     ModelOf("legseg", seg)},
                    "foot");
}

struct Handle {
    void* h = nullptr;
    FootRet* ret = nullptr;
    std::vector<uint8_t> px;
    explicit Handle(const std::string& pack) {
        EXPECT_EQ(Foot_CreateHandle(&h), 0);
        EXPECT_EQ(Foot_LoadModelFromBuff(h, 0, reinterpret_cast<const unsigned char*>(pack.data()), int(pack.size())),
                  0);
        EXPECT_EQ(Foot_SetParamF(h, 2, 0), 0);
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

}  // namespace
}  // namespace vorpa
