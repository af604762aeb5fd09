#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/api/ClothesSegApi.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/clothesseg/src/ClothesSegInterface.h"
#include "vision/modules/clothesseg/src/ModuleHandler.h"

namespace vorpa {
namespace {

using module::clothes_seg::ModuleHandler;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNetBuilder;

// Per-pixel network at half resolution: clothes = red - 128, human = green -
// 128 (any positive value saturates to 255 in the module), the presence of a
// person the largest human value.
std::string ClothesPackage(int w, int h) {
    const testing::TestNet net = TestNetBuilder(NetForm::kInt8, h, w, 3)
                                     .Shift("cl", "data", {{0}, {2}}, 0)
                                     .Shift("hu", "data", {{0}, {1}}, 0)
                                     .Pool("clothes_prob", "cl", 2)
                                     .Pool("human_prob", "hu", 2)
                                     .GlobalPool("clothes_exists_prob", "cl")
                                     .GlobalPool("human_exists_prob", "hu")
                                     .Build({"clothes_prob", "human_prob", "clothes_exists_prob", "human_exists_prob"});
    return PackNets({ModelOf("ClothesSeg", net)}, "clothesseg");
}

// RGBA frame: clothes rectangle (red 255) on a person covering the frame
// (green 255); blue stays 128.
std::vector<uint8_t> Frame(int w, int h, const cv::Rect& clothes, int dx = 0) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            const bool in = clothes.contains(cv::Point(x - dx, y));
            // Texture inside so the flow can follow a move.
            p[0] = in ? (((x - dx) / 16 + y / 16) % 2 ? 255 : 220) : 128;
            p[1] = 255;
            p[2] = 128;
            p[3] = 255;
        }
    return px;
}

struct Handle {
    void* h = nullptr;
    Handle() { EXPECT_EQ(ClothesSeg_CreateHandle(&h), 0); }
    ~Handle() { ClothesSeg_ReleaseHandle(h); }
    int Load() {
        const std::string bytes = ClothesPackage(224, 128);
        ::testing::internal::CaptureStdout();
        const int rc = ClothesSeg_LoadModelFromBuff(h, 0, bytes.data(), int(bytes.size()));
        ::testing::internal::GetCapturedStdout();
        return rc;
    }
    ModuleHandler& handler() { return *static_cast<ModuleHandler*>(h); }
};

ClothesSegArgs Args(const std::vector<uint8_t>& px, int w, int h, int orientation = 0, int format = 0) {
    return ClothesSegArgs{px.data(), PixelFormatType(format), w, h, w * 4, ScreenOrient(orientation)};
}

TEST(ClothesSegTest, SizesFollowTheFrameWithSidesOfAtLeastSixteen) {
    const struct {
        int w, h;
        cv::Size net;
    } cases[] = {{720, 1280, {128, 224}}, {1280, 720, {224, 128}}, {1000, 1000, {224, 224}}, {10, 1280, {16, 224}},
                 {1280, 10, {224, 16}}};
    for (const auto& c : cases) {
        EXPECT_EQ(module::clothes_seg::NetSizeFor(c.w, c.h), c.net) << c.w << "x" << c.h;
    }
    Handle s;
    ASSERT_EQ(s.Load(), 0);
    const std::vector<uint8_t> portrait = Frame(720, 1280, cv::Rect(180, 320, 360, 640));
    ClothesSegArgs args = Args(portrait, 720, 1280);
    ClothesSegRet ret{};
    ASSERT_EQ(ClothesSeg_DO(s.h, &args, &ret), 0);
    EXPECT_EQ(s.handler().netSize(), cv::Size(128, 224));
    EXPECT_EQ(s.handler().trackSize(), cv::Size(64, 112));
    EXPECT_EQ(cv::Size(ret.width, ret.height), cv::Size(128, 224));
    // A thin frame still has a usable network and tracking size.
    const std::vector<uint8_t> thin = Frame(10, 1280, cv::Rect(0, 0, 10, 640));
    args = Args(thin, 10, 1280);
    ASSERT_EQ(ClothesSeg_DO(s.h, &args, &ret), 0);
    EXPECT_EQ(cv::Size(ret.width, ret.height), cv::Size(16, 224));
    EXPECT_GE(ret.box.right, ret.box.left);
    EXPECT_LE(ret.box.right, 15);
}

