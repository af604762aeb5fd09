#include <gtest/gtest.h>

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

// A segmentation package whose outputs copy image channels at half size.
std::string SegPackage() {
    TestNetBuilder b(NetForm::kInt8, 224, 128, 3, "data");
    b.Pool("half", "data", 2);
    b.Shift("nail_seg_BCE_s", "half", {Tap{2}}, 0);
    b.Shift("nail_edge_BCE_s", "half", {Tap{1}}, 0);
    b.Shift("nail_seg_CE", "half", {Tap{0}, Tap{1}, Tap{2}, Tap{0}, Tap{1}, Tap{2}}, 0);
    b.Shift("hand_seg_BCE_s", "half", {Tap{1}}, 0);
    b.GlobalPool("gp", "data");
    b.Constant("hand_cls_BCE", "gp", {7.0f});
    const auto net = b.Build({"nail_seg_BCE_s", "nail_edge_BCE_s", "nail_seg_CE", "hand_seg_BCE_s", "hand_cls_BCE"});
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("Seg", net)}, "nail.seg");
}

class NailHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Nail_CreateHandle(&handle), 0);
        const std::string pkg = SegPackage();
        ASSERT_FALSE(pkg.empty());
        ASSERT_EQ(Nail_LoadModelFromBuff(handle, kNailModel_Seg, reinterpret_cast<const unsigned char*>(pkg.data()),
                                         static_cast<int>(pkg.size())),
                  0);
        info = Nail_MallocResultMemory();
        ASSERT_NE(info, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(Nail_FreeResultMemory(info), 0);
        EXPECT_EQ(Nail_ReleaseHandle(handle), 0);
    }
    int Run(int w, int h, ScreenOrient o = kClockwiseRotate_0) {
        frame.assign(static_cast<size_t>(w) * h * 4, 90);
        return Nail_DoPredict(handle, frame.data(), kPixelFormat_RGBA8888, w, h, w * 4, o, info);
    }
    NailHandler* h() { return static_cast<NailHandler*>(handle); }

    void* handle = nullptr;
    NailInfo* info = nullptr;
    std::vector<unsigned char> frame;
};

TEST_F(NailHandlerTest, SizingFollowsTheFrame) {
    const struct {
        int w, h;
        cv::Size input, output;
        int mask_w, mask_h;
    } cases[] = {{720, 1280, {128, 224}, {64, 112}, 256, 448},
                 {1280, 720, {224, 128}, {112, 64}, 448, 256},
                 {480, 640, {176, 224}, {88, 112}, 352, 448}};
    for (const auto& c : cases) {
        ASSERT_EQ(Run(c.w, c.h), 0) << c.w << "x" << c.h;
        EXPECT_EQ(h()->net_input_, c.input);
        EXPECT_EQ(h()->net_output_, c.output);
        EXPECT_EQ(info->mask_width, c.mask_w);
        EXPECT_EQ(info->mask_height, c.mask_h);
    }
}

TEST_F(NailHandlerTest, MaximumLengthIsRoundedAndKeptWithinTheMaskBuffer) {
    const struct {
        int in, out;
    } cases[] = {{200, 208}, {100, 96}, {300, 224}, {0, 16}, {-50, 16}};
    for (const auto& c : cases) {
        EXPECT_EQ(Nail_SetMaxLength(handle, c.in), 0);
        EXPECT_EQ(h()->max_length_, c.out) << c.in;
    }
    EXPECT_EQ(Nail_SetParam(handle, kNailParam_MaxLength, 100), 0);
    EXPECT_EQ(h()->max_length_, 96);
    // The setting survives the re-initialisation of the next sizing.
    ASSERT_EQ(Run(720, 1280), 0);
    EXPECT_EQ(h()->net_input_.height, 96);
}

TEST_F(NailHandlerTest, ParametersAndTheKeyPointSwitch) {
    EXPECT_EQ(Nail_SetParam(handle, 3, 1), 1);
    EXPECT_EQ(Nail_PredictKpts(handle, 0), 0);
    EXPECT_FALSE(h()->kpts_on_);
    ASSERT_EQ(Run(720, 1280), 0);
    EXPECT_FALSE(h()->kpts_on_);  // not switched back on by the sizing
    EXPECT_EQ(Nail_SetParam(handle, kNailParam_PredictKpts, 7), 0);
    EXPECT_TRUE(h()->kpts_on_);
}

