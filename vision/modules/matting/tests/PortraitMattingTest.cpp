#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "vision/modules/matting/src/PortraitMatting.h"
#include "vision/modules/matting/src/PortraitMattingC.h"
#include "vision/api/MattingApi.h"
#include "vision/modules/matting/src/MattingModuleTable.h"
#include "vision/modules/matting/tests/MattingTestNets.h"

namespace vorpa {
namespace {

using testing::MattingContainer;
using testing::MattingPackage;

// A textured BGRA frame (blue and green noise) with a red "person".
cv::Mat Frame(int w, int h, cv::Rect person, int shift = 0, unsigned seed = 3) {
    cv::Mat noise(h, w + 64, CV_8UC2);
    std::mt19937 rng(seed);
    for (int y = 0; y < noise.rows; ++y)
        for (int x = 0; x < noise.cols; ++x) {
            const int v = static_cast<int>((rng() % 8) * 8);
            noise.at<cv::Vec2b>(y, x) = cv::Vec2b(v, 64 - v);
        }
    cv::Mat frame(h, w, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const cv::Vec2b n = noise.at<cv::Vec2b>(y, x + shift);
            frame.at<cv::Vec4b>(y, x) = cv::Vec4b(n[0], n[1], 0, 255);
        }
    frame(person).setTo(cv::Scalar(0, 0, 255, 255));
    return frame;
}

MP_Args ArgsOf(const cv::Mat& bgra, ScreenOrient orient = kClockwiseRotate_0) {
    MP_Args a{};
    a.base.image = bgra.data;
    a.base.pixel_fmt = kPixelFormat_BGRA8888;
    a.base.image_width = bgra.cols;
    a.base.image_height = bgra.rows;
    a.base.image_stride = static_cast<int32_t>(bgra.step);
    a.base.orient = orient;
    return a;
}

class PortraitMattingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(MP_CreateHandler(&handle), 0); }
    void TearDown() override { EXPECT_EQ(MP_ReleaseHandle(handle), 0); }
    PortraitMatting* module() { return static_cast<PortraitMatting*>(handle); }
    int Load(const std::vector<uint8_t>& model, int kind = 0) {
        return MP_InitModelFromBuf(handle, kind, reinterpret_cast<const char*>(model.data()),
                                   static_cast<int>(model.size()));
    }
    int Run(const cv::Mat& frame, ScreenOrient orient = kClockwiseRotate_0) {
        MP_Args args = ArgsOf(frame, orient);
        alpha.assign(static_cast<size_t>(frame.cols) * frame.rows, 0);
        MP_Ret ret{alpha.data(), 0, 0};
        const int rc = MP_DoPortraitMatting(handle, &args, &ret);
        width = ret.width;
        height = ret.height;
        return rc;
    }
    unsigned char At(int x, int y) const { return alpha[static_cast<size_t>(y) * width + x]; }

    MattingHandle handle = nullptr;
    std::vector<unsigned char> alpha;
    int width = 0, height = 0;
};

