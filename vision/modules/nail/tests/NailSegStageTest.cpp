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

// Nail map = red, edge = blue, hand map = green, all at half size; the hand
// score a constant.
std::string SegPackage(float hand_score) {
    TestNetBuilder b(NetForm::kInt8, 224, 128, 3, "data");
    b.Pool("half", "data", 2);
    b.Shift("nail_seg_BCE_s", "half", {Tap{2}}, 0);
    b.Shift("nail_edge_BCE_s", "half", {Tap{0}}, 0);
    b.Shift("nail_seg_CE", "half", {Tap{0}, Tap{1}, Tap{2}, Tap{0}, Tap{1}, Tap{2}}, 0);
    b.Shift("hand_seg_BCE_s", "half", {Tap{1}}, 0);
    b.GlobalPool("gp", "data");
    b.Constant("hand_cls_BCE", "gp", {hand_score});
    const auto net = b.Build({"nail_seg_BCE_s", "nail_edge_BCE_s", "nail_seg_CE", "hand_seg_BCE_s", "hand_cls_BCE"});
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("Seg", net)}, "nail.seg");
}

// A green hand over the whole 720 x 1280 BGRA frame with red nails.
cv::Mat HandFrame(const std::vector<cv::Rect>& nails) {
    cv::Mat f(1280, 720, CV_8UC4, cv::Scalar(0, 255, 0, 255));
    for (const cv::Rect& r : nails) f(r).setTo(cv::Scalar(0, 255, 255, 255));
    return f;
}

const cv::Rect kSmall(100, 200, 120, 200), kLarge(400, 600, 200, 400);

class NailSegStageTest : public ::testing::Test {
protected:
    void Load(float score) {
        ASSERT_EQ(Nail_CreateHandle(&handle), 0);
        const std::string pkg = SegPackage(score);
        ASSERT_EQ(Nail_LoadModelFromBuff(handle, kNailModel_Seg, reinterpret_cast<const unsigned char*>(pkg.data()),
                                         static_cast<int>(pkg.size())),
                  0);
        Nail_PredictKpts(handle, 0);
        info = Nail_MallocResultMemory();
    }
    void TearDown() override {
        Nail_FreeResultMemory(info);
        Nail_ReleaseHandle(handle);
    }
    int Run(const cv::Mat& f) {
        return Nail_DoPredict(handle, f.data, kPixelFormat_BGRA8888, f.cols, f.rows, static_cast<int>(f.step),
                              kClockwiseRotate_0, info);
    }
    NailHandler* h() { return static_cast<NailHandler*>(handle); }
    int MaskPixels() const {
        return cv::countNonZero(cv::Mat(info->mask_height, info->mask_width, CV_8U, info->mask) > 95);
    }

    void* handle = nullptr;
    NailInfo* info = nullptr;
};

TEST(NailSharpenTest, FactorGrowsWithTheComponent) {
    EXPECT_FLOAT_EQ(NailHandler::SharpenFactor(8, 10), 1.0f);
    EXPECT_FLOAT_EQ(NailHandler::SharpenFactor(4, 5), 0.015625f);
    EXPECT_NEAR(NailHandler::SharpenFactor(20, 20), 1.69f, 1e-6f);
}

TEST_F(NailSegStageTest, NailsAreFoundAsBoxesInFramePixels) {
    Load(7.0f);
    ASSERT_EQ(Run(HandFrame({kSmall, kLarge})), 0);
    EXPECT_FALSE(h()->flow_done);  // the first frame has nothing to blend with
    ASSERT_EQ(h()->nail_rects_img.size(), 2u);
    // Largest first, each within a couple of output pixels (11 frame pixels).
    const cv::Rect a = h()->nail_rects_img[0], b = h()->nail_rects_img[1];
    EXPECT_NEAR(a.x, kLarge.x, 12);
    EXPECT_NEAR(a.width, kLarge.width, 24);
    EXPECT_NEAR(b.y, kSmall.y, 12);
    EXPECT_TRUE(h()->crop_.tracking);
    EXPECT_LE(h()->crop_.union_box.left, kSmall.x + 12);
    EXPECT_GE(h()->crop_.union_box.bottom, kLarge.y + kLarge.height - 24);
    EXPECT_GT(MaskPixels(), 1000);
    // The second frame blends the carried mask and matches the boxes.
    ASSERT_EQ(Run(HandFrame({kSmall, kLarge})), 0);
    EXPECT_TRUE(h()->flow_done);
    EXPECT_EQ(h()->matched_prev.size(), 2u);
    EXPECT_EQ(h()->matched_pos, std::vector<int>({0, 1}));
}

