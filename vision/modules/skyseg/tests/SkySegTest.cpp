#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/api/SkySegApi.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/skyseg/src/SkySeg.h"
#include "vision/modules/skyseg/src/SkySegInterface.h"

namespace vorpa {
namespace {

using skyseg::SkySeg;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNetBuilder;

// A per-pixel network: background score = blue - 128, sky score = red - 128,
// so a pixel with blue 128 and red 255 is sky (255) and one with blue 255 and
// red 128 is not (0).
std::string SkyPackage(int w, int h, int outChannels = 2) {
    std::vector<testing::Tap> taps = {{0}, {2}};
    if (outChannels == 3) taps.push_back({1});
    const testing::TestNet net = TestNetBuilder(NetForm::kInt8, h, w, 3).Shift("softmax", "data", taps, 0).Build({"softmax"});
    return PackNets({ModelOf("base", net)}, "skyseg");
}

// RGBA frame with a sky rectangle on ground.
std::vector<uint8_t> Frame(int w, int h, const cv::Rect& sky) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            const bool in = sky.contains(cv::Point(x, y));
            p[0] = in ? 255 : 128;  // red
            p[1] = 0;
            p[2] = in ? 128 : 255;  // blue
            p[3] = 255;
        }
    }
    return px;
}

// BGR image at the network size with a textured sky rectangle (texture gives
// the flow something to follow; red stays above blue inside).
cv::Mat Scene(int w, int h, const cv::Rect& sky) {
    cv::Mat img(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool in = sky.contains(cv::Point(x, y));
            const int tex = ((x - sky.x) / 4 + (y - sky.y) / 4) % 2 ? 30 : 0;
            img.at<cv::Vec3b>(y, x) = in ? cv::Vec3b(128, 0, uint8_t(225 + tex)) : cv::Vec3b(255, 0, 128);
        }
    }
    return img;
}

struct Handle {
    void* h = nullptr;
    Handle() { EXPECT_EQ(SS_CreateHandler(&h), 0); }
    ~Handle() { SS_ReleaseHandle(h); }
    int Load(const std::string& bytes) {
        ::testing::internal::CaptureStdout();
        const int rc = SS_InitModelFromBuf(h, bytes.data(), int(bytes.size()));
        ::testing::internal::GetCapturedStdout();
        return rc;
    }
};

cv::Rect MaskBox(const std::vector<uint8_t>& mask, int w, int h) {
    const cv::Mat m(h, w, CV_8UC1, const_cast<uint8_t*>(mask.data()));
    return cv::boundingRect(m > 127);
}

void ExpectNear(const cv::Rect& got, const cv::Rect& want, int tol, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.br().x, want.br().x, tol) << what;
    EXPECT_NEAR(got.br().y, want.br().y, tol) << what;
}

TEST(SkySegTest, MaskRectangleFollowsResizeOrientationAndInversion) {
    const int W = 32, H = 48;
    // The frame at twice the network size; its sky rectangle halves.
    const std::vector<uint8_t> frame = Frame(2 * W, 2 * H, cv::Rect(8, 12, 40, 24));
    const cv::Rect want(4, 6, 20, 12);
    const struct {
        int orientation;
        bool invert;
    } cases[] = {{0, false}, {0, true}, {1, false}, {2, false}, {3, true}, {99, false}};
    for (const auto& c : cases) {
        Handle s;
        ASSERT_EQ(s.Load(SkyPackage(W, H)), 0);
        ASSERT_EQ(SS_SetParam(s.h, W, H), 0);
        std::vector<uint8_t> mask(W * H, 7);
        int contains = -1;
        ASSERT_EQ(SS_DoSkySegment(s.h, frame.data(), 0, 2 * W, 2 * H, 2 * W * 4, c.orientation, mask.data(), c.invert,
                                  true, &contains),
                  0);
        const std::string what = "orientation " + std::to_string(c.orientation) + (c.invert ? " inverted" : "");
        if (c.invert) {
            for (auto& v : mask) v = uint8_t(255 - v);
        }
        ExpectNear(MaskBox(mask, W, H), want, 1, what);
        EXPECT_EQ(mask[7 * W + 10], 255) << what;
        EXPECT_EQ(mask[30 * W + 10], 0) << what;
        // Inverted, the "sky" is the frame around the rectangle: its bounding
        // box is the whole mask and the outer cells are mostly sky.
        EXPECT_EQ(contains, 1) << what;
    }
}