TEST(PortraitMattingSizeTest, NetworkInputFollowsTheFrameAspect) {
    struct Case {
        int w, h, s, ew, eh;
    } cases[] = {{720, 1280, 128, 128, 224}, {1280, 720, 128, 224, 128}, {500, 500, 112, 112, 112},
                 {480, 640, 112, 112, 144}, {1080, 1920, 112, 112, 192}};
    for (const Case& c : cases) {
        int w = 0, h = 0;
        PortraitMattingIF::CalNetInputSize(c.s, 16, c.w, c.h, w, h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

TEST_F(PortraitMattingTest, ModelKindsCheckTheInputShape) {
    struct Case {
        int h, w, code, net_size;
    } cases[] = {{224, 128, 0, 128}, {208, 112, 0, 112}, {96, 96, 0, 112}, {100, 100, -109, -1}};
    for (const Case& c : cases) {
        MattingHandle h2 = nullptr;
        ASSERT_EQ(MP_CreateHandler(&h2), 0);
        const std::vector<uint8_t> model = MattingContainer(c.h, c.w);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MP_InitModelFromBuf(h2, 0, reinterpret_cast<const char*>(model.data()),
                                      static_cast<int>(model.size())),
                  c.code)
            << c.h << "x" << c.w;
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (c.code == 0) {
            int s = 0;
            MP_GetParam(h2, MP_NetSize, &s);
            EXPECT_EQ(s, c.net_size);
        } else {
            EXPECT_NE(log.find("VORPA_E_LOG Wrong input shape of model\n"), std::string::npos) << log;
        }
        MP_ReleaseHandle(h2);
    }
}

TEST_F(PortraitMattingTest, GpuPackageAsksForTheGpuAndRunsOnTheCpu) {
    const std::string pkg = MattingPackage("subject_v1", "2.0-gpu", 224, 128);
    ASSERT_FALSE(pkg.empty());
    EXPECT_EQ(MP_InitModelFromBuf(handle, 3, pkg.data(), static_cast<int>(pkg.size())), 0);
    int type = -5;
    MP_GetParam(handle, MP_ForwardType, &type);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(module()->model_version_, "2.0-gpu");
    EXPECT_FALSE(module()->flow_mode_);
    // The video package has another entry name.
    EXPECT_EQ(MP_InitModelFromBuf(handle, 4, pkg.data(), static_cast<int>(pkg.size())), -109);
    const std::string video = MattingPackage("video_v1", "1.0", 224, 128);
    EXPECT_EQ(MP_InitModelFromBuf(handle, 4, video.data(), static_cast<int>(video.size())), 0);
    int mode = -1;
    MP_GetParam(handle, MP_VideoMode, &mode);
    EXPECT_EQ(mode, 0);
}

TEST_F(PortraitMattingTest, ParameterRows) {
    ASSERT_EQ(Load(MattingContainer(224, 128), 2), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MP_SetParam(handle, MP_VideoMode, 1), -104);
    EXPECT_EQ(MP_SetParam(handle, MP_ForwardType, 11), -104);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("video_mode for unrealtime model is not supported..."), std::string::npos);
    EXPECT_NE(log.find("invalid forward type, will use the default value...\n"), std::string::npos);
    int v = 77;
    EXPECT_EQ(MP_SetParam(handle, static_cast<MP_ParamType>(9), 5), 0);
    EXPECT_EQ(MP_GetParam(handle, static_cast<MP_ParamType>(9), &v), 0);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(MP_SetParam(handle, MP_ForwardType, 5), 0);
    MP_GetParam(handle, MP_ForwardType, &v);
    EXPECT_EQ(v, 5);
    // Loaded with type 5 asked for: the facade falls back and says so.
    ASSERT_EQ(Load(MattingContainer(224, 128), 0), 0);
    MP_GetParam(handle, MP_ForwardType, &v);
    EXPECT_EQ(v, 0);
}

TEST_F(PortraitMattingTest, ArgumentErrors) {
    const std::vector<uint8_t> model = MattingContainer(224, 128);
    EXPECT_EQ(MP_InitModelFromBuf(handle, 0, nullptr, 100), -109);
    EXPECT_EQ(MP_InitModelFromBuf(handle, 0, reinterpret_cast<const char*>(model.data()), 0), -109);
    EXPECT_EQ(MP_InitModelFromBuf(nullptr, 0, reinterpret_cast<const char*>(model.data()), 10), -108);
    EXPECT_EQ(MP_CreateHandler(nullptr), -104);
    EXPECT_EQ(MP_InitModel(handle, 0, "/nonexistent/model.bin"), -109);
    const cv::Mat frame = Frame(128, 224, cv::Rect(30, 40, 60, 150));
    int aw, ah;
    EXPECT_EQ(MP_GetAlphaSize(handle, 128, 224, &aw, &ah), -102);
    EXPECT_EQ(Run(frame), -102);
    ASSERT_EQ(Load(model), 0);
    EXPECT_EQ(MP_GetAlphaSize(handle, 0, 224, &aw, &ah), -104);
    MP_Args args = ArgsOf(frame);
    MP_Ret none{nullptr, 0, 0};
    EXPECT_EQ(MP_DoPortraitMatting(handle, &args, &none), -104);
    std::vector<unsigned char> buf(128 * 224);
    MP_Ret ret{buf.data(), 0, 0};
    args.base.image_stride = 128 * 4 - 1;
    EXPECT_EQ(MP_DoPortraitMatting(handle, &args, &ret), -104);
    args = ArgsOf(frame);
    EXPECT_EQ(MP_DoPortraitMatting(nullptr, &args, &ret), -108);
    EXPECT_EQ(MP_DoPortraitMatting(handle, nullptr, &ret), -104);
    EXPECT_EQ(MP_ReleaseHandle(nullptr), 0);
}

TEST_F(PortraitMattingTest, PersonRectangleGivesItsMatteAndBox) {
    ASSERT_EQ(Load(MattingContainer(224, 128)), 0);
    MP_SetParam(handle, MP_EdgeMode, 0);
    const cv::Rect person(30, 40, 60, 150);
    const cv::Mat frame = Frame(128, 224, person);
    MP_Args args = ArgsOf(frame);
    alpha.assign(128 * 224, 0);
    MP_Ret ret{alpha.data(), 0, 0};
    float l, r, t, b;
    ASSERT_EQ(MP_DoPortraitMattingRect(handle, &args, &ret, &l, &r, &t, &b), 0);
    width = ret.width;
    EXPECT_EQ(ret.width, 128);
    EXPECT_EQ(ret.height, 224);
    EXPECT_EQ(At(60, 100), 255);
    EXPECT_EQ(At(10, 10), 0);
    EXPECT_EQ(At(100, 200), 0);
    // Box (30, 40)-(89, 189) grown by one pixel.
    EXPECT_FLOAT_EQ(l, 29.0f / 128);
    EXPECT_FLOAT_EQ(r, 91.0f / 128);
    EXPECT_FLOAT_EQ(t, 39.0f / 224);
    EXPECT_FLOAT_EQ(b, 191.0f / 224);
    args.invert_alpha = true;
    ASSERT_EQ(MP_DoPortraitMattingRect(handle, &args, &ret, &l, &r, &t, &b), 0);
    EXPECT_EQ(At(60, 100), 0);
    EXPECT_EQ(At(10, 10), 255);
}

// Still frames with a refresh period of 15: the network runs on frames 1,
// 15, 29, 43 (the counter wraps to 1, so every 14 frames after the first).
TEST_F(PortraitMattingTest, StillSceneRunsTheNetworkOnRefreshFrames) {
    ASSERT_EQ(Load(MattingContainer(224, 128)), 0);
    const cv::Mat frame = Frame(128, 224, cv::Rect(30, 40, 60, 150));
    std::vector<int> ran;
    for (int n = 1; n <= 45; ++n) {
        const long long before = module()->inference_count_;
        ASSERT_EQ(Run(frame), 0);
        if (module()->inference_count_ != before) ran.push_back(n);
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 15, 29, 43}));
}

