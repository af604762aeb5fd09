#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "vision/core/testing/TestNets.h"
#include "vision/modules/nail/src/NailC.h"
#include "vision/modules/nail/src/NailHandler.h"

namespace vorpa {
namespace module {
namespace nail {
namespace {

using vorpa::testing::NetForm;
using vorpa::testing::Tap;
using vorpa::testing::TestNetBuilder;

TEST(NailClassRulesTest, ConflictsGoToTheBestScorerAndChainsResolveNextPass) {
    // Nails 0 and 1 both prefer class index 2; nail 0 scores higher there.
    // Nail 1's next choice (index 1) is nail 2's choice, where nail 2 wins.
    std::vector<std::vector<int>> prefs = {{2, 0, 1, 3, 4}, {2, 1, 0, 3, 4}, {1, 2, 0, 3, 4}};
    const std::vector<std::vector<double>> scores = {
        {0, 0, 9, 0, 0}, {1, 5, 8, 0, 0}, {0, 7, 2, 0, 0}};
    NailHandler::ResolveClassConflicts(prefs, scores);
    EXPECT_EQ(prefs[0][0], 2);
    EXPECT_EQ(prefs[2][0], 1);
    EXPECT_EQ(prefs[1][0], 0);
}

TEST(NailClassRulesTest, ClassChangesOnTheEleventhFrame) {
    int cls = 2, hold = 0;
    std::vector<int> reported;
    for (int frame = 1; frame <= 12; ++frame) {
        NailHandler::HoldClass(true, cls, hold, 3, cls, hold);
        reported.push_back(cls);
    }
    EXPECT_EQ(reported, std::vector<int>({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3}));
    // One frame back at the old class resets the count.
    cls = 2;
    hold = 0;
    for (int i = 0; i < 5; ++i) NailHandler::HoldClass(true, cls, hold, 3, cls, hold);
    NailHandler::HoldClass(true, cls, hold, 2, cls, hold);
    EXPECT_EQ(hold, 0);
    int c2, h2;
    NailHandler::HoldClass(false, 4, 3, 5, c2, h2);
    EXPECT_EQ(c2, 5);
    EXPECT_EQ(h2, 0);
}

TEST(NailClassRulesTest, PointSmoothingKeepsMoreOfStillPoints) {
    // Moved 0.2 % of the box: 97 % of the old position stays.
    EXPECT_NEAR(NailHandler::SmoothCoordinate(100.2f, 100.0f, 100.0f), 0.03f * 100.2f + 0.97f * 100.0f, 1e-4f);
    // Moved 10 %: 25 % stays.
    EXPECT_NEAR(NailHandler::SmoothCoordinate(110.0f, 100.0f, 100.0f), 0.75f * 110.0f + 0.25f * 100.0f, 1e-4f);
}

TEST(NailClassRulesTest, NailsPointingUpGiveMinusNinetyDegrees) {
    NailHandler h;
    std::vector<AIKeypoint> row(8);
    for (auto& p : row) p = AIKeypoint{50, 100, 1, 1};
    row[0].y = row[4].y = 40;  // tips above the base
    for (int i = 0; i < 20; ++i) h.getNailOrientation({row});
    EXPECT_NEAR(h.crop_.nail_angle, -90.0f, 1e-3f);
}

TEST(NailClassRulesTest, ExtendRectMakesAClippedSquare) {
    EXPECT_EQ(extend_rect(cv::Rect(100, 100, 20, 40), 0.7f, 1000, 1000, 10), cv::Rect(76, 86, 69, 69));
    EXPECT_EQ(extend_rect(cv::Rect(0, 0, 20, 20), 0.7f, 1000, 1000, 10), cv::Rect(0, 0, 28, 28));
    EXPECT_EQ(shift_vec({1, 2, 3}), std::vector<int>({2, 3, 1}));
}

std::string SegPackage() {
    TestNetBuilder b(NetForm::kInt8, 224, 128, 3, "data");
    b.Pool("half", "data", 2);
    b.Shift("nail_seg_BCE_s", "half", {Tap{2}}, 0);
    b.Shift("nail_edge_BCE_s", "half", {Tap{0}}, 0);
    // Class plane 3 (channel 3) bright on red: every nail prefers class 3.
    b.Shift("nail_seg_CE", "half", {Tap{0}, Tap{0}, Tap{0}, Tap{2}, Tap{0}, Tap{0}}, 0);
    b.Shift("hand_seg_BCE_s", "half", {Tap{1}}, 0);
    b.GlobalPool("gp", "data");
    b.Constant("hand_cls_BCE", "gp", {7.0f});
    const auto net = b.Build({"nail_seg_BCE_s", "nail_edge_BCE_s", "nail_seg_CE", "hand_seg_BCE_s", "hand_cls_BCE"});
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("Seg", net)}, "nail.seg");
}

// Heat maps and the nail's own mask from the red channel; constant presence.
std::string KptPackage(float presence) {
    TestNetBuilder b(NetForm::kInt8, 64, 64, 3, "data");
    b.Pool("half", "data", 2);
    b.Shift("final_conv2", "half", std::vector<Tap>(8, Tap{2}), 0);
    b.GlobalPool("gp", "data");
    b.Constant("3034", "gp", {presence});
    b.Shift("3101", "data", {Tap{2}}, 0);
    const auto net = b.Build({"final_conv2", "3034", "3101"});
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("Kpts", net)}, "nail.kpts");
}

