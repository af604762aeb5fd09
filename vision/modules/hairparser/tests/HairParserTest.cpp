#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/api/MattingApi.h"
#include "vision/core/testing/PackageFixtures.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/hairparser/src/HairParser.h"
#include "vision/modules/hairparser/src/HairParserInterface.h"

namespace vorpa {
namespace {

using hair::HairParser;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNetBuilder;

// Per-pixel network: hair = (red - 128) / 64 and skin = (green - 128) / 64,
// whole numbers after the engine's fixed point: red 192 is hair 1, red 128
// hair 0; the same for green and skin.
std::string HairPackage(int w, int h) {
    const testing::TestNet net = TestNetBuilder(NetForm::kInt8, h, w, 3)
                                     .Shift("hair_1", "data", {{2, 0, 0, 1.0f / 64}}, 0)
                                     .Shift("skin", "data", {{1, 0, 0, 1.0f / 64}}, 0)
                                     .Build({"hair_1", "skin"});
    return PackNets({ModelOf("HairSeg", net)}, "hairparser");
}

// RGBA frame: hair rectangle (red 192: hair exactly 1) with an optional skin
// rectangle (green 192) on a neutral ground (128).
std::vector<uint8_t> Frame(int w, int h, const cv::Rect& hairRect, const cv::Rect& skinRect = cv::Rect()) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = hairRect.contains(cv::Point(x, y)) ? 192 : 128;
            p[1] = skinRect.contains(cv::Point(x, y)) ? 192 : 128;
            p[2] = 128;
            p[3] = 255;
        }
    }
    return px;
}

struct Handle {
    void* h = nullptr;
    Handle() { EXPECT_EQ(HP_CreateHandler(&h), 0); }
    ~Handle() { HP_ReleaseHandle(h); }
    int Load(int w = 224, int hh = 128) {
        const std::string bytes = HairPackage(w, hh);
        ::testing::internal::CaptureStdout();
        const int rc = HP_InitModelFromBuf(h, bytes.data(), int(bytes.size()));
        ::testing::internal::GetCapturedStdout();
        return rc;
    }
};

cv::Rect MaskBox(const std::vector<uint8_t>& mask, int w, int h) {
    return cv::boundingRect(cv::Mat(h, w, CV_8UC1, const_cast<uint8_t*>(mask.data())) > 127);
}

TEST(HairParserTest, NetworkSizeFollowsTheFrame) {
    const struct {
        int w, h, minSide, netW, netH;
    } cases[] = {
        {1280, 720, 128, 224, 128}, {720, 1280, 128, 128, 224}, {640, 480, 128, 176, 128},
        {480, 480, 128, 128, 128},  {1536, 512, 128, 384, 128}, {2900, 1000, 128, 256, 128},
        {1280, 720, 200, 352, 200},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        ASSERT_TRUE(hair::NetSizeFor(c.w, c.h, c.minSide, &w, &h)) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.netW) << c.w << "x" << c.h << " S " << c.minSide;
        EXPECT_EQ(h, c.netH) << c.w << "x" << c.h << " S " << c.minSide;
    }
    // Through the interface: minimum side 200, then a 1280 x 720 frame gives
    // a 352 x 200 mask.
    Handle p;
    ASSERT_EQ(p.Load(), 0);
    ASSERT_EQ(HP_SetParamNew(p.h, 1, 200), 0);
    int w = 0, h = 0, ch = 0;
    ASSERT_EQ(HP_GetOutputShapeWithInputShape(p.h, 1280, 720, &w, &h), 0);
    EXPECT_EQ(cv::Size(w, h), cv::Size(352, 200));
    const std::vector<uint8_t> frame = Frame(1280, 720, cv::Rect(0, 0, 10, 10));
    std::vector<uint8_t> alpha(352 * 200);
    ASSERT_EQ(HP_DoHairParseingWithSize(p.h, frame.data(), 0, 1280, 720, 1280 * 4, 0, alpha.data(),
                                        int(alpha.size()), false),
              0);
    ASSERT_EQ(HP_GetOutputShape(p.h, &w, &h, &ch), 0);
    EXPECT_EQ(cv::Size(w, h), cv::Size(352, 200));
    EXPECT_EQ(ch, 1);
    // A short side that would round the long side away is refused.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(HP_SetParamNew(p.h, 1, 7), -104);
    ::testing::internal::GetCapturedStderr();
}

