#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/tests/AllocationWatch.h"
#include "vision/modules/hand/HandModule.h"
#include "vision/modules/hand/tests/HandTestNets.h"

namespace vorpa {
namespace hand {
namespace {

using vorpa::testing::NetForm;

const std::string& DetectPkg() {
    static const std::string p = testing::PackModels({{"hand_det", testing::DetectorNet()}}, "hand.detect");
    return p;
}
const std::string& BoxPkg() {
    static const std::string p =
        testing::PackModels({{"hand_box_reg", testing::BoxNet(160, 40.0f, 0.0f, -0.3125f)},
                             {"hand_box_reg_128", testing::BoxNet(128, 40.0f, 0.0f, -0.3125f)}},
                            "hand.box_reg");
    return p;
}

struct Handle {
    void* h = nullptr;
    Handle() { EXPECT_EQ(HS_CreateHandler(&h), 0); }
    ~Handle() { HS_ReleaseHandle(h); }
    int Load(int64_t kind, const std::string& bytes) {
        ::testing::internal::CaptureStdout();
        const int rc = HS_SetModelFromBuf(h, kind, bytes.data(), static_cast<int64_t>(bytes.size()));
        ::testing::internal::GetCapturedStdout();
        return rc;
    }
    void LoadBasics() {
        ASSERT_EQ(Load(1, DetectPkg()), 0);
        ASSERT_EQ(Load(2, BoxPkg()), 0);
    }
};

cv::Mat Frame() {
    cv::Mat f(480, 640, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    f(cv::Rect(260, 180, 100, 100)).setTo(cv::Scalar(255, 0, 0, 255));
    return f;
}

int Predict(Handle& h, const cv::Mat& f, int64_t request, vision::HSHandResult* r, int format = 1,
            int stride = 640 * 4) {
    return HS_DoPredict(h.h, f.data, format, 640, 480, stride, 0, request, r, 0);
}

TEST(HandModuleTest, FreshHandleFailsAndLeavesTheRecord) {
    Handle h;
    vision::HSHandResult r;
    std::memset(static_cast<void*>(&r), 0x5A, sizeof r);  // a byte pattern the call must leave
    const vision::HSHandResult before = r;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Predict(h, Frame(), 0, &r), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VORPA_E_LOG vorpa HandSDK Tracking error, hand_detector_ is nullptr \n");
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST(HandModuleTest, NullHandles) {
    vision::HSHandResult r{};
    vision::HSHandExtraResult e{};
    EXPECT_EQ(HS_SetParam(nullptr, 2, 1), -108);
    EXPECT_EQ(HS_SetModelFromBuf(nullptr, 1, "x", 1), -108);
    EXPECT_EQ(HS_SetROI(nullptr, 0, 0, 1, 1), -108);
    EXPECT_EQ(HS_DoPredict(nullptr, "x", 1, 1, 1, 4, 0, 0, &r, 0), -108);
    EXPECT_EQ(HS_GetHandResultExtra(nullptr, &e), -108);
    EXPECT_EQ(HS_GetHandResultForRing(nullptr, nullptr), -108);
    EXPECT_EQ(HS_MallocResultForRingMemory(nullptr, 720, 1280), nullptr);
    EXPECT_EQ(HS_ReleaseHandle(nullptr), 0);
    Handle h;
    EXPECT_EQ(HS_GetHandResultExtra(h.h, nullptr), -108);
}

TEST(HandModuleTest, ParameterKinds) {
    Handle h;
    const struct {
        int kind;
        float value;
        int rc;
    } cases[] = {{11, 0.0f, 0},  {11, -1.0f, 0}, {11, 0.5f, 0}, {11, 3.0f, 0}, {14, 0.5f, 0}, {14, 25.0f, 0},
                 {15, 1.0f, 0},  {15, 1.01f, -104}, {15, -0.01f, -104}, {16, 2.0f, -104}, {2, 0.0f, 0},
                 {2, 9.0f, 0},   {18, 1.0f, -107}, {0, 1.0f, -107}, {1, 1.0f, -107}};
    for (const auto& c : cases) EXPECT_EQ(HS_SetParam(h.h, c.kind, c.value), c.rc) << c.kind << " " << c.value;
}

TEST(HandModuleTest, ModelKindsAreSingleBits) {
    Handle h;
    EXPECT_EQ(HS_SetModelFromBuf(h.h, 3, "x", 1), -104);
    EXPECT_EQ(HS_SetModelFromBuf(h.h, 256, "x", 1), -104);
    EXPECT_EQ(HS_SetModelFromBuf(h.h, 1, nullptr, 1), -104);
    EXPECT_EQ(HS_SetModelFromBuf(h.h, 1, "x", -1), -104);
    EXPECT_EQ(HS_SetModel(h.h, 2, nullptr), -104);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(HS_SetModel(h.h, 2, "/nonexistent/hand.model"), -5);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VORPA_E_LOG Fails read model_path: /nonexistent/hand.model\n");
}

TEST(HandModuleTest, RequestRules) {
    Handle h;
    h.LoadBasics();
    vision::HSHandResult r{};
    const cv::Mat f = Frame();
    const struct {
        int64_t request;
        int rc;
        const char* line;
    } cases[] = {
        {32, -112, "VORPA_E_LOG request HAND_MODEL_KEY_POINT_3D, but not init HAND_MODEL_KEY_POINT_3D.\n"},
        {128 | 8, -107, "VORPA_E_LOG request HAND_MODEL_RING, do not request HAND_MODEL_KEY_POINT.\n"},
        {128 | 16, -107, "VORPA_E_LOG request HAND_MODEL_RING, do not request HAND_MODEL_SEGMENT.\n"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Predict(h, f, c.request, &r), c.rc);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    }
    // Gesture without its model fails only after the frame was tracked.
    EXPECT_EQ(Predict(h, f, 4, &r), -112);
    EXPECT_EQ(Predict(h, f, 0, &r), 0);
    EXPECT_EQ(r.hand_count, 1) << "tracked on the earlier frame already";
}

TEST(HandModuleTest, FrameChecks) {
    Handle h;
    h.LoadBasics();
    vision::HSHandResult r{};
    const cv::Mat f = Frame();
    EXPECT_EQ(Predict(h, f, 0, &r, 5), -110);
    EXPECT_EQ(Predict(h, f, 0, &r, 4), -110);
    EXPECT_EQ(Predict(h, f, 0, &r, 1, 0), -104);
    EXPECT_EQ(Predict(h, f, 0, &r, 1, 100), -104) << "a stride shorter than a row";
    EXPECT_EQ(HS_DoPredict(h.h, nullptr, 1, 640, 480, 2560, 0, 0, &r, 0), -111);
    EXPECT_EQ(HS_DoPredict(h.h, f.data, 1, 640, 480, 2560, 0, 0, nullptr, 0), -111);
}

TEST(HandModuleTest, RecordsOfATrackedHand) {
    Handle h;
    h.LoadBasics();
    vision::HSHandResult r{};
    const cv::Mat f = Frame();
    ASSERT_EQ(Predict(h, f, 0, &r), 0);
    ASSERT_EQ(r.hand_count, 1);
    EXPECT_EQ(r.p_hands[0].id, 0);
    EXPECT_EQ(r.p_hands[0].action, 99u) << "gesture not requested";
    EXPECT_LT(r.p_hands[0].rect.left, 310);
    EXPECT_GT(r.p_hands[0].rect.right, 310);
    EXPECT_FALSE(r.p_hands[0].key_points[0].is_detect);
    EXPECT_EQ(r.p_hands[1].action, 99u);
    EXPECT_EQ(r.p_hands[1].segment_data, nullptr);
    vision::HSHandExtraResult e{};
    e.hands[0].index = 7;
    e.hands[1].index = 7;
    ASSERT_EQ(HS_GetHandResultExtra(h.h, &e), 0);
    EXPECT_EQ(e.hand_count, 1);
    EXPECT_EQ(e.hands[0].index, 0) << "the hand's slot";
    EXPECT_EQ(e.hands[1].index, 0) << "an unfilled record holds no slot";
    EXPECT_EQ(e.hands[0].hand_scale, 1.0f);
}

TEST(HandModuleTest, RegionOfInterest) {
    Handle h;
    EXPECT_EQ(HS_SetROI(h.h, 0.5f, 0.0f, 0.9f, 0.5f), -104) << "cannot hold in any frame";
    EXPECT_EQ(HS_SetROI(h.h, std::nanf(""), 0.0f, 0.5f, 0.5f), -104);
    EXPECT_EQ(HS_SetROI(h.h, 0.1f, 0.1f, 0.0f, 0.5f), -104);
    EXPECT_EQ(HS_SetROI(h.h, 0.25f, 0.25f, 0.5f, 0.5f), 0);
    EXPECT_EQ(HS_SetROI(h.h, 0.25f, 0.25f, 0.5f, 0.5f), -104) << "once per handle";
    h.LoadBasics();
    vision::HSHandResult r{};
    const cv::Mat f = Frame();
    const cv::Mat before = f.clone();
    ASSERT_EQ(Predict(h, f, 0, &r), 0);
    EXPECT_EQ(r.hand_count, 1) << "the hand lies inside the region";
    EXPECT_EQ(cv::norm(f, before, cv::NORM_INF), 0.0);
}

TEST(HandModuleTest, RingMemory) {
    Handle h;
    const struct {
        int height, width, mh, mw;
    } cases[] = {{720, 1280, 360, 640}, {1280, 720, 640, 360}, {300, 200, 300, 200}};
    for (const auto& c : cases) {
        vision::HSRingResult* m = HS_MallocResultForRingMemory(h.h, c.height, c.width);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->mask_height, c.mh);
        EXPECT_EQ(m->mask_width, c.mw);
        EXPECT_EQ(HS_GetHandResultForRing(h.h, m), 0);
        EXPECT_EQ(m->ring_count, 0);
        HS_FreeResultForRingMemory(h.h, m);
    }
    EXPECT_EQ(HS_MallocResultForRingMemory(h.h, 0, 10), nullptr);
    vision::HSRingResult empty{};
    EXPECT_EQ(HS_GetHandResultForRing(h.h, &empty), -111);
    EXPECT_EQ(HS_GetHandResultForRing(h.h, nullptr), -111);
    HS_FreeResultForRingMemory(h.h, nullptr);
}

TEST(HandModuleTest, RegisteredTableReachesTheModule) {
    RegisterHandModule();
    const vision::HandApi* api = vision::ModuleRegistry<vision::HandApi>::get();
    ASSERT_NE(api, nullptr);
    void* handle = nullptr;
    ASSERT_EQ(api->HS_CreateHandler(&handle), 0);
    EXPECT_EQ(api->HS_SetParam(handle, 18, 1.0f), -107);
    EXPECT_EQ(api->HS_ReleaseHandle(handle), 0);
    vision::ModuleRegistry<vision::HandApi>::set(nullptr);
}

}  // namespace
}  // namespace hand
}  // namespace vorpa

namespace vorpa {
namespace hand {
namespace {

TEST(HandModuleTest, StillHandAllocatesNothingPerFrameAfterWarmUp) {
    Handle h;
    h.LoadBasics();
    std::vector<int> channels(22, 0);
    ASSERT_EQ(h.Load(8, testing::PackModels({{"hand_kp", testing::KeyPointNet(channels)}}, "hand.keypoint")), 0);
    std::vector<float> prob(48, 0.0f);
    prob[5] = 0.75f;
    ASSERT_EQ(h.Load(4, testing::PackModels({{"hand_gesture", testing::ConstantNet(NetForm::kInt8, 128, "prob", prob)}},
                                            "hand.gesture")),
              0);
    vision::HSHandResult r{};
    const cv::Mat f = Frame();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(Predict(h, f, 4 | 8, &r), 0);
    size_t largest = 0;
    {
        vorpa::testing::AllocationWatch watch;
        for (int i = 0; i < 300; ++i) ASSERT_EQ(Predict(h, f, 4 | 8, &r), 0);
        largest = watch.largest();
    }
    // The engine itself allocates a small dispatch record per run; the
    // module adds nothing of its own.
    size_t engine = 0;
    {
        auto net = testing::LoadPacked(testing::BoxNet(160, 40.0f, 0.0f, -0.3125f));
        ASSERT_TRUE(net);
        net->Inference();
        vorpa::testing::AllocationWatch w;
        net->Inference();
        engine = w.largest();
    }
    EXPECT_LE(largest, engine);
    EXPECT_LE(engine, 128u);
    EXPECT_EQ(r.hand_count, 1);
    EXPECT_EQ(r.p_hands[0].id, 0) << "one detection, tracked after it";
    EXPECT_EQ(r.p_hands[0].action, 5u);
    EXPECT_TRUE(r.p_hands[0].key_points[21].is_detect);
}

}  // namespace
}  // namespace hand
}  // namespace vorpa

namespace vorpa {
namespace hand {
namespace {

TEST(HandModuleTest, DelayedTwoHandSmoothingOfASteadyHand) {
    const std::string kp = testing::PackModels({{"hand_kp", testing::KeyPointNet()}}, "hand.keypoint");
    Handle delayed, plain;
    for (Handle* h : {&delayed, &plain}) {
        h->LoadBasics();
        ASSERT_EQ(h->Load(8, kp), 0);
    }
    const cv::Mat f = Frame();
    for (int frame = 0; frame < 3; ++frame) {
        vision::HSHandResult d{}, p{};
        ASSERT_EQ(HS_DoPredict(delayed.h, f.data, 1, 640, 480, 2560, 0, 8, &d, 2), 0);
        ASSERT_EQ(HS_DoPredict(plain.h, f.data, 1, 640, 480, 2560, 0, 8, &p, 0), 0);
        ASSERT_EQ(d.hand_count, 1);
        EXPECT_EQ(d.p_hands[0].score, 0.99f);
        for (int v = 0; v < 22; ++v) {
            if (frame < 2) {
                // Nothing smoothed yet: the image centre, not detected.
                EXPECT_EQ(d.p_hands[0].key_points[v].x, 320.0f) << frame << " " << v;
                EXPECT_EQ(d.p_hands[0].key_points[v].y, 240.0f);
                EXPECT_FALSE(d.p_hands[0].key_points[v].is_detect);
            } else {
                // A still hand: the mean of three equal points.
                ASSERT_TRUE(p.p_hands[0].key_points[v].is_detect);
                EXPECT_FLOAT_EQ(d.p_hands[0].key_points[v].x, p.p_hands[0].key_points[v].x) << v;
                EXPECT_FLOAT_EQ(d.p_hands[0].key_points[v].y, p.p_hands[0].key_points[v].y) << v;
                EXPECT_TRUE(d.p_hands[0].key_points[v].is_detect);
            }
        }
        if (frame == 2) {
            EXPECT_EQ(d.p_hands[0].rect.left, p.p_hands[0].rect.left);
            EXPECT_EQ(d.p_hands[0].rect.bottom, p.p_hands[0].rect.bottom);
            EXPECT_EQ(d.p_hands[0].rot_angle_bothhand, 0.0f);
        }
    }
}

}  // namespace
}  // namespace hand
}  // namespace vorpa


namespace vorpa {
namespace hand {
namespace {

TEST(HandModuleTest, NarutoGesturesOnlyWhenAdmitted) {
    std::vector<float> prob(48, 0.0f);
    prob[40] = 0.875f;
    const std::string gesture =
        testing::PackModels({{"hand_gesture", testing::ConstantNet(NetForm::kInt8, 128, "prob", prob)}}, "hand.gesture");
    const struct {
        float naruto;
        uint32_t action;
    } cases[] = {{0.0f, 19u}, {1.0f, 40u}};
    for (const auto& c : cases) {
        Handle h;
        h.LoadBasics();
        ASSERT_EQ(h.Load(4, gesture), 0);
        ASSERT_EQ(HS_SetParam(h.h, 12, c.naruto), 0);
        vision::HSHandResult r{};
        ASSERT_EQ(Predict(h, Frame(), 4, &r), 0);
        ASSERT_EQ(r.hand_count, 1);
        EXPECT_EQ(r.p_hands[0].action, c.action) << c.naruto;
    }
}

}  // namespace
}  // namespace hand
}  // namespace vorpa

namespace vorpa {
namespace hand {
namespace {

TEST(HandModuleTest, WristRingThroughTheCFunctions) {
    using vorpa::testing::Tap;
    using vorpa::testing::TestNetBuilder;
    const auto backbone = TestNetBuilder(NetForm::kInt16, 100, 100, 3)
                              .Shift("hm", "data", std::vector<Tap>(21), 0)
                              .Shift("seg", "data", {{0}}, 0)
                              .GlobalPool("g", "data")
                              .Constant("feat", "g", {0.5f, -0.25f})
                              .Build({"hm", "seg", "feat"});
    const auto regressor = TestNetBuilder(NetForm::kFloat, 1, 1, 2 + 109)
                               .GlobalPool("g", "data")
                               .Constant("regressor.trunk.fc_blocks.regressor_fc_2", "g", std::vector<float>(109, 0.0f))
                               .Build({"regressor.trunk.fc_blocks.regressor_fc_2"});
    Handle h;
    h.LoadBasics();
    ASSERT_EQ(h.Load(128, testing::PackModels({{"hand_backbone", backbone}, {"hand_regressor", regressor}},
                                              "hand.lr_ring")),
              0);
    ASSERT_EQ(HS_SetParam(h.h, 17, 6), 0);
    vision::HSHandResult r{};
    ASSERT_EQ(Predict(h, Frame(), 128, &r), 0);
    ASSERT_EQ(r.hand_count, 1);
    EXPECT_TRUE(r.p_hands[0].key_points[0].is_detect) << "the ring path gives key points";
    EXPECT_NE(r.p_hands[0].segment_data, nullptr);
    vision::HSRingResult* m = HS_MallocResultForRingMemory(h.h, 480, 640);
    ASSERT_NE(m, nullptr);
    uint8_t* const owned = m->mask;
    m->rings[0].index = 9;
    ASSERT_EQ(HS_GetHandResultForRing(h.h, m), 0);
    EXPECT_EQ(m->mask, owned) << "the ring call writes into the record's own mask";
    EXPECT_EQ(m->rings[0].index, 0);
    EXPECT_EQ(m->ring_count, 1);
    EXPECT_EQ(m->rings[0].ring_render_mode, 2) << "a wrist ring is always drawn";
    EXPECT_NEAR(m->rings[0].ring_rt_trans[0], 1.0f, 1e-5) << "the mean pose's root joint";
    // The hand's mask inverted: hand pixels 0, the rest 255.
    const cv::Mat mask(m->mask_height, m->mask_width, CV_8UC1, m->mask);
    EXPECT_EQ(mask.at<uchar>(230, 310), 0);
    EXPECT_EQ(mask.at<uchar>(10, 10), 255);
    EXPECT_EQ(HS_FreeResultForRingMemory(h.h, m), 0);
}

}  // namespace
}  // namespace hand
}  // namespace vorpa