class NailKptStageTest : public ::testing::Test {
protected:
    void Load(float presence) {
        ASSERT_EQ(Nail_CreateHandle(&handle), 0);
        const std::string seg = SegPackage(), kpt = KptPackage(presence);
        ASSERT_EQ(Nail_LoadModelFromBuff(handle, kNailModel_Seg, reinterpret_cast<const unsigned char*>(seg.data()),
                                         static_cast<int>(seg.size())),
                  0);
        ASSERT_EQ(Nail_LoadModelFromBuff(handle, kNailModel_Kpts, reinterpret_cast<const unsigned char*>(kpt.data()),
                                         static_cast<int>(kpt.size())),
                  0);
        info = Nail_MallocResultMemory();
    }
    void TearDown() override {
        Nail_FreeResultMemory(info);
        Nail_ReleaseHandle(handle);
    }
    int Run() {
        cv::Mat f(1280, 720, CV_8UC4, cv::Scalar(0, 255, 0, 255));
        f(cv::Rect(100, 200, 120, 200)).setTo(cv::Scalar(0, 255, 255, 255));
        f(cv::Rect(400, 600, 200, 300)).setTo(cv::Scalar(0, 255, 255, 255));
        return Nail_DoPredict(handle, f.data, kPixelFormat_BGRA8888, 720, 1280, static_cast<int>(f.step),
                              kClockwiseRotate_0, info);
    }
    int MaskPixels() const {
        return cv::countNonZero(cv::Mat(info->mask_height, info->mask_width, CV_8U, info->mask) > 95);
    }
    void* handle = nullptr;
    NailInfo* info = nullptr;
};

TEST_F(NailKptStageTest, PresentNailsAreReportedWithClassesPointsAndMasks) {
    Load(0.9f);
    ASSERT_EQ(Run(), 0);
    // Both nails prefer class 3: the better scorer keeps it, the other moves on.
    EXPECT_NE(info->nail_rects[0].right, 0);
    EXPECT_NE(info->nail_rects[1].right, 0);
    EXPECT_EQ(info->nail_rects[2].right, 0);
    EXPECT_TRUE((info->nail_cls[0] == 3) != (info->nail_cls[1] == 3));
    EXPECT_GE(info->nail_cls[0], 1);
    EXPECT_EQ(info->nail_points[0][0].is_detect, 1);
    EXPECT_EQ(info->nail_points[2][0].is_detect, 0);
    EXPECT_GT(MaskPixels(), 1000);
}

TEST_F(NailKptStageTest, AbsentNailsGiveNoBoxesAndAnEmptyMask) {
    Load(0.5f);
    ASSERT_EQ(Run(), 0);
    for (int k = 0; k < MAX_NUM_OF_NAILS; ++k) {
        EXPECT_EQ(info->nail_rects[k].right, 0);
        EXPECT_EQ(info->nail_cls[k], 0);
    }
    EXPECT_EQ(MaskPixels(), 0);
}

// The presence gate at 0.85, with the two 8-bit values either side of it.
TEST(NailPresenceTest, GateAtEightyFivePercent) {
    const struct {
        float presence;
        bool reported;
    } cases[] = {{0.8515625f, true}, {0.84375f, false}};
    for (const auto& c : cases) {
        void* handle = nullptr;
        ASSERT_EQ(Nail_CreateHandle(&handle), 0);
        const std::string seg = SegPackage(), kpt = KptPackage(c.presence);
        ASSERT_EQ(Nail_LoadModelFromBuff(handle, kNailModel_Seg, reinterpret_cast<const unsigned char*>(seg.data()),
                                         static_cast<int>(seg.size())),
                  0);
        ASSERT_EQ(Nail_LoadModelFromBuff(handle, kNailModel_Kpts, reinterpret_cast<const unsigned char*>(kpt.data()),
                                         static_cast<int>(kpt.size())),
                  0);
        NailInfo* info = Nail_MallocResultMemory();
        cv::Mat f(1280, 720, CV_8UC4, cv::Scalar(0, 255, 0, 255));
        f(cv::Rect(400, 600, 200, 300)).setTo(cv::Scalar(0, 255, 255, 255));
        ASSERT_EQ(Nail_DoPredict(handle, f.data, kPixelFormat_BGRA8888, 720, 1280, static_cast<int>(f.step),
                                 kClockwiseRotate_0, info),
                  0);
        EXPECT_EQ(info->nail_rects[0].right != 0, c.reported) << c.presence;
        EXPECT_EQ(static_cast<NailHandler*>(handle)->slot_rect.size(), c.reported ? 1u : 0u);
        Nail_FreeResultMemory(info);
        Nail_ReleaseHandle(handle);
    }
}

}  // namespace
}  // namespace nail
}  // namespace module
}  // namespace vorpa
