#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/core/testing/PackageFixtures.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/faceverify/src/FaceVerify.h"
#include "vision/modules/faceverify/src/FaceVerifyAlign.h"
#include "vision/modules/faceverify/src/FaceVerifyApi.h"

namespace vorpa {
namespace {

using faceverify::FaceVerify;
using faceverify::FaceVerifyAlign;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::Tap;
using testing::TestNetBuilder;

// The feature network of the tests: eight per-pixel channels (a crop channel
// times an integer gain), max-pooled over 28 x 28 blocks, so 4 x 4 x 8 = 128
// values with a plain CPU reference.
const std::vector<Tap>& FeatureTaps() {
    static const std::vector<Tap> taps{{0, 0, 0, 1.0f},  {1, 0, 0, 1.0f},  {2, 0, 0, 1.0f}, {0, 0, 0, -1.0f},
                                       {1, 0, 0, -1.0f}, {2, 0, 0, -1.0f}, {0, 0, 0, 2.0f}, {2, 0, 0, -2.0f}};
    return taps;
}

testing::TestNet FeatureNet() {
    return TestNetBuilder(NetForm::kInt16, 112, 112, 3).Shift("s", "data", FeatureTaps(), 0).Pool("fc1", "s", 28).Build(
        {"fc1"});
}

std::string VerifyPackage() { return PackNets({ModelOf("verify", FeatureNet())}, "faceverify"); }

// The feature the test network gives for a BGR crop.
std::vector<float> ReferenceFeature(const cv::Mat& crop) {
    std::vector<float> f(128, 0.0f);
    const auto& taps = FeatureTaps();
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 4; ++bx)
            for (int o = 0; o < 8; ++o) {
                float best = -1e9f;
                for (int y = 28 * by; y < 28 * by + 28; ++y)
                    for (int x = 28 * bx; x < 28 * bx + 28; ++x) {
                        const float v = crop.at<cv::Vec3b>(y, x)[taps[o].channel] - 128.0f;
                        best = std::max(best, taps[o].gain * v);
                    }
                f[(by * 4 + bx) * 8 + o] = best;
            }
    return f;
}

// A smooth BGR scene, so crops of nearby transforms differ only a little.
cv::Mat SceneBgr(int w = 320, int h = 240) {
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(128 + 100 * std::sin(x / 13.0)),
                                              cv::saturate_cast<uchar>(128 + 100 * std::cos(y / 17.0)),
                                              cv::saturate_cast<uchar>(128 + 90 * std::sin((x + y) / 23.0)));
    return m;
}

// The scene in pixel format `format` (0 RGBA, 1 BGRA, 2 BGR, 3 RGB, 5 gray).
cv::Mat SceneAs(const cv::Mat& bgr, int format) {
    cv::Mat out;
    switch (format) {
        case 0: cv::cvtColor(bgr, out, cv::COLOR_BGR2RGBA); break;
        case 1: cv::cvtColor(bgr, out, cv::COLOR_BGR2BGRA); break;
        case 2: out = bgr.clone(); break;
        case 3: cv::cvtColor(bgr, out, cv::COLOR_BGR2RGB); break;
        default: cv::cvtColor(bgr, out, cv::COLOR_BGR2GRAY); break;
    }
    return out;
}

// A face whose eye points (74, 77) and mouth points (84, 90) are placed as
// given; the other landmarks sit at the face's centre.
AIFaceInfoBase Face(cv::Point2f eyeA, cv::Point2f eyeB, cv::Point2f mouthA, cv::Point2f mouthB, int id = 1) {
    AIFaceInfoBase f{};
    const cv::Point2f c = (eyeA + eyeB + mouthA + mouthB) * 0.25f;
    for (auto& p : f.points_array) p = AIPoint{c.x, c.y};
    f.points_array[74] = AIPoint{eyeA.x, eyeA.y};
    f.points_array[77] = AIPoint{eyeB.x, eyeB.y};
    f.points_array[84] = AIPoint{mouthA.x, mouthA.y};
    f.points_array[90] = AIPoint{mouthB.x, mouthB.y};
    f.id = id;
    f.rect = AIRect{int(c.x) - 30, int(c.y) - 40, int(c.x) + 30, int(c.y) + 40};
    return f;
}