TEST_F(PortraitMattingTest, MotionRunsTheNetworkAtOnce) {
    ASSERT_EQ(Load(MattingContainer(224, 128)), 0);
    const cv::Rect person(30, 40, 60, 150);
    ASSERT_EQ(Run(Frame(128, 224, person)), 0);
    ASSERT_EQ(Run(Frame(128, 224, person)), 0);
    EXPECT_EQ(module()->inference_count_, 1);
    ASSERT_EQ(Run(Frame(128, 224, cv::Rect(38, 40, 60, 150), 6)), 0);
    EXPECT_GE(module()->tracker_->GetDiffSum(), module()->motion_threshold_);
    EXPECT_EQ(module()->inference_count_, 2);
}

TEST_F(PortraitMattingTest, VideoModeOffRunsEveryFrameAndASizeChangeRunsAtOnce) {
    ASSERT_EQ(Load(MattingContainer(224, 128)), 0);
    const cv::Mat frame = Frame(128, 224, cv::Rect(30, 40, 60, 150));
    ASSERT_EQ(Run(frame), 0);
    ASSERT_EQ(Run(frame), 0);
    EXPECT_EQ(module()->inference_count_, 1);
    // A new frame size: new per-size state and the network at once.
    ASSERT_EQ(Run(Frame(256, 448, cv::Rect(60, 80, 120, 300))), 0);
    EXPECT_EQ(module()->inference_count_, 2);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 224);
    MP_SetParam(handle, MP_VideoMode, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Run(frame), 0);
    EXPECT_EQ(module()->inference_count_, 5);
}