TEST(HairParserTest, MaskRectangleThroughResizeOrientationAndInvert) {
    const struct {
        int orientation;
        bool invert;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {99, true}};
    for (const auto& c : cases) {
        Handle p;
        ASSERT_EQ(p.Load(), 0);
        ASSERT_EQ(HP_SetRefineParam(p.h, 2, 0.0f), 0);  // refine off
        // 1280 x 720 -> 224 x 128: a scale of 5.625.
        const std::vector<uint8_t> frame = Frame(1280, 720, cv::Rect(225, 180, 450, 270));
        std::vector<uint8_t> alpha(224 * 128, 7);
        ASSERT_EQ(HP_DoHairParseing(p.h, frame.data(), 0, 1280, 720, 1280 * 4, c.orientation, alpha.data(), c.invert),
                  0);
        if (c.invert) {
            for (auto& v : alpha) v = uint8_t(255 - v);
        }
        const std::string what = "orientation " + std::to_string(c.orientation);
        const cv::Rect box = MaskBox(alpha, 224, 128);
        EXPECT_NEAR(box.x, 40, 1) << what;
        EXPECT_NEAR(box.y, 32, 1) << what;
        EXPECT_NEAR(box.br().x, 120, 1) << what;
        EXPECT_NEAR(box.br().y, 80, 1) << what;
        // Refine off: trunc(hair x 255) with hair 1 inside and 0 outside.
        EXPECT_EQ(alpha[50 * 224 + 80], 255) << what;
        EXPECT_EQ(alpha[10 * 224 + 10], 0) << what;
    }
}

TEST(HairParserTest, RefineTakesSkinOutAndScalesByGain) {
    Handle p;
    ASSERT_EQ(p.Load(), 0);
    ASSERT_EQ(HP_SetRefineParam(p.h, 3, 1.0f), 0);  // skin kernel 1: no blur
    ASSERT_EQ(HP_SetRefineParam(p.h, 8, 0.5f), 0);  // hair gain
    // Hair on the left half, skin over its top quarter.
    const std::vector<uint8_t> frame = Frame(224, 128, cv::Rect(0, 0, 112, 128), cv::Rect(0, 0, 224, 32));
    std::vector<uint8_t> alpha(224 * 128);
    ASSERT_EQ(HP_DoHairParseing(p.h, frame.data(), 0, 224, 128, 224 * 4, 0, alpha.data(), false), 0);
    EXPECT_EQ(alpha[64 * 224 + 50], 127);   // trunc(min(0.5 x 1, 1) x 255)
    EXPECT_EQ(alpha[10 * 224 + 50], 0);     // skin weight 1.2 x 1 caps at 1
    EXPECT_EQ(alpha[64 * 224 + 200], 0);    // no hair
}

TEST(HairParserTest, ParametersAreStoredByTheirRule) {
    const struct {
        int kind;
        float value;
        float stored;
    } rows[] = {
        {0, 1, 1},     {1, 160, 160}, {2, 0, 0},      {2, 3, 1},     {3, 4, 5},     {3, 5, 5},
        {3, 2.9f, 3},  {4, 0.7f, 0.7f}, {5, 1, 1.2f}, {6, 2, 3},     {7, 2.5f, 2.5f}, {8, 0.25f, 0.25f},
    };
    for (const auto& r : rows) {
        HairParser parser;
        ASSERT_EQ(parser.SetParam(static_cast<hair::HP_ParamType>(r.kind), r.value), 0);
        EXPECT_FLOAT_EQ(parser.storedParam(static_cast<hair::HP_ParamType>(r.kind)), r.stored)
            << "kind " << r.kind << " value " << r.value;
    }
    // Unknown kinds change nothing.
    HairParser parser;
    EXPECT_EQ(parser.SetParam(static_cast<hair::HP_ParamType>(9), 5.0f), 0);
    EXPECT_FLOAT_EQ(parser.storedParam(hair::HP_SkinKernel), 5.0f);
    EXPECT_FLOAT_EQ(parser.storedParam(hair::HP_SkinWeight), 1.2f);
    EXPECT_FLOAT_EQ(parser.storedParam(hair::HP_HairKernel), 1.0f);
}

