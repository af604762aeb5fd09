#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/api/FaceGanApi.h"
#include "vision/api/ModuleRegistry.h"
#include "vision/core/testing/PackageFixtures.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/facegan/src/FaceEyeTrackerSDK2.h"
#include "vision/modules/facegan/src/GanInterface.h"
#include "vision/modules/facegan/tests/GanTestNets.h"

namespace vorpa {
namespace facegan {
namespace {

constexpr int kW = 320, kH = 240;
const int kLeftIdx[8] = {52, 53, 72, 54, 55, 56, 73, 57};
const int kRightIdx[8] = {61, 60, 75, 59, 58, 63, 76, 62};
const float kTpl[8][2] = {{0.0909f, 0.4664f}, {0.3131f, 0.3274f}, {0.5771f, 0.3092f}, {0.8290f, 0.3881f},
                          {1.0000f, 0.5869f}, {0.7647f, 0.6480f}, {0.5223f, 0.6649f}, {0.2865f, 0.6091f}};

// Package with every network: generators whose colour is linear in the
// input, and a constant classifier scoring 0.25 x 0.5 + 0.375 = 0.5.
std::string GanPackage(float alpha = 1.0f, bool plumpEntry = true) {
    std::vector<vpack::ModelSpec> models = {
        testing::ModelOf("single2double", testnets::Generator4("867", 0.5f, alpha)),
        testing::ModelOf("double2single", testnets::Generator3("903", 1.0f)),
        testing::ModelOf("eyeclass", testnets::Classifier(0.125f, 0.25f, 0.375f)),
    };
    if (plumpEntry) models.push_back(testing::ModelOf("plump", testnets::Generator4("output", -0.5f, alpha)));
    return testing::PackNets(models, "facegan");
}

// 106 landmarks whose eyes are the templates placed by a similarity
// (scale, angle, origin); the left eye's origin at (ox, oy), the right one's
// 110 pixels further along x.  Coordinates are divided by `space`.
std::vector<AIPoint> Face(float ox, float oy, float scale = 60.0f, float angle = 0.1f, float space = 1.0f) {
    std::vector<AIPoint> pts(106);
    for (int i = 0; i < 106; ++i) pts[size_t(i)] = AIPoint{ox + float(i % 10), oy + float(i / 10)};
    const float c = std::cos(angle), s = std::sin(angle);
    auto place = [&](const int* idx, bool left, float x0) {
        for (int i = 0; i < 8; ++i) {
            const float tx = left ? kTpl[i][0] : 1.0f - kTpl[i][0], ty = kTpl[i][1];
            pts[size_t(idx[i])] = AIPoint{(x0 + scale * (c * tx - s * ty)) / space, (oy + scale * (s * tx + c * ty)) / space};
        }
    };
    place(kLeftIdx, true, ox);
    place(kRightIdx, false, ox + 110.0f);
    return pts;
}

cv::Mat Texture(float shift = 0.0f) {
    cv::Mat m(kH, kW, CV_8UC4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float u = float(x) - shift;
            m.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uint8_t>(128 + 90 * std::sin(u * 0.15f) * std::cos(y * 0.11f)),
                                              cv::saturate_cast<uint8_t>(128 + 60 * std::sin(y * 0.2f + u * 0.05f)),
                                              cv::saturate_cast<uint8_t>(100 + 50 * std::cos(u * 0.07f)), 255);
        }
    return m;
}

struct Gan : ::testing::Test {
    void* h = nullptr;
    std::vector<std::vector<AIPoint>> faces;
    vision::FaceGanInput in{};
    vision::FaceGanOutput out{};
    cv::Mat frame = Texture();