// A turned face at `centre`, scale and angle varying with k.
AIFaceInfoBase FaceNo(int k) {
    const cv::Point2f centre(70.0f + 45.0f * k, 90.0f + 12.0f * k);
    const float angle = -0.3f + 0.15f * k, half = 18.0f + 2.0f * k;
    const cv::Point2f right(std::cos(angle), std::sin(angle)), down(-std::sin(angle), std::cos(angle));
    return Face(centre - right * half, centre + right * half, centre + down * (1.6f * half) - right * (0.6f * half),
                centre + down * (1.6f * half) + right * (0.6f * half), k + 1);
}

// The similarity (rotation, scale, shift; no reflection) that takes the eye
// midpoint to (0.49776786, 0.41071430) x 112 and the mouth midpoint to
// (0.49776786, 0.84375006) x 112, fitted independently as z -> a z + b.
cv::Mat SimilarityOf(const AIFaceInfoBase& f) {
    using C = std::complex<double>;
    const AIPoint* p = f.points_array;
    const C e((p[74].x + p[77].x) / 2.0, (p[74].y + p[77].y) / 2.0);
    const C m((p[84].x + p[90].x) / 2.0, (p[84].y + p[90].y) / 2.0);
    const C t1(0.49776786 * 112, 0.41071430 * 112), t2(0.49776786 * 112, 0.84375006 * 112);
    const C a = (t2 - t1) / (m - e), b = t1 - a * e;
    return (cv::Mat_<double>(2, 3) << a.real(), -a.imag(), b.real(), a.imag(), a.real(), b.imag());
}

int MaxAbsDiff(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat d;
    cv::absdiff(a, b, d);
    double mx = 0;
    cv::minMaxLoc(d.reshape(1), nullptr, &mx);
    return int(mx);
}

struct VerifyHandle {
    void* h = nullptr;
    explicit VerifyHandle(int maxFaces, const std::string& bytes = VerifyPackage()) {
        EXPECT_EQ(FVS_CreateHandlerFromBuf(bytes.data(), int(bytes.size()), maxFaces, &h), 0);
    }
    ~VerifyHandle() { FVS_ReleaseHandle(h); }
    FaceVerify& fv() { return *static_cast<FaceVerify*>(h); }
};

// ------------------------------------------------------------------ aligner

TEST(FaceVerifyAlign, CropIsTheSimilarityOfEyeAndMouthMidpoints) {
    const cv::Mat scene = SceneBgr();
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const AIFaceInfoBase face = FaceNo(k);
        FaceVerifyAlign align(112, 74, 77, 84, 90);
        const cv::Mat crop = align.AlignCrop(scene, kPixelFormat_BGR888, face).clone();
        ASSERT_EQ(crop.size(), cv::Size(112, 112));
        ASSERT_EQ(crop.type(), CV_8UC3);
        cv::Mat expected;
        cv::warpAffine(scene, expected, SimilarityOf(face), cv::Size(112, 112), cv::INTER_LINEAR,
                       cv::BORDER_CONSTANT, cv::Scalar::all(0));
        // Float solve against the double fit: a level or two on a smooth scene.
        EXPECT_LE(MaxAbsDiff(crop, expected), 3);
    }
}

TEST(FaceVerifyAlign, EveryFormatGivesTheSameBgrCrop) {
    const cv::Mat scene = SceneBgr();
    const AIFaceInfoBase face = FaceNo(1);
    FaceVerifyAlign align(112, 74, 77, 84, 90);
    const cv::Mat bgrCrop = align.AlignCrop(scene, kPixelFormat_BGR888, face).clone();
    for (int format : {0, 1, 3}) {
        SCOPED_TRACE(format);
        const cv::Mat crop = align.AlignCrop(SceneAs(scene, format), format, face);
        ASSERT_FALSE(crop.empty());
        EXPECT_LE(MaxAbsDiff(crop, bgrCrop), 1);
    }
    // Gray goes out as three equal channels of the gray crop.
    cv::Mat grayCrop;
    cv::cvtColor(bgrCrop, grayCrop, cv::COLOR_BGR2GRAY);
    const cv::Mat crop = align.AlignCrop(SceneAs(scene, 5), 5, face);
    ASSERT_EQ(crop.type(), CV_8UC3);
    std::vector<cv::Mat> planes;
    cv::split(crop, planes);
    EXPECT_EQ(cv::countNonZero(planes[0] != planes[2]), 0);
    EXPECT_LE(MaxAbsDiff(planes[1], grayCrop), 2);
}