TEST(HairParserTest, StillSceneStopsTheNetworkAfterTwentyFiveFramesUntilItMoves) {
    HairParser parser;
    const std::string bytes = HairPackage(64, 64);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(parser.InitModelFromBuff(bytes.data(), int(bytes.size())), 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(parser.InitParam(64, 64), 0);
    parser.SetParam(hair::HP_Refine, 0);
    // Textured hair so the flow sees motion when it moves.
    auto scene = [](int dx) {
        cv::Mat img(64, 64, CV_8UC3, cv::Scalar(128, 128, 128));
        for (int y = 16; y < 48; ++y)
            for (int x = 16 + dx; x < 48 + dx; ++x)
                img.at<cv::Vec3b>(y, x) = cv::Vec3b(128, 128, ((x - dx) / 4 + y / 4) % 2 ? 255 : 200);
        return img;
    };
    std::vector<uint8_t> alpha(64 * 64), previous;
    std::vector<int> ran;
    for (int f = 0; f < 28; ++f) {
        ASSERT_EQ(parser.Process(scene(0), kClockwiseRotate_0, alpha.data(), false), 0);
        if (parser.ranNetwork()) ran.push_back(f);
        if (f == 26) {
            // Carried by the (zero) flow: the same mask as before.
            EXPECT_EQ(alpha, previous);
        }
        previous = alpha;
    }
    std::vector<int> want;
    for (int f = 0; f < 26; ++f) want.push_back(f);
    EXPECT_EQ(ran, want);
    ASSERT_EQ(parser.Process(scene(6), kClockwiseRotate_0, alpha.data(), false), 0);
    EXPECT_TRUE(parser.ranNetwork());
    EXPECT_EQ(parser.stillCounter(), 0);
}

TEST(HairParserTest, HairBoxIsEmptyWithoutHairAndMergesContours) {
    cv::Mat none(40, 60, CV_8UC1, cv::Scalar(30));
    EXPECT_EQ(hair::CalcHairBbox(none), cv::Rect());
    cv::Mat two(40, 60, CV_8UC1, cv::Scalar(0));
    cv::rectangle(two, cv::Rect(5, 5, 10, 8), cv::Scalar(200), cv::FILLED);
    cv::rectangle(two, cv::Rect(40, 20, 12, 15), cv::Scalar(200), cv::FILLED);
    two.at<uint8_t>(0, 59) = 255;  // a speck below 0.002 of the largest area
    EXPECT_EQ(hair::CalcHairBbox(two), cv::Rect(5, 5, 47, 30));
    EXPECT_FLOAT_EQ(hair::GetIou(cv::Rect(0, 0, 10, 10), cv::Rect(5, 0, 10, 10)), 50.0f / 150.0f);
    EXPECT_FLOAT_EQ(hair::GetIou(cv::Rect(0, 0, 10, 10), cv::Rect(20, 0, 10, 10)), 0.0f);

    // Through the interface: no hair gives four zeros.
    Handle p;
    ASSERT_EQ(p.Load(), 0);
    const std::vector<uint8_t> empty = Frame(224, 128, cv::Rect());
    std::vector<uint8_t> alpha(224 * 128);
    ASSERT_EQ(HP_DoHairParseing(p.h, empty.data(), 0, 224, 128, 224 * 4, 0, alpha.data(), false), 0);
    float l = -1, r = -1, t = -1, b = -1;
    ASSERT_EQ(HP_GetHairBbox(p.h, &l, &r, &t, &b), 0);
    EXPECT_EQ(std::vector<float>({l, r, t, b}), std::vector<float>({0, 0, 0, 0}));
    EXPECT_EQ(HP_GetHairBbox(p.h, &l, nullptr, &t, &b), -104);
}

TEST(HairParserTest, HairBoxStaysOnStrongOverlapAndJumpsWithout) {
    HairParser parser;
    const std::string bytes = HairPackage(64, 64);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(parser.InitModelFromBuff(bytes.data(), int(bytes.size())), 0);
    ::testing::internal::GetCapturedStdout();
    parser.SetParam(hair::HP_DetectMode, 1);  // still images: every frame runs the network
    parser.SetParam(hair::HP_Refine, 0);
    ASSERT_EQ(parser.InitParam(64, 64), 0);
    auto frame = [](const cv::Rect& r) {
        cv::Mat img(64, 64, CV_8UC3, cv::Scalar(128, 128, 128));
        img(r).setTo(cv::Scalar(128, 128, 192));
        return img;
    };
    std::vector<uint8_t> alpha(64 * 64);
    ASSERT_EQ(parser.Process(frame(cv::Rect(10, 10, 20, 20)), kClockwiseRotate_0, alpha.data(), false), 0);
    EXPECT_EQ(parser.GetHairBbox(), cv::Rect(10, 10, 20, 20));
    // One pixel wider: IoU 20/21, r = IoU^6 = 0.746; width trunc(0.254 x 21 + 0.746 x 20) = 20.
    ASSERT_EQ(parser.Process(frame(cv::Rect(10, 10, 21, 20)), kClockwiseRotate_0, alpha.data(), false), 0);
    EXPECT_EQ(parser.GetHairBbox(), cv::Rect(10, 10, 20, 20));
    // No overlap: the new box replaces the stored one.
    ASSERT_EQ(parser.Process(frame(cv::Rect(40, 40, 12, 12)), kClockwiseRotate_0, alpha.data(), false), 0);
    EXPECT_EQ(parser.GetHairBbox(), cv::Rect(40, 40, 12, 12));
}

// The hair parameter written out plainly: mean lightness of the hair pixels
// (mask above 0.1) times 0.8 over the mean lightness of the frame.
TEST(HairParserTest, HairParameterMatchesAPlainReference) {
    cv::Mat frame(6, 8, CV_8UC3);
    cv::RNG rng(5);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    cv::Mat mask(6, 8, CV_8UC1, cv::Scalar(0));
    mask(cv::Rect(1, 1, 4, 3)).setTo(200);
    mask.at<uint8_t>(5, 7) = 26;  // 26 / 255 > 0.1
    mask.at<uint8_t>(5, 6) = 25;  // not above 0.1
    cv::Mat lab;
    cv::cvtColor(frame, lab, cv::COLOR_BGR2Lab);
    double hairSum = 0, allSum = 0;
    int n = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const double L = lab.at<cv::Vec3b>(y, x)[0];
            allSum += L;
            if (mask.at<uint8_t>(y, x) / 255.0 > 0.1) {
                hairSum += L;
                ++n;
            }
        }
    const double want = (hairSum / n * 0.8) / (allSum / 48 + 0.000001);
    EXPECT_NEAR(hair::PrepareHair(frame, mask), want, 1e-5);
    EXPECT_THROW(hair::PrepareHair(cv::Mat(6, 8, CV_8UC1), mask), cv::Exception);

    // Before any frame the stored 0; later frames are smoothed 0.95 / 0.05.
    Handle p;
    ASSERT_EQ(p.Load(), 0);
    EXPECT_EQ(HP_GetHairParam(p.h), 0.0f);
    EXPECT_EQ(HP_GetHairParam(nullptr), -108.0f);
    const std::vector<uint8_t> frame1 = Frame(224, 128, cv::Rect(20, 20, 100, 60));
    std::vector<uint8_t> alpha(224 * 128);
    ASSERT_EQ(HP_DoHairParseing(p.h, frame1.data(), 0, 224, 128, 224 * 4, 0, alpha.data(), false), 0);
    const float first = HP_GetHairParam(p.h);
    EXPECT_GT(first, 0.1f);
    const float plain = static_cast<HairParser*>(p.h)->GetHairParam();  // stored first, smoothed toward itself
    EXPECT_NEAR(plain, first, 1e-5);
}