    void SetUp() override { ASSERT_EQ(Gan_CreateHandler(&h), 0); }
    void TearDown() override { EXPECT_EQ(Gan_ReleaseHandle(h), 0); }
    FaceEyeTrackerSDK2& tracker() { return *static_cast<FaceEyeTrackerSDK2*>(h); }
    void Load(unsigned long flags, const std::string& pkg = GanPackage(), int maxFaces = 2) {
        ASSERT_FALSE(pkg.empty());
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(Gan_InitModelFromBuf(h, pkg.data(), pkg.size(), flags, maxFaces), 0);
        ::testing::internal::GetCapturedStderr();
    }
    void SetFaces(std::vector<std::vector<AIPoint>> f, int space = 1) {
        faces = std::move(f);
        in = vision::FaceGanInput{};
        in.face_count = int(faces.size());
        for (size_t i = 0; i < faces.size(); ++i) {
            in.face_ids[i] = int(10 + i);
            in.face_points[i] = faces[i].data();
        }
        in.frame_width = kW / space;
        in.frame_height = kH / space;
        in.width = kW;
        in.height = kH;
    }
    int Do(unsigned long flags) {
        in.pixels = frame.data;
        in.bytes_per_row = int(frame.step);
        return Gan_DoFaceGan(h, &in, flags, &out);
    }
    const TrackingObject2* Object(int faceId, bool left) {
        const auto it = tracker().tracked().find(int64_t{faceId} * 2 + (left ? 0 : 1));
        return it == tracker().tracked().end() ? nullptr : it->second;
    }
};

TEST_F(Gan, ObjectTypesFollowFlagsAndLoadedNetworks) {
    struct Row {
        unsigned long load, detect;
        int left, right;  // -1: not looked at
    } rows[] = {
        {0x30, 0x10, 7, -1}, {0xFF, 0x30, 7, 8}, {0xFF, 0x05, 3, 0}, {0x33, 0x05, 1, 0}, {0x33, 0x04, 0, 0},
        {0xFF, 0x40, 9, 0},  {0xFF, 0x0A, 0, 6}, {0xFF, 0x81, 1, 10}, {0xFF, 0x04, 2, 0}, {0x03, 0x20, 0, 0},
    };
    for (const Row& r : rows) {
        void* fresh = nullptr;
        ASSERT_EQ(Gan_CreateHandler(&fresh), 0);
        std::swap(h, fresh);
        Load(r.load);
        SetFaces({Face(60, 80)});
        ASSERT_EQ(Do(r.detect), 0);
        EXPECT_EQ(out.count, 2);
        EXPECT_EQ(out.results[0].object_type, r.left) << std::hex << r.load << " " << r.detect;
        if (r.right >= 0) {
            EXPECT_EQ(out.results[1].object_type, r.right) << std::hex << r.load << " " << r.detect;
        }
        if (r.left == 0) {
            EXPECT_EQ(out.results[0].pixels, nullptr);
        }
        std::swap(h, fresh);
        EXPECT_EQ(Gan_ReleaseHandle(fresh), 0);
    }
}

TEST_F(Gan, AFlagChangeRestartsEveryObject) {
    Load(0xFF);
    SetFaces({Face(60, 80)});
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Do(0x05), 0);
    ASSERT_NE(Object(10, true), nullptr);
    EXPECT_EQ(Object(10, true)->frameCount, 3);
    ASSERT_EQ(Do(0x01), 0);
    ASSERT_NE(Object(10, true), nullptr);
    EXPECT_EQ(Object(10, true)->type, kLeftDouble);
    EXPECT_EQ(Object(10, true)->frameCount, 1);
    // A face that leaves frees its objects for the next one.
    SetFaces({Face(70, 90)});
    in.face_ids[0] = 77;
    ASSERT_EQ(Do(0x01), 0);
    EXPECT_EQ(Object(10, true), nullptr);
    ASSERT_NE(Object(77, true), nullptr);
    EXPECT_EQ(Object(77, true)->frameCount, 1);
}

TEST_F(Gan, AStillFaceReusesItsResultUntilTheEyeMoves) {
    Load(0xFF);
    SetFaces({Face(60, 80)});
    ASSERT_EQ(Do(0x01), 0);
    EXPECT_EQ(tracker().networkRuns(), 1);
    const cv::Mat first = Object(10, true)->result.clone();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Do(0x01), 0);
        EXPECT_EQ(tracker().networkRuns(), 1) << i;
        EXPECT_EQ(cv::norm(Object(10, true)->result, first, cv::NORM_INF), 0.0) << i;
    }
    // The texture moves under the still landmarks: the flow is large.
    frame = Texture(6.0f);
    ASSERT_EQ(Do(0x01), 0);
    EXPECT_EQ(tracker().networkRuns(), 2);
    EXPECT_GT(cv::norm(Object(10, true)->result, first, cv::NORM_INF), 20.0);
    // Tracking off: the networks run on every frame.
    ASSERT_EQ(Gan_SetParam(h, 0, 0.0f), 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Do(0x01), 0);
    EXPECT_EQ(tracker().networkRuns(), 4);
}