TEST(ClothesSegTest, FirstFrameRunsAndStillSceneCarriesTheMask) {
    Handle s;
    ASSERT_EQ(s.Load(), 0);
    // 448 x 256 -> network 224 x 128, tracking 112 x 64.
    const std::vector<uint8_t> frame = Frame(448, 256, cv::Rect(96, 64, 192, 128));
    ClothesSegArgs args = Args(frame, 448, 256);
    ClothesSegRet first{};
    ASSERT_EQ(ClothesSeg_DO(s.h, &args, &first), 0);
    EXPECT_TRUE(s.handler().ranNetwork());
    EXPECT_FLOAT_EQ(s.handler().humanProbability(), 1.0f);
    const cv::Mat mask(first.height, first.width, CV_8UC1, first.alpha);
    const cv::Rect box = cv::boundingRect(mask > 128);
    EXPECT_NEAR(box.x, 48, 1);
    EXPECT_NEAR(box.y, 32, 1);
    EXPECT_NEAR(box.br().x, 144, 2);
    EXPECT_NEAR(box.br().y, 96, 2);
    // The reported box: tracking box (24..71, 16..47) scaled by 223/111 and 127/63.
    EXPECT_NEAR(first.box.left, 48, 1);
    EXPECT_NEAR(first.box.top, 32, 1);
    EXPECT_NEAR(first.box.right, 143, 1);
    EXPECT_NEAR(first.box.bottom, 95, 1);
    const std::vector<uint8_t> before(first.alpha, first.alpha + first.width * first.height);
    ClothesSegRet second{};
    ASSERT_EQ(ClothesSeg_DO(s.h, &args, &second), 0);
    EXPECT_FALSE(s.handler().ranNetwork());
    EXPECT_EQ(std::vector<uint8_t>(second.alpha, second.alpha + second.width * second.height), before);
    EXPECT_FLOAT_EQ(second.motion_x, 0.0f);
    // The scene moves: the network runs again.
    const std::vector<uint8_t> moved = Frame(448, 256, cv::Rect(96, 64, 192, 128), 24);
    args = Args(moved, 448, 256);
    ASSERT_EQ(ClothesSeg_DO(s.h, &args, &second), 0);
    EXPECT_TRUE(s.handler().ranNetwork());
    EXPECT_GT(second.motion_x, 0.0f);
}

TEST(ClothesSegTest, EmptyMaskGivesAnEmptyBox) {
    Handle s;
    ASSERT_EQ(s.Load(), 0);
    const std::vector<uint8_t> frame = Frame(224, 128, cv::Rect());
    ClothesSegArgs args = Args(frame, 224, 128);
    ClothesSegRet ret{};
    ret.box = AIRect{1, 2, 3, 4};
    ASSERT_EQ(ClothesSeg_DO(s.h, &args, &ret), 0);
    EXPECT_EQ(std::vector<int>({ret.box.left, ret.box.top, ret.box.right, ret.box.bottom}),
              std::vector<int>({0, 0, 0, 0}));
}

TEST(ClothesSegTest, OrientationChangeReshapesAndRestartsTracking) {
    Handle s;
    ASSERT_EQ(s.Load(), 0);
    const std::vector<uint8_t> frame = Frame(448, 256, cv::Rect(96, 64, 192, 128));
    ClothesSegArgs args = Args(frame, 448, 256, 0);
    ClothesSegRet ret{};
    ASSERT_EQ(ClothesSeg_DO(s.h, &args, &ret), 0);
    ASSERT_EQ(ClothesSeg_DO(s.h, &args, &ret), 0);
    EXPECT_FALSE(s.handler().ranNetwork());
    args.orientation = kClockwiseRotate_90;
    ASSERT_EQ(ClothesSeg_DO(s.h, &args, &ret), 0);
    EXPECT_TRUE(s.handler().ranNetwork());  // tracking restarted
    EXPECT_EQ(s.handler().netSize(), cv::Size(224, 128));
    // The turned network still maps the rectangle back to its place.
    EXPECT_NEAR(ret.box.left, 48, 1);
    EXPECT_NEAR(ret.box.bottom, 95, 1);
}