TEST(HairParserTest, ModelFilesOfVersionTenUseTheirOwnOutputNames) {
    const testing::TestNet v10 = TestNetBuilder(NetForm::kInt8, 128, 224, 3)
                                     .Shift("771", "data", {{2, 0, 0, 1.0f / 64}}, 0)
                                     .Shift("772", "data", {{1, 0, 0, 1.0f / 64}}, 0)
                                     .Build({"771", "772"});
    const std::string bytes = PackNets({ModelOf("HairSeg", v10)}, "hairparser");
    const std::string v10Path = testing::writeTestFile("hair_v10.0.model", bytes);
    const std::string plainPath = testing::writeTestFile("hair_plain.model", bytes);
    void* h = nullptr;
    ASSERT_EQ(HP_CreateHandler(&h), 0);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int plain = HP_InitModel(h, plainPath.c_str());
    // Under the usual names the outputs are not there: the model is refused
    // when it loads, and a frame finds no model.
    std::vector<uint8_t> untouched(224 * 128, 9);
    const std::vector<uint8_t> some = Frame(224, 128, cv::Rect(0, 0, 100, 128));
    const int plainRun = HP_DoHairParseing(h, some.data(), 0, 224, 128, 224 * 4, 0, untouched.data(), false);
    const int missing = HP_InitModel(h, "/no/such/hair.model");
    const int ten = HP_InitModel(h, v10Path.c_str());
    const std::string log = ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(plain, -105);
    EXPECT_EQ(plainRun, -1);
    EXPECT_EQ(untouched, std::vector<uint8_t>(224 * 128, 9));
    EXPECT_EQ(missing, -5);
    EXPECT_EQ(ten, 0);
    EXPECT_NE(log.find("Fails read model_path: /no/such/hair.model"), std::string::npos) << log;
    ASSERT_EQ(HP_SetRefineParam(h, 2, 0.0f), 0);
    const std::vector<uint8_t> frame = Frame(224, 128, cv::Rect(0, 0, 100, 128));
    std::vector<uint8_t> alpha(224 * 128);
    ASSERT_EQ(HP_DoHairParseing(h, frame.data(), 0, 224, 128, 224 * 4, 0, alpha.data(), false), 0);
    EXPECT_EQ(alpha[50], 255);
    EXPECT_EQ(alpha[150], 0);
    HP_ReleaseHandle(h);
}