TEST_F(Gan, SetParamClampsAndRounds) {
    struct Row {
        unsigned kind;
        float value;
        float (*read)(FaceEyeTrackerSDK2&);
        float expected;
    } rows[] = {
        {1, 1.7f, [](FaceEyeTrackerSDK2& t) { return t.doubleWeight(); }, 1.0f},
        {1, -2.0f, [](FaceEyeTrackerSDK2& t) { return t.doubleWeight(); }, 0.0f},
        {1, NAN, [](FaceEyeTrackerSDK2& t) { return t.doubleWeight(); }, 0.0f},
        {2, 0.25f, [](FaceEyeTrackerSDK2& t) { return t.plumpWeight(); }, 0.25f},
        {3, 0.4f, [](FaceEyeTrackerSDK2& t) { return float(t.classifyPeriod()); }, 1.0f},
        {3, 2.6f, [](FaceEyeTrackerSDK2& t) { return float(t.classifyPeriod()); }, 3.0f},
        {4, -5.0f, [](FaceEyeTrackerSDK2& t) { return float(t.classifyLimit()); }, 1.0f},
        {5, -1.0f, [](FaceEyeTrackerSDK2& t) { return float(t.classifyPhase()); }, 0.0f},
        {5, 1e12f, [](FaceEyeTrackerSDK2& t) { return float(t.classifyPhase()); }, float(INT32_MAX)},
        {0, 0.4f, [](FaceEyeTrackerSDK2& t) { return float(t.trackingOn()); }, 0.0f},
        {0, 0.6f, [](FaceEyeTrackerSDK2& t) { return float(t.trackingOn()); }, 1.0f},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Gan_SetParam(h, r.kind, r.value), 0);
        EXPECT_EQ(r.read(tracker()), r.expected) << r.kind << " " << r.value;
    }
    EXPECT_EQ(Gan_SetParam(h, 42, 3.0f), 0);
    EXPECT_EQ(Gan_SetParam(nullptr, 1, 3.0f), -16);
}

TEST_F(Gan, LoadersCheckTheirArguments) {
    const std::string pkg = GanPackage();
    EXPECT_EQ(Gan_InitModelFromBuf(h, pkg.data(), pkg.size(), 0xFF, 0), -104);
    EXPECT_EQ(Gan_InitModelFromBuf(h, nullptr, pkg.size(), 0xFF, 2), -104);
    EXPECT_EQ(Gan_InitModelFromBuf(h, pkg.data(), 100000001ul, 0xFF, 2), -104);
    EXPECT_EQ(Gan_InitModelFromBuf(nullptr, pkg.data(), pkg.size(), 0xFF, 2), -16);
    EXPECT_EQ(Gan_InitModel(h, nullptr, 0xFF, 2), -17);
    EXPECT_EQ(Gan_InitModel(nullptr, "x", 0xFF, 2), -16);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Gan_InitModel(h, "/no/such/gan.model", 0xFF, 2), -5);
    EXPECT_EQ(Gan_InitModelFromBuf(h, "garbage", 7, 0xFF, 2), -5);
    const std::string noPlump = testing::PackNets({testing::ModelOf("eyeclass", testnets::Classifier(0, 0, 0))}, "facegan");
    EXPECT_EQ(Gan_InitModelFromBuf(h, noPlump.data(), noPlump.size(), 0x0C, 2), -5);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("VORPA_E_LOG Fails read model_path: /no/such/gan.model"), std::string::npos) << err;
    EXPECT_NE(err.find("VORPA_E_LOG InitModel fails"), std::string::npos) << err;
    EXPECT_FALSE(tracker().initialised());
    // From a file, max faces 0 becomes 1.
    const std::string path = testing::writeTestFile("facegan.model", pkg);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Gan_InitModel(h, path.c_str(), 0xFF, 0), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(tracker().maxFaces(), 1);
    EXPECT_EQ(tracker().poolSize(), 2u);
    EXPECT_TRUE(tracker().initialised());
}

TEST_F(Gan, PlumpIsReadFromSingleToDoubleWhenThePackageHasNoPlumpEntry) {
    testing::TestNet both = testnets::Generator4("867", 0.5f, 1.0f);
    both.config.replace(0, 4, "1 3\n");
    both.config += "Eltwise output half half output 4 0 0\n";
    const std::string pkg = testing::PackNets({testing::ModelOf("single2double", both)}, "facegan");
    Load(0x0F, pkg);
    SetFaces({Face(60, 80)});
    ASSERT_EQ(Do(0x04), 0);
    EXPECT_EQ(out.results[0].object_type, kLeftPlump);
    // Without a blob named "output" the plump network cannot be built.
    const std::string partOnly = GanPackage(1.0f, false);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Gan_InitModelFromBuf(h, partOnly.data(), partOnly.size(), 0x0C, 2), -5);
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("InitModel mPlumpSDK failed."), std::string::npos) << err;
}