TEST_F(NailHandlerTest, ArgumentErrors) {
    std::vector<unsigned char> px(16 * 16 * 4);
    EXPECT_EQ(Nail_DoPredict(nullptr, nullptr, kPixelFormat_RGBA8888, 16, 16, 64, kClockwiseRotate_0, info), -101);
    EXPECT_EQ(Nail_DoPredict(nullptr, px.data(), kPixelFormat_RGBA8888, 16, 16, 64, kClockwiseRotate_0, info), -108);
    NailInfo no_mask{};
    EXPECT_EQ(Nail_DoPredict(handle, px.data(), kPixelFormat_RGBA8888, 16, 16, 64, kClockwiseRotate_0, &no_mask), -103);
    EXPECT_EQ(Nail_DoPredict(handle, px.data(), kPixelFormat_RGBA8888, 16, 16, 63, kClockwiseRotate_0, info), -104);
    EXPECT_EQ(Nail_DoPredict(handle, px.data(), kPixelFormat_RGBA8888, 0, 16, 64, kClockwiseRotate_0, info), -104);
    EXPECT_EQ(Nail_DoPredict(handle, px.data(), kPixelFormat_GRAY, 16, 16, 64, kClockwiseRotate_0, info), -110);
    EXPECT_EQ(Nail_LoadModelFromBuff(handle, kNailModel_Seg, nullptr, 3), -101);
    EXPECT_EQ(Nail_LoadModel(handle, kNailModel_Seg, nullptr), -101);
    EXPECT_EQ(Nail_LoadModel(handle, kNailModel_Seg, "/nonexistent/nail.model"), -5);
    const unsigned char junk[8] = {1, 2, 3};
    EXPECT_EQ(Nail_LoadModelFromBuff(handle, static_cast<NailModelType>(9), junk, 8), -1);
    EXPECT_EQ(Nail_LoadModelFromBuff(handle, kNailModel_Seg, junk, 8), -5);
    EXPECT_EQ(Nail_FreeResultMemory(nullptr), 0);
    EXPECT_EQ(Nail_ReleaseHandle(nullptr), -108);
    EXPECT_EQ(Nail_SetParam(nullptr, 1, 1), -108);
}

TEST_F(NailHandlerTest, OrientationChangeReinitialisesWithSidesExchanged) {
    ASSERT_EQ(Run(720, 1280), 0);
    const int inits = h()->init_count_;
    EXPECT_EQ(h()->last_reshape_, cv::Size(128, 224));
    ASSERT_EQ(Run(720, 1280), 0);
    EXPECT_EQ(h()->init_count_, inits);
    ASSERT_EQ(Run(720, 1280, kClockwiseRotate_90), 0);
    EXPECT_EQ(h()->init_count_, inits + 1);
    EXPECT_EQ(h()->last_reshape_, cv::Size(224, 128));
}

TEST_F(NailHandlerTest, NoSegmentationNetworkFailsTheFrame) {
    void* bare = nullptr;
    ASSERT_EQ(Nail_CreateHandle(&bare), 0);
    std::vector<unsigned char> px(64 * 64 * 4);
    EXPECT_EQ(Nail_DoPredict(bare, px.data(), kPixelFormat_RGBA8888, 64, 64, 256, kClockwiseRotate_0, info), -1);
    EXPECT_EQ(Nail_ReleaseHandle(bare), 0);
}

// A fixed shape becomes the network size at the next frame and stays it
// across frame sizes, each of which still starts its crops afresh.
TEST_F(NailHandlerTest, FixedShapeBecomesTheNetworkSize) {
    ASSERT_EQ(Run(720, 1280), 0);
    EXPECT_EQ(Nail_SetInputShape(handle, 100, 200), 0);
    ASSERT_EQ(Run(720, 1280), 0);
    EXPECT_EQ(h()->net_input_, cv::Size(96, 208));
    EXPECT_EQ(h()->last_reshape_, cv::Size(96, 208));
    ASSERT_EQ(Run(640, 480), 0);
    EXPECT_EQ(h()->net_input_, cv::Size(96, 208));
    EXPECT_EQ(h()->crop_.crop_rect, cv::Rect(0, 0, 640, 480));
    EXPECT_EQ(Nail_SetInputShape(handle, -1, 5), 0);
    ASSERT_EQ(Run(720, 1280), 0);
    EXPECT_EQ(h()->net_input_, cv::Size(128, 224));
}

TEST(NailGeometryTest, RectangleConversions) {
    const AIRect r = ConvertRect2AIRect(cv::Rect(3, 4, 10, 20));
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.right, 12);
    EXPECT_EQ(r.bottom, 23);
    const bbox_info_ b = ConvertRect2BoxInfo(cv::Rect(3, 4, 10, 21));
    EXPECT_FLOAT_EQ(b.cx, 8.0f);
    EXPECT_FLOAT_EQ(b.cy, 14.5f);
    EXPECT_EQ(ConvertBoxInfo2Rect(b), cv::Rect(3, 4, 10, 21));
}

}  // namespace
}  // namespace nail
}  // namespace module
}  // namespace vorpa