TEST(PortraitMattingPresenceTest, ScoreHysteresisAndLandscapeInputs) {
    const std::vector<uint8_t> model = MattingContainer(224, 128, true, 0.9f);
    struct Case {
        int w, h;
        bool present_before;
        bool expect_matte;
    } cases[] = {{128, 224, false, false}, {128, 224, true, true}, {224, 128, false, true}};
    for (const Case& c : cases) {
        MattingHandle h = nullptr;
        ASSERT_EQ(MP_CreateHandler(&h), 0);
        ASSERT_EQ(MP_InitModelFromBuf(h, 0, reinterpret_cast<const char*>(model.data()), static_cast<int>(model.size())), 0);
        static_cast<PortraitMatting*>(h)->person_present_ = c.present_before;
        const cv::Mat frame = Frame(c.w, c.h, cv::Rect(c.w / 4, c.h / 4, c.w / 2, c.h / 2));
        MP_Args args = ArgsOf(frame);
        std::vector<unsigned char> a(static_cast<size_t>(c.w) * c.h);
        MP_Ret ret{a.data(), 0, 0};
        ASSERT_EQ(MP_DoPortraitMatting(h, &args, &ret), 0);
        EXPECT_EQ(a[static_cast<size_t>(c.h / 2) * ret.width + c.w / 2] > 200, c.expect_matte) << c.w << "x" << c.h;
        EXPECT_EQ(static_cast<PortraitMatting*>(h)->person_present_, c.expect_matte);
        MP_ReleaseHandle(h);
    }
}

// The matte of a turned frame is the turned matte of the upright frame.
TEST(PortraitMattingOrientationTest, TurnedFramesGiveTurnedMattes) {
    const std::vector<uint8_t> model = MattingContainer(224, 128);
    auto matte = [&](const cv::Mat& frame, ScreenOrient o) {
        MattingHandle h = nullptr;
        MP_CreateHandler(&h);
        MP_InitModelFromBuf(h, 0, reinterpret_cast<const char*>(model.data()), static_cast<int>(model.size()));
        MP_SetParam(h, MP_EdgeMode, 3);
        MP_Args args = ArgsOf(frame, o);
        cv::Mat a(frame.rows, frame.cols, CV_8U, cv::Scalar(0));
        MP_Ret ret{a.data, 0, 0};
        EXPECT_EQ(MP_DoPortraitMatting(h, &args, &ret), 0);
        MP_ReleaseHandle(h);
        return a;
    };
    const cv::Mat upright = Frame(128, 224, cv::Rect(20, 30, 50, 140));
    const cv::Mat reference = matte(upright, kClockwiseRotate_0);
    // Orientation o: the frame must be turned clockwise by o quarter turns.
    const struct {
        ScreenOrient o;
        int to_frame;   // rotation that makes the frame from the upright one
        int to_upright; // rotation that turns the frame's matte upright
    } cases[] = {{kClockwiseRotate_90, cv::ROTATE_90_COUNTERCLOCKWISE, cv::ROTATE_90_CLOCKWISE},
                 {kClockwiseRotate_180, cv::ROTATE_180, cv::ROTATE_180},
                 {kClockwiseRotate_270, cv::ROTATE_90_CLOCKWISE, cv::ROTATE_90_COUNTERCLOCKWISE}};
    for (const auto& c : cases) {
        cv::Mat frame;
        cv::rotate(upright, frame, c.to_frame);
        cv::Mat turned_back;
        cv::rotate(matte(frame, c.o), turned_back, c.to_upright);
        cv::Mat diff;
        cv::absdiff(turned_back, reference, diff);
        double worst = 0;
        cv::minMaxLoc(diff, nullptr, &worst);
        EXPECT_LE(worst, 1.0) << "orientation " << c.o;
    }
}

