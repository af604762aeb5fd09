#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/core/testing/InputProbe.h"
#include "vision/core/testing/PackageFixtures.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/facepartbeauty/src/FacFeatureVerify.h"
#include "vision/modules/facepartbeauty/src/FacePartBeauty.h"
#include "vision/modules/facepartbeauty/src/FacePartBeautyTables.h"
#include "vision/modules/facepartbeauty/src/ModelPredictor.h"

namespace vorpa {
namespace {

using facepartbeauty::FacFeatureVerify;
using facepartbeauty::kMeanFeature;
using facepartbeauty::kVarianceFeature;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNetBuilder;

static_assert(sizeof(AIFaceInfoBase) == 1320, "face record");
static_assert(offsetof(AIFaceFeatureInfo, features) == 13200, "features follow the ten records");
static_assert(offsetof(AIFaceFeatureInfo, face_count) == 23440, "count follows the ten features");
static_assert(offsetof(AIFaceInfo, face_count) == 27280, "detector count");

constexpr int kPooled = 14 * 14 * 3;

// Output j of the feature network: bias + pooled[A(j)] - pooled[B(j)] / 2,
// over the crop's 8 x 8 maxima of (byte - 128).
int A(int j) { return (j * 7) % kPooled; }
int B(int j) { return (j * 13 + 5) % kPooled; }
float Bias(int j) { return float(j % 5) * 0.25f; }

std::string FeaturePackage(int outputs = 256, const std::string& name = "facefeature") {
    std::vector<float> w(size_t(outputs) * kPooled, 0.0f);
    std::vector<float> bias(static_cast<size_t>(outputs), 0.0f);
    for (int j = 0; j < outputs; ++j) {
        w[size_t(j) * kPooled + A(j)] += 1.0f;
        w[size_t(j) * kPooled + B(j)] -= 0.5f;
        bias[size_t(j)] = Bias(j);
    }
    const auto net = TestNetBuilder(NetForm::kInt16, 112, 112, 3)
                         .Pool("pool", "data", 8)
                         .InnerProduct("pre_fc1", "pool", w, bias, 3)
                         .Shift("keep", "data", {{0}}, 0)
                         .Build({"pre_fc1"});
    return PackNets({ModelOf(name, net)}, "facepartbeauty");
}

std::vector<float> ReferenceFeature(const cv::Mat& crop) {
    std::vector<float> pooled(kPooled, -1e9f);
    for (int y = 0; y < 112; ++y)
        for (int x = 0; x < 112; ++x)
            for (int c = 0; c < 3; ++c) {
                float& m = pooled[size_t(((y / 8) * 14 + x / 8) * 3 + c)];
                m = std::max(m, float(crop.at<cv::Vec3b>(y, x)[c]) - 128.0f);
            }
    std::vector<float> out(256);
    for (int j = 0; j < 256; ++j) out[size_t(j)] = Bias(j) + pooled[size_t(A(j))] - pooled[size_t(B(j))] / 2;
    return out;
}

// A face whose eye and mouth centres sit where the crop wants them, moved by
// (dx, dy): the crop is the frame moved back.
AIFaceInfoBase Face(int id, float dx, float dy) {
    AIFaceInfoBase f{};
    f.id = id;
    f.points_array[74] = {45.75f + dx, 46.0f + dy};
    f.points_array[77] = {65.75f + dx, 46.0f + dy};
    f.points_array[84] = {35.75f + dx, 94.5f + dy};
    f.points_array[90] = {75.75f + dx, 94.5f + dy};
    return f;
}

struct Fixture {
    void* handle = nullptr;
    cv::Mat bgr = cv::Mat(200, 180, CV_8UC3);
    AIFaceInfo faces{};
    AIFaceFeatureInfo out{};