TEST(FaceVerifyAlign, ChannelCountAndFormatMustAgree) {
    const cv::Mat scene = SceneBgr();
    const AIFaceInfoBase face = FaceNo(0);
    FaceVerifyAlign align(112, 74, 77, 84, 90);
    struct Case {
        int format;
        int sceneFormat;
    } cases[] = {{0, 2}, {1, 3}, {5, 2}, {2, 0}, {3, 1}, {4, 0}, {2, 5}, {4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " on " << c.sceneFormat);
        EXPECT_TRUE(align.AlignCrop(SceneAs(scene, c.sceneFormat), c.format, face).empty());
    }
}

TEST(FaceVerifyAlign, CoincidingMidpointsGiveAFlatCropNotACrash) {
    const cv::Mat scene = SceneBgr();
    const cv::Point2f p(100, 100);
    FaceVerifyAlign align(112, 74, 77, 84, 90);
    const cv::Mat crop = align.AlignCrop(scene, kPixelFormat_BGR888, Face(p, p, p, p));
    ASSERT_EQ(crop.size(), cv::Size(112, 112));
    // The inverse is all zero: every crop pixel reads the scene's origin.
    EXPECT_EQ(cv::countNonZero(crop.reshape(1).col(0) != scene.at<cv::Vec3b>(0, 0)[0]), 0);
}

// ------------------------------------------------------------------ handles