TEST_F(PortraitMattingTest, BorderRampAndTheCallersMatteStaysAsItWas) {
    ASSERT_EQ(Load(MattingContainer(224, 128)), 0);
    const struct {
        unsigned char in, out;
    } cases[] = {{0, 0}, {115, 0}, {116, 0}, {160, 104}, {215, 254}, {216, 255}, {255, 255}};
    for (const auto& c : cases) {
        std::vector<unsigned char> matte(40 * 30, c.in), out(80 * 60, 9);
        MP_Args args{};
        args.base = {matte.data(), kPixelFormat_GRAY, 40, 30, 40, kClockwiseRotate_0};
        MP_Ret ret{out.data(), 0, 0};
        ASSERT_EQ(MP_ProcessBorder(handle, &args, 80, 60, &ret), 0);
        EXPECT_EQ(ret.width, 80);
        EXPECT_EQ(out[30 * 80 + 40], c.out) << int(c.in);
    }
    cv::Mat pattern(30, 40, CV_8U, cv::Scalar(0));
    cv::circle(pattern, cv::Point(20, 15), 9, cv::Scalar(255), cv::FILLED);
    const cv::Mat before = pattern.clone();
    std::vector<unsigned char> out(40 * 30);
    MP_Args args{};
    args.base = {pattern.data, kPixelFormat_GRAY, 40, 30, 40, kClockwiseRotate_0};
    MP_Ret ret{out.data(), 0, 0};
    ASSERT_EQ(MP_ProcessBorder(handle, &args, 40, 30, &ret), 0);
    EXPECT_EQ(cv::norm(before, pattern, cv::NORM_INF), 0.0);
    args.base.pixel_fmt = kPixelFormat_BGR888;
    EXPECT_EQ(MP_ProcessBorder(handle, &args, 40, 30, &ret), -104);
}

}  // namespace
}  // namespace vorpa

namespace vorpa {
namespace {

// Callers that only know the module table reach the real module.
TEST(PortraitMattingTableTest, RegisteredTableRunsTheModule) {
    RegisterPortraitMattingModule();
    const vision::PortraitMattingApi* api = vision::ModuleRegistry<vision::PortraitMattingApi>::get();
    ASSERT_NE(api, nullptr);
    void* h = nullptr;
    ASSERT_EQ(api->MP_CreateHandler(&h), 0);
    const std::vector<uint8_t> model = testing::MattingContainer(224, 128);
    ASSERT_EQ(api->MP_InitModelFromBuf(h, 0, reinterpret_cast<const char*>(model.data()),
                                       static_cast<int64_t>(model.size())),
              0);
    int32_t aw = 0, ah = 0;
    ASSERT_EQ(api->MP_GetAlphaSize(h, 720, 1280, &aw, &ah), 0);
    EXPECT_EQ(aw, 128);
    EXPECT_EQ(ah, 224);
    const cv::Mat frame = Frame(128, 224, cv::Rect(30, 40, 60, 150));
    vision::MattingArgs args{};
    args.frame = {frame.data, kPixelFormat_BGRA8888, 128, 224, static_cast<int32_t>(frame.step), 0};
    std::vector<uint8_t> a(128 * 224);
    vision::MattingAlpha alpha{a.data(), 0, 0};
    float l, r, t, b;
    ASSERT_EQ(api->MP_DoPortraitMattingRect(h, &args, &alpha, &l, &r, &t, &b), 0);
    EXPECT_EQ(alpha.width, 128);
    EXPECT_GT(a[100 * 128 + 60], 200);
    EXPECT_FLOAT_EQ(l, 29.0f / 128);
    EXPECT_EQ(api->MP_ReleaseHandle(h), 0);
    vision::ModuleRegistry<vision::PortraitMattingApi>::set(nullptr);
}

}  // namespace
}  // namespace vorpa