TEST(ClothesSegTest, RefusesBadCallsWithCodes) {
    Handle s;
    const std::vector<uint8_t> frame = Frame(224, 128, cv::Rect(0, 0, 10, 10));
    ClothesSegArgs args = Args(frame, 224, 128);
    ClothesSegRet ret{};
    EXPECT_EQ(ClothesSeg_DO(s.h, &args, &ret), -1);  // not loaded
    ASSERT_EQ(s.Load(), 0);
    EXPECT_EQ(ClothesSeg_SetParamF(s.h, 0, 5.7f), 0);
    EXPECT_EQ(ClothesSeg_SetParamF(s.h, 1, 30.0f), 0);
    EXPECT_EQ(ClothesSeg_SetParamF(s.h, 2, 1.0f), -104);
    EXPECT_EQ(ClothesSeg_SetParamS(s.h, 0, "x"), -113);
    EXPECT_EQ(ClothesSeg_SetParamS(nullptr, 0, "x"), -108);
    ::testing::internal::CaptureStderr();
    ClothesSegArgs bad = args;
    bad.pixel_format = kPixelFormat_NV12;
    EXPECT_EQ(ClothesSeg_DO(s.h, &bad, &ret), -110);
    bad = args;
    bad.stride = 224 * 4 - 1;
    EXPECT_EQ(ClothesSeg_DO(s.h, &bad, &ret), -104);
    bad = args;
    bad.image = nullptr;
    EXPECT_EQ(ClothesSeg_DO(s.h, &bad, &ret), -104);
    EXPECT_EQ(ClothesSeg_DO(s.h, nullptr, &ret), -104);
    EXPECT_EQ(ClothesSeg_DO(s.h, &args, nullptr), -104);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ClothesSeg_DO(nullptr, &args, &ret), -108);
    EXPECT_EQ(ClothesSeg_LoadModelFromBuff(s.h, 0, nullptr, 3), -102);
    EXPECT_EQ(ret.alpha, nullptr);
    EXPECT_EQ(ClothesSeg_ReleaseHandle(nullptr), -108);
}

TEST(ClothesSegTest, ResultMemoryIsZeroFilledAndFreedSafely) {
    ClothesSegRet* ret = ClothesSeg_MallocResultMemory();
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(ret->alpha, nullptr);
    EXPECT_EQ(ret->width, 0);
    EXPECT_EQ(ClothesSeg_FreeResultMemory(ret), 0);
    EXPECT_EQ(ClothesSeg_FreeResultMemory(nullptr), 0);
}

TEST(ClothesSegTest, RegisteredTableReachesTheModule) {
    module::clothes_seg::RegisterClothesSegModule();
    const vision::ClothesSegApi* api = vision::ModuleRegistry<vision::ClothesSegApi>::get();
    ASSERT_NE(api, nullptr);
    void* h = nullptr;
    ASSERT_EQ(api->ClothesSeg_CreateHandle(&h), 0);
    const std::string bytes = ClothesPackage(224, 128);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(api->ClothesSeg_LoadModelFromBuff(h, 0, bytes.data(), int64_t(bytes.size())), 0);
    ::testing::internal::GetCapturedStdout();
    const std::vector<uint8_t> frame = Frame(224, 128, cv::Rect(0, 0, 224, 128));
    const vision::ClothesSegInput in{frame.data(), 0, 224, 128, 224 * 4, 0};
    vision::ClothesSegOutput out{};
    ASSERT_EQ(api->ClothesSeg_DO(h, &in, &out), 0);
    EXPECT_EQ(out.width, 224);
    EXPECT_EQ(out.mask[100], 255);
    EXPECT_EQ(out.right, 223);
    EXPECT_EQ(api->ClothesSeg_ReleaseHandle(h), 0);
    vision::ModuleRegistry<vision::ClothesSegApi>::set(nullptr);
}

}  // namespace
}  // namespace vorpa