TEST(FaceVerifyApi, MaxFacesIsClampedToOneToTen) {
    const struct {
        int asked, got;
    } cases[] = {{0, 1}, {-4, 1}, {1, 1}, {2, 2}, {7, 7}, {10, 10}, {25, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        VerifyHandle h(c.asked);
        ASSERT_NE(h.h, nullptr);
        EXPECT_EQ(h.fv().maxFaces(), c.got);
    }
}

TEST(FaceVerifyApi, PackagesThatCannotBuildTheNetworkAreRefused) {
    void* h = reinterpret_cast<void*>(1);
    EXPECT_EQ(FVS_CreateHandlerFromBuf(nullptr, 10, 1, &h), -109);
    EXPECT_EQ(h, nullptr);

    const std::string other = PackNets({ModelOf("base", FeatureNet())}, "faceverify");
    const std::string wrongKey = PackNets({ModelOf("verify", FeatureNet())}, "headseg");
    testing::TestNet broken = FeatureNet();
    broken.weight.resize(broken.weight.size() / 2);
    const std::string cut = PackNets({ModelOf("verify", broken)}, "faceverify");
    const std::string junk = "not a package at all";
    for (const std::string* bytes : {&other, &wrongKey, &cut, &junk}) {
        h = reinterpret_cast<void*>(1);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(FVS_CreateHandlerFromBuf(bytes->data(), int(bytes->size()), 1, &h), -1);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Init Model Fails \n"), std::string::npos);
        EXPECT_EQ(h, nullptr);
    }

    EXPECT_EQ(FVS_CreateHandler("/nonexistent/faceverify.model", 1, &h), -5);
    const std::string path = testing::writeTestFile("faceverify.model", VerifyPackage());
    ASSERT_EQ(FVS_CreateHandler(path.c_str(), 3, &h), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(static_cast<FaceVerify*>(h)->maxFaces(), 3);
    FVS_ReleaseHandle(h);
    FVS_ReleaseHandle(nullptr);
}

TEST(FaceVerifyApi, FeaturesAreTheNetworkOfTheAlignedCrops) {
    const cv::Mat bgr = SceneBgr();
    AIFaceInfo faces{};
    for (int k = 0; k < 5; ++k) faces.base_infos[k] = FaceNo(k);
    faces.face_count = 5;
    VerifyHandle h(3);
    FaceVerifyAlign align(112, 74, 77, 84, 90);
    for (int format : {0, 1, 2, 3}) {
        SCOPED_TRACE(format);
        const cv::Mat frame = SceneAs(bgr, format);
        static FaceVerifyResult out;
        std::memset(&out, 0, sizeof out);
        ASSERT_EQ(FVS_DoExtractFeature(h.h, frame.data, format, frame.cols, frame.rows, int(frame.step), 0, &faces,
                                       &out),
                  0);
        // Five faces on a handle for three: the first three.
        ASSERT_EQ(out.face_count, 3);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(out.base_infos[k].id, k + 1);
            EXPECT_EQ(std::memcmp(&out.base_infos[k], &faces.base_infos[k], sizeof(AIFaceInfoBase)), 0);
            const std::vector<float> ref = ReferenceFeature(align.AlignCrop(frame, format, faces.base_infos[k]));
            for (int i = 0; i < 128; ++i) ASSERT_FLOAT_EQ(out.features[k][i], ref[i]) << i;
            // The single-face call gives the same feature.
            float single[128];
            ASSERT_EQ(FVS_DoExtractFeatureSingle(h.h, frame.data, format, frame.cols, frame.rows, int(frame.step), 0,
                                                 &faces.base_infos[k], single),
                      0);
            EXPECT_EQ(std::memcmp(single, out.features[k], sizeof single), 0);
        }
        for (int k = 3; k < 10; ++k) EXPECT_EQ(out.features[k][0], 0.0f);
    }
    // The features separate different faces.
    static FaceVerifyResult out;
    const cv::Mat frame = SceneAs(bgr, 2);
    ASSERT_EQ(FVS_DoExtractFeature(h.h, frame.data, 2, frame.cols, frame.rows, int(frame.step), 0, &faces, &out), 0);
    EXPECT_NE(std::memcmp(out.features[0], out.features[1], sizeof out.features[0]), 0);
}

TEST(FaceVerifyApi, FewerOrNoFacesInTheRecord) {
    const cv::Mat frame = SceneAs(SceneBgr(), 0);
    VerifyHandle h(10);
    AIFaceInfo faces{};
    faces.base_infos[0] = FaceNo(0);
    static FaceVerifyResult out;
    for (int count : {1, 0, -3}) {
        SCOPED_TRACE(count);
        faces.face_count = count;
        out.face_count = 77;
        ASSERT_EQ(FVS_DoExtractFeature(h.h, frame.data, 0, frame.cols, frame.rows, int(frame.step), 0, &faces, &out),
                  0);
        EXPECT_EQ(out.face_count, std::max(0, count));
    }
}

TEST(FaceVerifyApi, BadArgumentsAreRefusedAndTheResultLeftAlone) {
    const cv::Mat rgba = SceneAs(SceneBgr(), 0);
    const cv::Mat gray = SceneAs(SceneBgr(), 5);
    VerifyHandle h(2);
    AIFaceInfo faces{};
    faces.base_infos[0] = FaceNo(0);
    faces.face_count = 1;
    const int w = rgba.cols, ht = rgba.rows, st = int(rgba.step);
    const uint8_t* px = rgba.data;
    const struct Case {
        const char* what;
        void* handle;
        const uint8_t* image;
        int format, width, height, stride;
        const AIFaceInfo* faces;
        int code;
    } cases[] = {
        {"null handle", nullptr, px, 0, w, ht, st, &faces, -108},
        {"null image", h.h, nullptr, 0, w, ht, st, &faces, -104},
        {"zero width", h.h, px, 0, 0, ht, st, &faces, -104},
        {"negative height", h.h, px, 0, w, -1, st, &faces, -104},
        {"zero stride", h.h, px, 0, w, ht, 0, &faces, -104},
        {"stride a byte short", h.h, px, 0, w, ht, 4 * w - 1, &faces, -104},
        {"three-byte stride short", h.h, px, 2, w, ht, 3 * w - 1, &faces, -104},
        {"NV12", h.h, px, 4, w, ht, st, &faces, -110},
        {"gray", h.h, gray.data, 5, gray.cols, gray.rows, int(gray.step), &faces, -110},
        {"negative format", h.h, px, -1, w, ht, st, &faces, -110},
        {"null faces", h.h, px, 0, w, ht, st, nullptr, -104},
    };
    static FaceVerifyResult out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&out, 0x5a, sizeof out);
        EXPECT_EQ(FVS_DoExtractFeature(c.handle, c.image, c.format, c.width, c.height, c.stride, 0, c.faces, &out),
                  c.code);
        EXPECT_EQ(out.face_count, 0x5a5a5a5a);
        float feature[128];
        std::memset(feature, 0x5a, sizeof feature);
        if (c.faces) {
            EXPECT_EQ(FVS_DoExtractFeatureSingle(c.handle, c.image, c.format, c.width, c.height, c.stride, 0,
                                                 &c.faces->base_infos[0], feature),
                      c.code);
            uint32_t bits;
            std::memcpy(&bits, &feature[127], 4);
            EXPECT_EQ(bits, 0x5a5a5a5au);
        }
    }
    EXPECT_EQ(FVS_DoExtractFeature(h.h, px, 0, w, ht, st, 0, &faces, nullptr), -104);
    EXPECT_EQ(FVS_DoExtractFeatureSingle(h.h, px, 0, w, ht, st, 0, nullptr, nullptr), -104);
}