    explicit Fixture(int maxFaces = 2) {
        const std::string pkg = FeaturePackage();
        EXPECT_EQ(FPBS_CreateHandlerFromBuf(pkg.data(), unsigned(pkg.size()), maxFaces, &handle), 0);
        cv::RNG(9).fill(bgr, cv::RNG::UNIFORM, 0, 256);
        std::memset(static_cast<void*>(&out), 0x5a, sizeof out);
    }
    ~Fixture() { FPBS_ReleaseHandle(handle); }
    FacFeatureVerify& obj() { return *static_cast<FacFeatureVerify*>(handle); }
    int Run(const cv::Mat& image, PixelFormatType format) {
        return FPBS_DoExtractFeature(handle, image.data, format, image.cols, image.rows, int(image.step[0]),
                                     kClockwiseRotate_90, &faces, &out);
    }
};

TEST(FacePartBeautyExtractTest, FeatureIsTheNetworkOfTheAlignedCropInEveryFormat) {
    struct Case {
        PixelFormatType format;
        int code;
    } cases[] = {{kPixelFormat_RGBA8888, cv::COLOR_BGR2RGBA},
                 {kPixelFormat_BGRA8888, cv::COLOR_BGR2BGRA},
                 {kPixelFormat_BGR888, -1},
                 {kPixelFormat_RGB888, cv::COLOR_BGR2RGB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        Fixture f;
        cv::Mat image;
        if (c.code < 0) {
            image = f.bgr;
        } else {
            cv::cvtColor(f.bgr, image, c.code);
        }
        f.faces.face_count = 1;
        f.faces.base_infos[0] = Face(17, 40, 30);
        ASSERT_EQ(f.Run(image, c.format), 0);
        ASSERT_EQ(f.out.face_count, 1);
        EXPECT_EQ(f.out.faces[0].id, 17);
        const cv::Mat& crop = f.obj().bgrCrop();
        ASSERT_EQ(crop.size(), cv::Size(112, 112));
        cv::Mat want = f.bgr(cv::Rect(40, 30, 112, 112));
        cv::Mat diff;
        cv::absdiff(crop, want, diff);
        double worst = 0;
        cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
        EXPECT_LE(worst, 1.0);
        EXPECT_EQ(testing::CompareInputWithCrop(f.obj().predictor()->Blob("data"), crop, 16), "");
        const std::vector<float> ref = ReferenceFeature(crop);
        for (int j = 0; j < 256; ++j) ASSERT_FLOAT_EQ(f.out.features[0][j], ref[size_t(j)]) << j;
    }
}

TEST(FacePartBeautyExtractTest, MaxFacesBoundsTheFacesHandled) {
    struct Case {
        int asked, kept;
    } cases[] = {{0, 1}, {-4, 1}, {2, 2}, {25, 10}};
    const std::string pkg = FeaturePackage();
    for (const Case& c : cases) {
        void* handle = nullptr;
        ASSERT_EQ(FPBS_CreateHandlerFromBuf(pkg.data(), unsigned(pkg.size()), c.asked, &handle), 0);
        EXPECT_EQ(static_cast<FacFeatureVerify*>(handle)->maxFaces(), c.kept) << c.asked;
        EXPECT_EQ(static_cast<FacFeatureVerify*>(handle)->faces().size(), size_t(c.kept));
        FPBS_ReleaseHandle(handle);
    }
    Fixture f(2);
    f.faces.face_count = 3;
    for (int i = 0; i < 3; ++i) f.faces.base_infos[i] = Face(i + 1, 10.0f * i, 20);
    ASSERT_EQ(f.Run(f.bgr, kPixelFormat_BGR888), 0);
    EXPECT_EQ(f.out.face_count, 2);
    EXPECT_EQ(f.out.faces[1].id, 2);
    EXPECT_EQ(f.out.faces[2].id, 0x5a5a5a5a);  // third face not touched
}

TEST(FacePartBeautyExtractTest, RefusedCallsWriteNoOutput) {
    Fixture f;
    f.faces.face_count = 1;
    f.faces.base_infos[0] = Face(3, 20, 20);
    const cv::Mat& img = f.bgr;
    struct Case {
        const char* what;
        const unsigned char* image;
        int format, width, height, stride;
        bool faces;
        int code;
    } cases[] = {
        {"format 4", img.data, 4, img.cols, img.rows, int(img.step[0]), true, VORPA_ERR_PIXEL_FORMAT},
        {"null image", nullptr, 2, img.cols, img.rows, int(img.step[0]), true, VORPA_ERR_INVALID_ARG},
        {"width 0", img.data, 2, 0, img.rows, int(img.step[0]), true, VORPA_ERR_INVALID_ARG},
        {"stride 0", img.data, 2, img.cols, img.rows, 0, true, VORPA_ERR_INVALID_ARG},
        {"stride below a row", img.data, 2, img.cols, img.rows, img.cols * 3 - 1, true, VORPA_ERR_INVALID_ARG},
        {"null faces", img.data, 2, img.cols, img.rows, int(img.step[0]), false, VORPA_ERR_INVALID_ARG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FPBS_DoExtractFeature(f.handle, c.image, static_cast<PixelFormatType>(c.format), c.width, c.height,
                                        c.stride, kClockwiseRotate_0, c.faces ? &f.faces : nullptr, &f.out),
                  c.code)
            << c.what;
        EXPECT_EQ(f.out.face_count, 0x5a5a5a5a) << c.what;
        EXPECT_EQ(f.obj().faceCount(), 0) << c.what;
    }
    EXPECT_EQ(FPBS_DoExtractFeature(nullptr, img.data, kPixelFormat_BGR888, img.cols, img.rows, int(img.step[0]),
                                    kClockwiseRotate_0, &f.faces, &f.out),
              VORPA_ERR_NULL_HANDLE);
    EXPECT_EQ(FPBS_DoExtractFeature(f.handle, img.data, kPixelFormat_BGR888, img.cols, img.rows, int(img.step[0]),
                                    kClockwiseRotate_0, &f.faces, nullptr),
              VORPA_ERR_INVALID_ARG);
}

TEST(FacePartBeautyExtractTest, FailedExtractionLeavesTheOutput) {
    // A network with too few feature values fails the face.
    const std::string pkg = FeaturePackage(100);
    void* handle = nullptr;
    ASSERT_EQ(FPBS_CreateHandlerFromBuf(pkg.data(), unsigned(pkg.size()), 2, &handle), 0);
    cv::Mat bgr(150, 150, CV_8UC3, cv::Scalar(1, 2, 3));
    AIFaceInfo faces{};
    faces.face_count = 1;
    faces.base_infos[0] = Face(1, 10, 10);
    AIFaceFeatureInfo out{};
    out.face_count = 7;
    EXPECT_EQ(FPBS_DoExtractFeature(handle, bgr.data, kPixelFormat_BGR888, 150, 150, 450, kClockwiseRotate_0, &faces,
                                    &out),
              VORPA_ERR_NET);
    EXPECT_EQ(out.face_count, 7);
    FPBS_ReleaseHandle(handle);
}

TEST(FacePartBeautyCreateTest, FailedCreationLeavesTheHandleNull) {
    const std::string wrong = FeaturePackage(256, "other");
    const std::string garbage(100, 'z');
    const std::string file = testing::writeTestFile("fpb_feature.model", FeaturePackage());
    struct Case {
        const char* what;
        int code;
        int (*create)(void**, const std::string&, const std::string&);
    } cases[] = {
        {"no facefeature", VORPA_ERR_MODEL_LOAD,
         [](void** h, const std::string& w, const std::string&) {
             return FPBS_CreateHandlerFromBuf(w.data(), unsigned(w.size()), 2, h);
         }},
        {"not a package", VORPA_ERR_MODEL_LOAD,
         [](void** h, const std::string&, const std::string& g) {
             return FPBS_CreateHandlerFromBuf(g.data(), unsigned(g.size()), 2, h);
         }},
        {"null buffer", VORPA_ERR_MODEL_MISSING,
         [](void** h, const std::string&, const std::string&) { return FPBS_CreateHandlerFromBuf(nullptr, 4, 2, h); }},
        {"null path", VORPA_ERR_MODEL_MISSING,
         [](void** h, const std::string&, const std::string&) { return FPBS_CreateHandler(nullptr, 2, h); }},
        {"missing file", VORPA_ERR_FAILED,
         [](void** h, const std::string&, const std::string&) { return FPBS_CreateHandler("/nonexistent/f", 2, h); }},
    };
    for (const Case& c : cases) {
        void* handle = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(c.create(&handle, wrong, garbage), c.code) << c.what;
        if (c.code == VORPA_ERR_MODEL_LOAD || c.code == VORPA_ERR_FAILED) {
            EXPECT_EQ(handle, nullptr) << c.what;
        }
    }
    void* handle = nullptr;
    ASSERT_EQ(FPBS_CreateHandler(file.c_str(), 3, &handle), 0);
    EXPECT_EQ(static_cast<FacFeatureVerify*>(handle)->maxFaces(), 3);
    FPBS_ReleaseHandle(handle);
    FPBS_ReleaseHandle(nullptr);
}

TEST(FacePartBeautyScoreTest, MeanFeatureScoresSixtyWithBrowBest) {
    AIFacePartBeautyInfo info{};
    ASSERT_EQ(FPBS_FaceBeautyPart(kMeanFeature, &info), 0);
    EXPECT_EQ(info.beauty_id, 0);
    for (int p = 0; p < 5; ++p) EXPECT_EQ(info.beauty_score[p], 60) << p;
    EXPECT_EQ(FPBS_FaceBeautyPart(nullptr, &info), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(FPBS_FaceBeautyPart(kMeanFeature, nullptr), VORPA_ERR_INVALID_ARG);
}

TEST(FacePartBeautyScoreTest, RawValuesBecomeScores) {
    struct Row {
        float s;
        int score;
    } rows[] = {{-3.5f, 0}, {2.1f, 100}, {0.99f, 79}, {0.0f, 60}, {-0.01f, 59}, {NAN, 0}, {1e30f, 100}};
    for (const Row& r : rows) EXPECT_EQ(facepartbeauty::PartScore(r.s), r.score) << r.s;
}

TEST(FacePartBeautyScoreTest, PartScoresFollowTheirFeatureLists) {
    // Half a spread above the mean on every nose-positive value.
    static const int nose[] = {5, 7, 10, 15, 16, 18, 20, 24, 26, 29, 30, 31, 33, 34, 36, 39, 50, 59, 62, 67,
                               68, 77, 78, 81, 83, 84, 90, 91, 94, 101, 102, 104, 105, 106, 107, 111, 112, 113, 114, 118,
                               120, 124, 128, 129, 130, 132, 134, 144, 146, 158, 160, 162, 164, 168, 169, 170, 171, 173,
                               174, 183, 201, 207, 210, 215, 221, 222, 230, 233, 235, 237, 238, 239, 241, 242, 243, 244,
                               247, 251, 253, 254};
    std::vector<float> f(kMeanFeature, kMeanFeature + 256);
    for (int i : nose) f[size_t(i)] += 0.5f * kVarianceFeature[i];
    AIFacePartBeautyInfo info{};
    ASSERT_EQ(FPBS_FaceBeautyPart(f.data(), &info), 0);
    EXPECT_EQ(info.beauty_id, 2);
    // Nose: s = 0.5 x 80 / 147 / 0.2093 = 1.3001, 20 s + 60 = 86.0; the other
    // parts share some of the values (brow 76.3, eye 77.1, mouth 76.7, chin
    // 80.9).
    const int want[5] = {76, 77, 86, 76, 80};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(info.beauty_score[p], want[p]) << p;
}

TEST(FacePartBeautyInterfaceTest, InputSizeWritesEachGivenPointer) {
    int w = 0, h = 7;
    FPBS_GetInputSize(&w, nullptr);
    EXPECT_EQ(w, 224);
    FPBS_GetInputSize(nullptr, &h);
    EXPECT_EQ(h, 224);
    FPBS_GetInputSize(nullptr, nullptr);
}

}  // namespace
}  // namespace vorpa