TEST_F(Gan, EyeLandmarksLandOnTheTemplateInTheCrop) {
    Load(0xFF);
    for (int space : {1, 2}) {
        SetFaces({Face(60, 80, 64.0f, 0.2f, float(space))}, space);
        ASSERT_EQ(Do(0x03), 0);
        for (int side = 0; side < 2; ++side) {
            const vision::FaceGanResult& r = out.results[side];
            const int* idx = side == 0 ? kLeftIdx : kRightIdx;
            for (int i = 0; i < 8; ++i) {
                const AIPoint p = faces[0][size_t(idx[i])];
                const float x = r.affine[0] * p.x + r.affine[1] * p.y + r.affine[2];
                const float y = r.affine[3] * p.x + r.affine[4] * p.y + r.affine[5];
                const float tx = side == 0 ? kTpl[i][0] : 1.0f - kTpl[i][0];
                EXPECT_NEAR(x, 24.0f + 80.0f * tx, 0.5f) << space << " " << side << " " << i;
                EXPECT_NEAR(y, 24.0f + 80.0f * kTpl[i][1], 0.5f) << space << " " << side << " " << i;
            }
        }
    }
}

TEST_F(Gan, CropTransformOfLandmarksInAnotherSpaceOnEachAxis) {
    // Landmarks given in a space half as wide as the frame and as high: a
    // landmark (x, y) is the frame point (2x, y), and the reported transform
    // still carries it onto the template.
    Load(0xFF);
    std::vector<AIPoint> face = Face(60, 80, 64.0f, 0.2f);
    for (AIPoint& p : face) p.x /= 2.0f;
    SetFaces({face});
    in.frame_width = kW / 2;
    in.frame_height = kH;
    ASSERT_EQ(Do(0x03), 0);
    for (int side = 0; side < 2; ++side) {
        const vision::FaceGanResult& r = out.results[side];
        const int* idx = side == 0 ? kLeftIdx : kRightIdx;
        for (int i = 0; i < 8; ++i) {
            const AIPoint p = faces[0][size_t(idx[i])];
            const float x = r.affine[0] * p.x + r.affine[1] * p.y + r.affine[2];
            const float y = r.affine[3] * p.x + r.affine[4] * p.y + r.affine[5];
            const float tx = side == 0 ? kTpl[i][0] : 1.0f - kTpl[i][0];
            EXPECT_NEAR(x, 24.0f + 80.0f * tx, 0.5f) << side << " " << i;
            EXPECT_NEAR(y, 24.0f + 80.0f * kTpl[i][1], 0.5f) << side << " " << i;
        }
    }
}