TEST_F(NailSegStageTest, UnsureHandEmptiesTheBoxesButKeepsTheMask) {
    Load(6.94f);
    ASSERT_EQ(Run(HandFrame({kSmall, kLarge})), 0);
    EXPECT_TRUE(h()->nail_rects_img.empty());
    EXPECT_FALSE(h()->crop_.tracking);
    EXPECT_GT(MaskPixels(), 1000);
}

TEST_F(NailSegStageTest, MatchedBoxesComeBeforeUnmatchedOnes) {
    Load(7.0f);
    ASSERT_EQ(Run(HandFrame({kSmall, kLarge})), 0);
    const cv::Rect small = h()->nail_rects_img[1];
    // Previous boxes: the small nail, and a box touching the large one by
    // about 5 %.
    h()->prev_nail_rects = {small, cv::Rect(kLarge.x + kLarge.width - 20, kLarge.y, 200, 200)};
    ASSERT_LT(cal_IoU(h()->prev_nail_rects[1], kLarge), 0.1f);
    h()->crop_.tracking = false;  // keep the full-frame crop
    h()->crop_.crop_index = 1;
    ASSERT_EQ(Run(HandFrame({kSmall, kLarge})), 0);
    ASSERT_EQ(h()->nail_rects_img.size(), 2u);
    EXPECT_EQ(h()->matched_prev, std::vector<int>({0}));
    EXPECT_NEAR(h()->nail_rects_img[0].x, kSmall.x, 12);
    EXPECT_NEAR(h()->nail_rects_img[1].x, kLarge.x, 12);
}

TEST_F(NailSegStageTest, NetworkOfAnotherShapeGivesNoNails) {
    ASSERT_EQ(Nail_CreateHandle(&handle), 0);
    TestNetBuilder b(NetForm::kInt8, 224, 128, 3, "data");
    b.Shift("nail_seg_BCE_s", "data", {Tap{2}}, 0);  // full size, not half
    b.Shift("nail_edge_BCE_s", "data", {Tap{0}}, 0);
    b.Shift("nail_seg_CE", "data", {Tap{0}}, 0);
    b.Shift("hand_seg_BCE_s", "data", {Tap{1}}, 0);
    b.GlobalPool("gp", "data");
    b.Constant("hand_cls_BCE", "gp", {7.0f});
    const auto net = b.Build({"nail_seg_BCE_s", "nail_edge_BCE_s", "nail_seg_CE", "hand_seg_BCE_s", "hand_cls_BCE"});
    const std::string pkg = vorpa::testing::PackNets({vorpa::testing::ModelOf("Seg", net)}, "nail.seg");
    ASSERT_EQ(Nail_LoadModelFromBuff(handle, kNailModel_Seg, reinterpret_cast<const unsigned char*>(pkg.data()),
                                     static_cast<int>(pkg.size())),
              0);
    info = Nail_MallocResultMemory();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(Run(HandFrame({kSmall})), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("nail segmentation outputs missing or of another shape"), std::string::npos);
    EXPECT_TRUE(h()->nail_rects_img.empty());
    EXPECT_EQ(MaskPixels(), 0);
}

}  // namespace
}  // namespace nail
}  // namespace module
}  // namespace vorpa