TEST(HairParserTest, RefusesBadCallsWithoutTouchingTheParser) {
    Handle p;
    const std::vector<uint8_t> frame = Frame(224, 128, cv::Rect(0, 0, 4, 4));
    std::vector<uint8_t> alpha(224 * 128, 9);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(HP_DoHairParseing(p.h, frame.data(), 0, 224, 128, 224 * 4, 0, alpha.data(), false), -1);
    int w, h, c;
    EXPECT_EQ(HP_GetOutputShape(p.h, &w, &h, &c), -1);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("VORPA_E_LOG handle has not been init successed\n"), std::string::npos);
    ASSERT_EQ(p.Load(), 0);
    ::testing::internal::CaptureStderr();
    const struct {
        const char* name;
        int format, stride;
        bool nullPixels;
        int want;
    } cases[] = {
        {"NV12", 4, 224 * 4, false, -110}, {"grey", 5, 224 * 4, false, -110},
        {"short stride", 0, 224 * 4 - 1, false, -104}, {"3-byte short stride", 2, 224 * 3 - 1, false, -104},
        {"null pixels", 0, 224 * 4, true, -104},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(HP_DoHairParseing(p.h, k.nullPixels ? nullptr : frame.data(), k.format, 224, 128, k.stride, 0,
                                    alpha.data(), false),
                  k.want)
            << k.name;
    }
    EXPECT_EQ(HP_DoHairParseingWithSize(p.h, frame.data(), 0, 224, 128, 224 * 4, 0, alpha.data(), 100, false), -1);
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("VORPA_E_LOG dst_alpha_size is not correct\n"), std::string::npos);
    EXPECT_EQ(alpha, std::vector<uint8_t>(224 * 128, 9));
    EXPECT_EQ(HP_SetParam(p.h, 0, 128), -104);
    EXPECT_EQ(HP_SetParam(nullptr, 10, 10), -108);
    EXPECT_EQ(HP_InitModelFromBuf(p.h, nullptr, 10), -109);
    EXPECT_EQ(HP_ReleaseHandle(nullptr), -108);
}

TEST(HairParserTest, RegisteredTableReachesTheParser) {
    hair::RegisterHairParserModule();
    const vision::HairParseApi* api = vision::ModuleRegistry<vision::HairParseApi>::get();
    ASSERT_NE(api, nullptr);
    void* h = nullptr;
    ASSERT_EQ(api->HP_CreateHandler(&h), 0);
    const std::string bytes = HairPackage(224, 128);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(api->HP_InitModelFromBuf(h, bytes.data(), int64_t(bytes.size())), 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(api->HP_SetRefineParam(h, 2, 0.0f), 0);
    const std::vector<uint8_t> frame = Frame(224, 128, cv::Rect(0, 0, 224, 128));
    std::vector<uint8_t> alpha(224 * 128);
    ASSERT_EQ(api->HP_DoHairParseing(h, frame.data(), 0, 224, 128, 224 * 4, 0, alpha.data(), false), 0);
    EXPECT_EQ(alpha[500], 255);
    EXPECT_EQ(api->HP_ReleaseHandle(h), 0);
    vision::ModuleRegistry<vision::HairParseApi>::set(nullptr);
}

}  // namespace
}  // namespace vorpa