TEST(SkySegTest, StaticSceneRunsTheNetworkOnEverySixthFrame) {
    const int W = 32, H = 48;
    SkySeg seg;
    const std::string bytes = SkyPackage(W, H);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(seg.InitModelFromBuf("", bytes.data(), int(bytes.size())), 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(seg.InitParam(W, H), 0);
    const cv::Mat img = Scene(W, H, cv::Rect(4, 6, 20, 12));
    std::vector<uint8_t> mask(W * H);
    std::vector<int> runs;
    for (int f = 0; f < 13; ++f) {
        const int64_t before = seg.networkRuns();
        ASSERT_EQ(seg.Process(img, 0, mask.data(), false), 0);
        if (seg.networkRuns() > before) runs.push_back(f);
        ExpectNear(MaskBox(mask, W, H), cv::Rect(4, 6, 20, 12), 1, "frame " + std::to_string(f));
    }
    EXPECT_EQ(runs, (std::vector<int>{0, 6, 12}));
}

TEST(SkySegTest, SlowlyMovingSceneWarpsThePreviousMask) {
    const int W = 64, H = 64;
    SkySeg seg;
    const std::string bytes = SkyPackage(W, H);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(seg.InitModelFromBuf("", bytes.data(), int(bytes.size())), 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(seg.InitParam(W, H), 0);
    std::vector<uint8_t> mask(W * H);
    // One pixel a frame to the right: little motion overall, so the frames
    // after the first go without the network and the mask must move anyway.
    for (int f = 0; f < 4; ++f) {
        const cv::Rect sky(16 + f, 16, 24, 24);
        ASSERT_EQ(seg.Process(Scene(W, H, sky), 0, mask.data(), false), 0);
        if (f > 0) {
            EXPECT_EQ(seg.networkRuns(), 1) << f;
        }
        ExpectNear(MaskBox(mask, W, H), sky, 1, "frame " + std::to_string(f));
    }
}

TEST(SkySegTest, ContainsSkyNeedsOneCellMostlySky) {
    const int W = 16, H = 16;
    struct Case {
        const char* name;
        std::vector<uint8_t> mask;
        int want;
    };
    std::vector<Case> cases;
    cases.push_back({"all sky", std::vector<uint8_t>(W * H, 255), 1});
    cases.push_back({"nothing above 230", std::vector<uint8_t>(W * H, 230), 0});
    std::vector<uint8_t> checker(W * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) checker[y * W + x] = (x + y) % 2 ? 255 : 0;
    cases.push_back({"checkerboard", checker, 0});
    std::vector<uint8_t> corner(W * H, 0);
    // A full 4 x 4 block in the corner plus one far pixel that widens the box.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) corner[y * W + x] = 240;
    corner[15 * W + 15] = 240;
    cases.push_back({"dense corner cell", corner, 1});
    std::vector<uint8_t> line(W * H, 0);
    for (int x = 0; x < W; ++x) line[5 * W + x] = 255;
    cases.push_back({"one row (no height)", line, 0});
    for (const auto& c : cases) EXPECT_EQ(SkySeg::ContainsSky(c.mask.data(), W, H), c.want) << c.name;
}

TEST(SkySegTest, RefusesBadCallsWithCodes) {
    const int W = 32, H = 48;
    const std::vector<uint8_t> frame = Frame(W, H, cv::Rect(4, 4, 8, 8));
    std::vector<uint8_t> mask(W * H, 9);
    Handle s;
    int w = 0, h = 0, ch = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SS_GetOutputShape(s.h, &w, &h, &ch), -1);
    EXPECT_EQ(SS_DoSkySegment(s.h, frame.data(), 0, W, H, W * 4, 0, mask.data(), false, false, nullptr), -1);
    ASSERT_EQ(s.Load(SkyPackage(W, H)), 0);
    // Loaded but no size yet.
    EXPECT_EQ(SS_DoSkySegment(s.h, frame.data(), 0, W, H, W * 4, 0, mask.data(), false, false, nullptr), -1);
    EXPECT_EQ(SS_SetParam(s.h, 0, 224), -104);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("VORPA_E_LOG handle has not been inited\n"), std::string::npos) << log;
    ASSERT_EQ(SS_SetParam(s.h, 16, 16), 0);
    // A second call replaces the size.
    ASSERT_EQ(SS_SetParam(s.h, W, H), 0);
    ASSERT_EQ(SS_GetOutputShape(s.h, &w, &h, &ch), 0);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    EXPECT_EQ(ch, 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SS_DoSkySegment(s.h, frame.data(), 0, W, H, W * 4 - 1, 0, mask.data(), false, false, nullptr), -104);
    EXPECT_EQ(SS_DoSkySegment(s.h, nullptr, 0, W, H, W * 4, 0, mask.data(), false, false, nullptr), -104);
    EXPECT_EQ(SS_DoSkySegment(s.h, frame.data(), 0, W, H, W * 4, 0, nullptr, false, false, nullptr), -104);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(mask, std::vector<uint8_t>(W * H, 9));
    EXPECT_EQ(SS_ReleaseHandle(nullptr), 0);
}

TEST(SkySegTest, FailedNetworkRunKeepsTheMaskAndHistory) {
    const int W = 32, H = 48;
    // The output holds three values per pixel, which no sky mask can be read
    // from.
    Handle s;
    ASSERT_EQ(s.Load(SkyPackage(W, H, 3)), 0);
    ASSERT_EQ(SS_SetParam(s.h, W, H), 0);
    const std::vector<uint8_t> frame = Frame(W, H, cv::Rect(4, 4, 8, 8));
    std::vector<uint8_t> mask(W * H, 9);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SS_DoSkySegment(s.h, frame.data(), 0, W, H, W * 4, 0, mask.data(), false, false, nullptr), -105);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(mask, std::vector<uint8_t>(W * H, 9));
}

TEST(SkySegTest, RegisteredTableUnpacksTheGraphFlags) {
    const int W = 32, H = 48;
    skyseg::RegisterSkySegModule();
    const vision::SkySegApi* api = vision::ModuleRegistry<vision::SkySegApi>::get();
    ASSERT_NE(api, nullptr);
    void* h = nullptr;
    ASSERT_EQ(api->SS_CreateHandler(&h), 0);
    const std::string bytes = SkyPackage(W, H);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(api->SS_InitModelFromBuf(h, bytes.data(), int64_t(bytes.size())), 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(api->SS_SetParam(h, W, H), 0);
    // The whole frame is sky: 256 asks for the sky check without inverting.
    const std::vector<uint8_t> frame = Frame(W, H, cv::Rect(0, 0, W, H));
    std::vector<uint8_t> mask(W * H);
    bool flag = false;
    ASSERT_EQ(api->SS_DoSkySegment(h, frame.data(), 0, W, H, W * 4, 0, mask.data(), 256, &flag), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(mask[0], 255);
    EXPECT_EQ(api->SS_ReleaseHandle(h), 0);
    vision::ModuleRegistry<vision::SkySegApi>::set(nullptr);
}

}  // namespace
}  // namespace vorpa