TEST(FaceVerifyApi, AFeatureBlobOfAnotherLengthIsRefusedNotOverrun) {
    // 112 / 16 = 7: 7 x 7 x 8 = 392 values where 128 are expected.
    const testing::TestNet wide =
        TestNetBuilder(NetForm::kInt16, 112, 112, 3).Shift("s", "data", FeatureTaps(), 0).Pool("fc1", "s", 16).Build(
            {"fc1"});
    // 112 / 56 = 2: 2 x 2 x 8 = 32 values, too few.
    const testing::TestNet narrow =
        TestNetBuilder(NetForm::kInt16, 112, 112, 3).Shift("s", "data", FeatureTaps(), 0).Pool("fc1", "s", 56).Build(
            {"fc1"});
    const cv::Mat frame = SceneAs(SceneBgr(), 1);
    const AIFaceInfoBase face = FaceNo(0);
    for (const testing::TestNet* net : {&wide, &narrow}) {
        VerifyHandle h(1, PackNets({ModelOf("verify", *net)}, "faceverify"));
        ASSERT_NE(h.h, nullptr);
        std::vector<float> feature(400, -7.0f);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(FVS_DoExtractFeatureSingle(h.h, frame.data, 1, frame.cols, frame.rows, int(frame.step), 0, &face,
                                             feature.data()),
                  -105);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(feature.begin(), feature.end(), -7.0f), 400);
    }
}

// ------------------------------------------------------------- crop handle

TEST(FaceVerifyApi, CropHandleReturnsTheAlignedBgrCrop) {
    void* a = nullptr;
    ASSERT_EQ(FVS_AlingCropInitHandle(&a), 0);
    ASSERT_NE(a, nullptr);
    const cv::Mat bgr = SceneBgr();
    FaceVerifyAlign align(112, 74, 77, 84, 90);
    static FaceAlignCropInfo info;
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        const cv::Mat frame = SceneAs(bgr, format);
        std::memset(&info, 0, sizeof info);
        info.base_info = FaceNo(2);
        ASSERT_EQ(FVS_AlignCrop(a, frame.data, format, frame.cols, frame.rows, int(frame.step), 0, &info), 0);
        const cv::Mat expected = align.AlignCrop(frame, format, info.base_info);
        EXPECT_EQ(std::memcmp(info.crop, expected.data, sizeof info.crop), 0);
        EXPECT_EQ(info.base_info.id, 3);
    }
    // Three-channel and other formats are refused, the crop untouched.
    for (int format : {2, 3, 4, 5, -1}) {
        SCOPED_TRACE(format);
        std::memset(info.crop, 0x33, sizeof info.crop);
        const cv::Mat frame = SceneAs(bgr, 0);
        EXPECT_EQ(FVS_AlignCrop(a, frame.data, format, frame.cols, frame.rows, int(frame.step), 0, &info), -110);
        EXPECT_EQ(info.crop[0], 0x33);
    }
    const cv::Mat frame = SceneAs(bgr, 0);
    EXPECT_EQ(FVS_AlignCrop(nullptr, frame.data, 0, frame.cols, frame.rows, int(frame.step), 0, &info), -108);
    EXPECT_EQ(FVS_AlignCrop(a, nullptr, 0, frame.cols, frame.rows, int(frame.step), 0, &info), -104);
    EXPECT_EQ(FVS_AlignCrop(a, frame.data, 0, frame.cols, frame.rows, int(frame.step), 0, nullptr), -104);
    EXPECT_EQ(FVS_AlignCrop(a, frame.data, 0, frame.cols, frame.rows, frame.cols * 4 - 1, 0, &info), -104);
    EXPECT_EQ(FVS_AlignCrop(a, frame.data, 0, 0, frame.rows, int(frame.step), 0, &info), -104);
    EXPECT_EQ(FVS_AlignCropRelease(a), 0);
    EXPECT_EQ(FVS_AlignCropRelease(nullptr), -108);
}

}  // namespace
}  // namespace vorpa