TEST_F(Gan, TheRightEntryIsTheResultTurnedBack) {
    Load(0xFF, GanPackage(-1.0f));  // alpha -1: the generators keep their input
    ASSERT_EQ(Gan_SetParam(h, 0, 0.0f), 0);
    SetFaces({Face(60, 80)});
    for (int call = 0; call < 2; ++call) {  // the orientation holds from call to call
        ASSERT_EQ(Do(0x03), 0);
        for (int side = 0; side < 2; ++side) {
            const vision::FaceGanResult& r = out.results[side];
            ASSERT_NE(r.pixels, nullptr);
            EXPECT_EQ(r.width, 128);
            EXPECT_EQ(r.channels, 3);
            EXPECT_EQ(r.box[0], 0);
            EXPECT_EQ(r.box[1], 16);
            EXPECT_EQ(r.box[2], 127);
            EXPECT_EQ(r.box[3], 79);
            cv::Mat warped, rgb;
            cv::warpAffine(frame, warped, cv::Mat(2, 3, CV_32F, const_cast<float*>(r.affine)), cv::Size(128, 128),
                           cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
            cv::cvtColor(warped, rgb, cv::COLOR_RGBA2RGB);
            const cv::Mat got(128, 128, CV_8UC3, const_cast<uint8_t*>(r.pixels));
            EXPECT_LE(cv::norm(got.rowRange(16, 80), rgb.rowRange(16, 80), cv::NORM_INF), 1.0) << call << " " << side;
        }
    }
}

// The crop of the frame as the module cuts it: RGB, warped by `affine`.
cv::Mat CropOf(const cv::Mat& rgba, const float* affine) {
    cv::Mat warped, rgb;
    cv::warpAffine(rgba, warped, cv::Mat(2, 3, CV_32F, const_cast<float*>(affine)), cv::Size(128, 128),
                   cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    cv::cvtColor(warped, rgb, cv::COLOR_RGBA2RGB);
    return rgb;
}

TEST_F(Gan, BgraFramesGiveTheSameCropAsRgba) {
    Load(0xFF, GanPackage(-1.0f));
    ASSERT_EQ(Gan_SetParam(h, 0, 0.0f), 0);
    SetFaces({Face(60, 80)});
    const cv::Mat rgba = frame.clone();
    cv::cvtColor(rgba, frame, cv::COLOR_RGBA2BGRA);
    in.bgra = 1;
    ASSERT_EQ(Do(0x01), 0);
    const cv::Mat got(128, 128, CV_8UC3, const_cast<uint8_t*>(out.results[0].pixels));
    EXPECT_LE(cv::norm(got.rowRange(16, 80), CropOf(rgba, out.results[0].affine).rowRange(16, 80), cv::NORM_INF),
              1.0);
}

TEST_F(Gan, WeightsBlendTheGeneratedBandWithTheCrop) {
    struct Row {
        unsigned kind;
        float weight;
        unsigned long flags;
        int rowsFrom, rowsTo;  // rows that must equal the crop
    } rows[] = {{2, 0.0f, 0x04, 64, 128}, {1, 0.0f, 0x05, 16, 64}};
    for (const Row& r : rows) {
        void* fresh = nullptr;
        ASSERT_EQ(Gan_CreateHandler(&fresh), 0);
        std::swap(h, fresh);
        Load(0xFF);
        ASSERT_EQ(Gan_SetParam(h, 0, 0.0f), 0);
        ASSERT_EQ(Gan_SetParam(h, r.kind, r.weight), 0);
        SetFaces({Face(60, 80)});
        ASSERT_EQ(Do(r.flags), 0);
        const cv::Mat got(128, 128, CV_8UC3, const_cast<uint8_t*>(out.results[0].pixels));
        const cv::Mat crop = CropOf(frame, out.results[0].affine);
        EXPECT_LE(cv::norm(got.rowRange(r.rowsFrom, r.rowsTo), crop.rowRange(r.rowsFrom, r.rowsTo), cv::NORM_INF), 1.0)
            << r.kind;
        // Weight 1 (the default) keeps the generated colours: the band differs.
        Load(0xFF);
        ASSERT_EQ(Gan_SetParam(h, 0, 0.0f), 0);
        ASSERT_EQ(Do(r.flags), 0);
        const cv::Mat full(128, 128, CV_8UC3, const_cast<uint8_t*>(out.results[0].pixels));
        EXPECT_GT(cv::norm(full.rowRange(r.rowsFrom, r.rowsTo), crop.rowRange(r.rowsFrom, r.rowsTo), cv::NORM_INF), 10.0)
            << r.kind;
        std::swap(h, fresh);
        EXPECT_EQ(Gan_ReleaseHandle(fresh), 0);
    }
}

TEST_F(Gan, ClassifierRunsOnItsPeriodPhaseAndLimit) {
    Load(0x30);
    ASSERT_EQ(Gan_SetParam(h, 3, 2.0f), 0);
    ASSERT_EQ(Gan_SetParam(h, 5, 0.0f), 0);
    SetFaces({Face(60, 80)});
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Do(0x10), 0);
    ASSERT_NE(Object(10, true), nullptr);
    EXPECT_EQ(Object(10, true)->classifyCount, 3);  // frames 0, 2, 4
    EXPECT_FLOAT_EQ(out.results[0].double_rate, 0.5f);
    EXPECT_EQ(out.results[0].plump_rate, 0.0f);
    EXPECT_EQ(out.results[0].object_type, kLeftClassify);
    ASSERT_EQ(Gan_SetParam(h, 4, 2.0f), 0);
    ASSERT_EQ(Do(0x30), 0);  // new flags: counts restart
    for (int i = 0; i < 6; ++i) ASSERT_EQ(Do(0x30), 0);
    EXPECT_EQ(Object(10, true)->classifyCount, 2);
    EXPECT_EQ(Object(10, false)->classifyCount, 2);
}

TEST_F(Gan, CallsWithBadInputAnswerWithoutTouchingTheFrame) {
    SetFaces({Face(60, 80)});
    out.count = 99;
    EXPECT_EQ(Do(0x01), -109);  // not loaded: output zeroed first
    EXPECT_EQ(out.count, 0);
    Load(0xFF);
    struct Row {
        const char* what;
        std::function<void(vision::FaceGanInput&)> change;
        unsigned long flags;
    } rows[] = {
        {"flags without low bits", [](vision::FaceGanInput&) {}, 0x100},
        {"pixel format 2", [](vision::FaceGanInput& i) { i.bgra = 2; }, 0x01},
        {"11 faces", [](vision::FaceGanInput& i) { i.face_count = 11; }, 0x01},
        {"negative face count", [](vision::FaceGanInput& i) { i.face_count = -1; }, 0x01},
        {"landmark width 0", [](vision::FaceGanInput& i) { i.frame_width = 0; }, 0x01},
        {"landmark height 0", [](vision::FaceGanInput& i) { i.frame_height = 0; }, 0x01},
        {"image width 0", [](vision::FaceGanInput& i) { i.width = 0; }, 0x01},
        {"stride below a row", [](vision::FaceGanInput& i) { i.bytes_per_row = kW * 4 - 1; }, 0x01},
        {"null landmarks", [](vision::FaceGanInput& i) { i.face_points[0] = nullptr; }, 0x01},
    };
    ::testing::internal::CaptureStderr();
    for (const Row& r : rows) {
        vision::FaceGanInput bad = in;
        bad.pixels = frame.data;
        bad.bytes_per_row = int(frame.step);
        r.change(bad);
        EXPECT_EQ(Gan_DoFaceGan(h, &bad, r.flags, &out), -104) << r.what;
    }
    ::testing::internal::GetCapturedStderr();
    vision::FaceGanInput noPixels = in;
    noPixels.pixels = nullptr;
    EXPECT_EQ(Gan_DoFaceGan(h, &noPixels, 0x01, &out), -104);
    EXPECT_EQ(Gan_DoFaceGan(h, nullptr, 0x01, &out), -104);
    EXPECT_EQ(Do(0x01) , 0);
    EXPECT_EQ(Gan_DoFaceGan(h, &in, 0x01, nullptr), -104);
    EXPECT_EQ(Gan_DoFaceGan(nullptr, &in, 0x01, &out), -16);
    EXPECT_EQ(Gan_ReleaseHandle(nullptr), -16);
}

TEST_F(Gan, TheCountIsTwicePerFaceEvenForEyesWithoutObjects) {
    Load(0xFF);
    SetFaces({Face(30, 60), Face(40, 120)});
    ASSERT_EQ(Do(0x05), 0);
    EXPECT_EQ(out.count, 4);
    EXPECT_EQ(out.results[0].face_id, 10);
    EXPECT_EQ(out.results[2].face_id, 11);
    EXPECT_EQ(out.results[2].object_type, kLeftDoublePlump);
    for (int k : {1, 3}) {
        EXPECT_EQ(out.results[k].object_type, 0);
        EXPECT_EQ(out.results[k].pixels, nullptr);
    }
    // Max faces 2 gives four objects: a third face finds none.
    SetFaces({Face(30, 60), Face(40, 120), Face(50, 100)});
    ASSERT_EQ(Do(0x03), 0);
    EXPECT_EQ(out.count, 6);
    EXPECT_EQ(out.results[4].object_type, 0);
}

TEST(GanTableTest, TheModuleTableReachesTheHandle) {
    RegisterFaceGanModule();
    void* handle = nullptr;
    ASSERT_EQ(vision::callModule(&vision::FaceGanApi::Gan_CreateHandler, vision::kVisionNoModule, &handle), 0);
    EXPECT_EQ(vision::callModule(&vision::FaceGanApi::Gan_SetParam, vision::kVisionNoModule, handle, 2u, 0.5f), 0);
    EXPECT_EQ(static_cast<FaceEyeTrackerSDK2*>(handle)->plumpWeight(), 0.5f);
    const std::string pkg = GanPackage();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(vision::callModule(&vision::FaceGanApi::Gan_InitModelFromBuf, vision::kVisionNoModule, handle,
                                 pkg.data(), int64_t(pkg.size()), 255, 2),
              0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(vision::callModule(&vision::FaceGanApi::Gan_ReleaseHandle, vision::kVisionNoModule, handle), 0);
    vision::ModuleRegistry<vision::FaceGanApi>::set(nullptr);
}

}  // namespace
}  // namespace facegan
}  // namespace vorpa