namespace vorpa {
namespace {

TEST(PortraitMattingRegionTest, EnlargedBoxTakesTheImageAspectInsideTheImage) {
    const cv::Mat image(224, 128, CV_8UC3);
    // 40 x 100 grown by 20 % each way: 48 x 120, then widened to the
    // image's 128:224 aspect and kept inside.
    const cv::Rect r = enlarge_rect(cv::Rect(40, 60, 40, 100), image, 0.1f);
    EXPECT_EQ(r.height, 120);
    EXPECT_EQ(r.width, 120 * 128 / 224);
    EXPECT_EQ(r.x, 36);
    EXPECT_EQ(r.y, 50);
    // Near the corner the box is pushed back inside.
    const cv::Rect c = enlarge_rect(cv::Rect(100, 200, 28, 24), image, 0.1f);
    EXPECT_LE(c.x + c.width, 128);
    EXPECT_LE(c.y + c.height, 224);
    EXPECT_GE(c.x, 0);
}

TEST(PortraitMattingRegionTest, NoRegionGivesAZeroRectangle) {
    PortraitMatting m;
    m.alpha_width_ = 128;
    m.alpha_height_ = 224;
    m.region_ = cv::Rect(100000, 10000, -100000, -10000);
    float l = 1, r = 1, t = 1, b = 1;
    m.GetRectFloat(1, l, r, t, b);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

}  // namespace
}  // namespace vorpa

namespace vorpa {
namespace {

// The video model tracks and smooths at half size when the alpha's long
// side is above 300; the matte comes back to full size.
TEST(PortraitMattingVideoModelTest, HalfSizeTrackingAboveThreeHundred) {
    const std::string pkg = testing::MattingPackage("video_v1", "1.0", 336, 192);
    MattingHandle h = nullptr;
    ASSERT_EQ(MP_CreateHandler(&h), 0);
    ASSERT_EQ(MP_InitModelFromBuf(h, 4, pkg.data(), static_cast<int>(pkg.size())), 0);
    auto* m = static_cast<PortraitMatting*>(h);
    EXPECT_TRUE(m->half_size_tracking_);
    EXPECT_FLOAT_EQ(m->threshold_, 0.05f);
    MP_SetParam(h, MP_EdgeMode, 0);
    const cv::Mat frame = Frame(192, 336, cv::Rect(50, 60, 90, 220));
    std::vector<unsigned char> a(192 * 336);
    MP_Args args = ArgsOf(frame);
    MP_Ret ret{a.data(), 0, 0};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(MP_DoPortraitMatting(h, &args, &ret), 0);
    EXPECT_EQ(ret.width, 192);
    EXPECT_EQ(ret.height, 336);
    EXPECT_EQ(m->tracking_width_, 96);
    EXPECT_EQ(m->tracking_height_, 168);
    EXPECT_EQ(a[170 * 192 + 95], 255);
    EXPECT_EQ(a[10 * 192 + 10], 0);
    EXPECT_EQ(a[320 * 192 + 180], 0);
    MP_ReleaseHandle(h);
}

}  // namespace
}  // namespace vorpa
