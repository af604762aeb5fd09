#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/core/testing/InputProbe.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/teeth/src/Teeth.h"
#include "vision/modules/teeth/src/TeethObj.h"

namespace vorpa {
namespace {

using teeth::TeethMeanFace;
using teeth::TeethMeanShape;
using teeth::TeethObj;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNetBuilder;

constexpr int kW = 256, kH = 256;
constexpr float kShift = 100.0f;  // the mean face moved fully into the frame

// A teeth network whose eight offsets are (dx, dy) whatever the crop; a last
// pass-through layer keeps the input blob readable after the run.
std::string TeethPackage(float dx, float dy, const std::string& name = "teeth8pts") {
    std::vector<float> offsets;
    for (int k = 0; k < 8; ++k) {
        offsets.push_back(dx);
        offsets.push_back(dy);
    }
    const auto net = TestNetBuilder(NetForm::kInt16, 112, 112, 3)
                         .GlobalPool("g", "data")
                         .Constant("pred_landmark", "g", offsets)
                         .Shift("keep", "data", {{0}}, 0)
                         .Build({"pred_landmark"});
    return PackNets({ModelOf(name, net)}, "teeth");
}

// The mean face in frame pixels, moved by (sx, sy): the crop is then the
// frame moved back by the same amount.
TeethFaceInfo MeanFace(float sx = kShift, float sy = kShift, int id = 7) {
    TeethFaceInfo face{};
    face.face_id = id;
    const std::vector<float>& m = TeethMeanFace();
    for (int i = 0; i < 106; ++i) {
        face.points[i].x = m[2 * i] + sx;
        face.points[i].y = m[2 * i + 1] + sy;
    }
    return face;
}

struct Fixture {
    void* handle = nullptr;
    cv::Mat frame = cv::Mat(kH, kW, CV_8UC4);
    std::vector<TeethFaceInfo> faces;
    TeethOutput out{};

    explicit Fixture(const std::string& package = TeethPackage(0, 0)) {
        EXPECT_EQ(Teeth_CreateHandle(&handle), 0);
        if (!package.empty()) {
            EXPECT_EQ(Teeth_LoadModelFromBuff(handle, kTeethModel_Default, package.data(), int(package.size())), 0);
        }
        cv::RNG rng(11);
        rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
        std::memset(static_cast<void*>(&out), 0x5a, sizeof out);
    }
    ~Fixture() { Teeth_ReleaseHandle(handle); }
    TeethObj& obj() { return *static_cast<TeethObj*>(handle); }

    TeethInput Input(PixelFormatType format = kPixelFormat_RGBA8888) {
        return TeethInput{frame.data, kW, kH, int(frame.step[0]), format, kClockwiseRotate_0, faces.data(),
                          int(faces.size())};
    }
    int Run(PixelFormatType format = kPixelFormat_RGBA8888) {
        const TeethInput in = Input(format);
        return Teeth_DoPredict(handle, &in, &out);
    }
    cv::Point2f Out(int face, int k) const { return {out.faces[face].points[k].x, out.faces[face].points[k].y}; }
};

// Teeth mean shape plus the offsets, in frame pixels of a face moved by s.
cv::Point2f Expected(int k, float dx, float dy, float s = kShift) {
    return {TeethMeanShape()[2 * k] + dx + s, TeethMeanShape()[2 * k + 1] + dy + s};
}

void ExpectNear(cv::Point2f a, cv::Point2f b, const char* what, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

TEST(TeethRecordsTest, LayoutsMatchTheInterface) {
    EXPECT_EQ(sizeof(TeethFaceInfo), 852u);
    EXPECT_EQ(sizeof(TeethEntry), 68u);
    EXPECT_EQ(sizeof(TeethOutput), 684u);
}

TEST(TeethPredictTest, ZeroFacesWritesOnlyTheCountAndLogsNothing) {
    Fixture f;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(f.out.face_count, 0);
    EXPECT_EQ(f.out.faces[0].face_id, 0x5a5a5a5a);
}

TEST(TeethPredictTest, NetworkReadsTheAlignedBgrCropAndPointsMapBack) {
    Fixture f(TeethPackage(1.5f, -2.25f));
    f.faces = {MeanFace()};
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.out.face_count, 1);
    EXPECT_EQ(f.out.faces[0].face_id, 7);
    // The crop is the frame moved back by the face's shift, in BGR.
    const cv::Mat& crop = f.obj().bgrCrop();
    ASSERT_EQ(crop.rows, 112);
    ASSERT_EQ(crop.type(), CV_8UC3);
    for (int y = 0; y < 112; y += 7)
        for (int x = 0; x < 112; x += 5) {
            const cv::Vec4b rgba = f.frame.at<cv::Vec4b>(y + 100, x + 100);
            const cv::Vec3b bgr = crop.at<cv::Vec3b>(y, x);
            ASSERT_EQ(bgr, cv::Vec3b(rgba[2], rgba[1], rgba[0])) << y << ", " << x;
        }
    const brevalto::LayerOutput input = f.obj().predictor()->model()->GetBrevaltoOutput("data");
    EXPECT_EQ(testing::CompareInputWithCrop(input, crop, 16), "");
    // First sight of the slot: the output is the unsmoothed points.
    for (int k = 0; k < 8; ++k) ExpectNear(f.Out(0, k), Expected(k, 1.5f, -2.25f), "point");
}

TEST(TeethPredictTest, FaceLeavingTheFrameIsHiddenOnTheRight) {
    Fixture f;
    auto leaving = [](int outside) {
        TeethFaceInfo face = MeanFace();
        for (int i = 0; i < outside; ++i) face.points[i].x = -3.0f;  // contour points
        return face;
    };
    // 19 points outside are not enough for a face that was inside.
    f.faces = {leaving(19)};
    ASSERT_EQ(f.Run(), 0);
    EXPECT_LT(f.out.faces[0].points[0].x, float(kW));
    EXPECT_EQ(f.obj().partFaceCount(0), 0);

    f.faces = {leaving(20)};
    for (int frame = 1; frame <= 4; ++frame) {
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(f.Run(), 0);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("cnt_invisible_x: 20, cnt_invisible_y:  0\n"),
                  std::string::npos);
        EXPECT_EQ(f.obj().partFaceCount(0), frame);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(f.out.faces[0].points[k].x, float(kW + 20));
            EXPECT_FLOAT_EQ(f.out.faces[0].points[k].y, f.obj().points()[k].y);
        }
    }
    // After four such frames one point less suffices.
    f.faces = {leaving(19)};
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.obj().partFaceCount(0), 5);
    EXPECT_EQ(f.out.faces[0].points[0].x, float(kW + 20));
}

TEST(TeethPredictTest, FaceBackInsideRestartsItsTracker) {
    Fixture f;
    ASSERT_EQ(Teeth_SetParamF(f.handle, kTeethParam_Smooth, 10.0f), 0);
    f.faces = {MeanFace()};
    ASSERT_EQ(f.Run(), 0);
    // A continuing slot is smoothed: the output lags behind a 3-pixel move.
    f.faces = {MeanFace(kShift + 3, kShift)};
    ASSERT_EQ(f.Run(), 0);
    EXPECT_LT(f.out.faces[0].points[0].x, Expected(0, 0, 0, 0).x + kShift + 3 - 1e-3f);

    TeethFaceInfo away = MeanFace();
    for (int i = 0; i < 20; ++i) away.points[i].y = float(kH) + 5;
    f.faces = {away};
    ASSERT_EQ(f.Run(), 0);
    EXPECT_TRUE(f.obj().firstFrame(0));

    f.faces = {MeanFace(kShift + 6, kShift)};
    ASSERT_EQ(f.Run(), 0);
    for (int k = 0; k < 8; ++k) {
        const cv::Point2f want = Expected(k, 6, 0);
        ExpectNear(f.Out(0, k), want, "restarted");
    }
}

TEST(TeethPredictTest, OccludedLipsKeepTheLastAcceptedTeeth) {
    Fixture f(TeethPackage(0.5f, 0.0f));
    ASSERT_EQ(Teeth_SetParamF(f.handle, kTeethParam_Smooth, 0.0f), 0);
    f.faces = {MeanFace()};
    ASSERT_EQ(f.Run(), 0);
    std::vector<cv::Point2f> first;
    for (int k = 0; k < 8; ++k) first.push_back(f.Out(0, k));

    TeethFaceInfo occluded = MeanFace(kShift + 4, kShift);
    occluded.points[98].y = occluded.points[102].y + 6.0f;  // upper inner lip below the lower
    f.faces = {occluded};
    ASSERT_EQ(f.Run(), 0);
    for (int k = 0; k < 8; ++k) ExpectNear(f.Out(0, k), first[k], "last accepted");
}

// Mean of a few mean-face coordinates, as the lip check forms them.
float MeanY(std::initializer_list<int> idx) {
    double s = 0;
    for (int i : idx) s += TeethMeanFace()[2 * i + 1];
    return float(s / 3.0);
}

TEST(TeethPredictTest, TeethOutsideTheMouthAreMovedIntoIt) {
    const std::vector<float>& m = TeethMeanFace();
    const float upper = MeanY({97, 98, 99}), lower = MeanY({101, 102, 103});
    const float left = (m[2 * 84] + m[2 * 96]) / 2, right = (m[2 * 90] + m[2 * 100]) / 2;
    float meanShapeY = 0, meanShapeX = 0;
    for (int k = 0; k < 8; ++k) {
        meanShapeX += TeethMeanShape()[2 * k] / 8;
        meanShapeY += TeethMeanShape()[2 * k + 1] / 8;
    }
    // About 10 pixels above the upper inner lip (a value the network's
    // fixed point holds exactly).
    const float dy = std::round((upper - 10 - meanShapeY) * 64) / 64;
    struct Case {
        float dx;
        bool centred;
    } cases[] = {{0.0f, false}, {25.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        Fixture f(TeethPackage(c.dx, dy));
        f.faces = {MeanFace()};
        ASSERT_EQ(f.Run(), 0);
        const float shift = c.centred ? (left + right) / 2 - (meanShapeX + c.dx) : 0.0f;
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(f.Out(0, k).y, (upper + lower) / 2 + kShift, 1e-3f);
            EXPECT_NEAR(f.Out(0, k).x, TeethMeanShape()[2 * k] + c.dx + shift + kShift, 1e-3f);
        }
    }
}

TEST(TeethPredictTest, CoincidingLandmarksKeepThePreviousPoints) {
    Fixture f(TeethPackage(0, 0));
    ASSERT_EQ(Teeth_SetParamF(f.handle, kTeethParam_Smooth, 0.0f), 0);
    f.faces = {MeanFace()};
    ASSERT_EQ(f.Run(), 0);
    TeethFaceInfo dot{};
    for (auto& p : dot.points) p = AIPoint{50.0f, 60.0f};
    f.faces = {dot};
    ASSERT_EQ(f.Run(), 0);
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(std::isfinite(f.Out(0, k).x));
        ExpectNear(f.Out(0, k), Expected(k, 0, 0), "kept");
    }
}

TEST(TeethInterfaceTest, SmoothingParameter) {
    Fixture f;
    EXPECT_EQ(Teeth_SetParamF(f.handle, static_cast<TeethParamType>(2), 1.0f), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(Teeth_SetParamF(f.handle, kTeethParam_Smooth, 2.7f), 0);
    EXPECT_EQ(f.obj().smooth(), 2);
    EXPECT_EQ(Teeth_SetParamF(f.handle, kTeethParam_Smooth, NAN), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(f.obj().smooth(), 2);
    EXPECT_EQ(Teeth_SetParamF(nullptr, kTeethParam_Smooth, 1.0f), VORPA_ERR_NULL_HANDLE);
}

TEST(TeethInterfaceTest, BadFramesAreRefusedBeforeAnySlotChanges) {
    Fixture f;
    TeethFaceInfo away = MeanFace();
    for (int i = 0; i < 20; ++i) away.points[i].x = -1;
    f.faces = {away};
    ASSERT_EQ(f.Run(), 0);
    ASSERT_EQ(f.obj().partFaceCount(0), 1);
    const std::vector<cv::Point2f> before = f.obj().points();
    std::memset(static_cast<void*>(&f.out), 0x5a, sizeof f.out);

    struct Case {
        const char* what;
        void (*edit)(TeethInput&);
        int code;
    } cases[] = {
        {"format 4", [](TeethInput& in) { in.pixel_format = static_cast<PixelFormatType>(4); }, VORPA_ERR_PIXEL_FORMAT},
        {"null image", [](TeethInput& in) { in.image = nullptr; }, VORPA_ERR_INVALID_ARG},
        {"zero width", [](TeethInput& in) { in.width = 0; }, VORPA_ERR_INVALID_ARG},
        {"stride below a row", [](TeethInput& in) { in.stride = in.width * 4 - 1; }, VORPA_ERR_INVALID_ARG},
        {"stride 0", [](TeethInput& in) { in.stride = 0; }, VORPA_ERR_INVALID_ARG},
        {"11 faces", [](TeethInput& in) { in.face_count = 11; }, VORPA_ERR_INVALID_ARG},
        {"negative count", [](TeethInput& in) { in.face_count = -1; }, VORPA_ERR_INVALID_ARG},
        {"null faces", [](TeethInput& in) { in.faces = nullptr; }, VORPA_ERR_INVALID_ARG},
    };
    for (const Case& c : cases) {
        TeethInput in = f.Input();
        c.edit(in);
        EXPECT_EQ(Teeth_DoPredict(f.handle, &in, &f.out), c.code) << c.what;
        EXPECT_EQ(f.obj().partFaceCount(0), 1) << c.what;
        EXPECT_TRUE(f.obj().firstFrame(0)) << c.what;
        EXPECT_EQ(f.obj().points(), before) << c.what;
        EXPECT_EQ(f.out.face_count, 0x5a5a5a5a) << c.what;
    }
    const TeethInput in = f.Input();
    EXPECT_EQ(Teeth_DoPredict(f.handle, nullptr, &f.out), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(Teeth_DoPredict(f.handle, &in, nullptr), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(Teeth_DoPredict(nullptr, &in, &f.out), VORPA_ERR_NULL_HANDLE);
}

TEST(TeethInterfaceTest, LoadFailuresLeaveTheHandleUnloaded) {
    const std::string wrongName = TeethPackage(0, 0, "other");
    const std::string garbage(300, 'x');
    struct Case {
        const char* what;
        const char* data;
        int length;
        int code;
    } cases[] = {
        {"null buffer", nullptr, 10, VORPA_ERR_NULL_BUFFER},
        {"not a package", garbage.data(), int(garbage.size()), VORPA_ERR_MODEL_LOAD},
        {"no teeth8pts", wrongName.data(), int(wrongName.size()), VORPA_ERR_MODEL_LOAD},
    };
    for (const Case& c : cases) {
        Fixture f("");
        EXPECT_EQ(Teeth_LoadModelFromBuff(f.handle, kTeethModel_Default, c.data, c.length), c.code) << c.what;
        f.faces = {MeanFace()};
        EXPECT_EQ(f.Run(), VORPA_ERR_MODEL_MISSING) << c.what;
    }
    EXPECT_EQ(Teeth_LoadModelFromBuff(nullptr, kTeethModel_Default, garbage.data(), 3), VORPA_ERR_NULL_HANDLE);
    Fixture f("");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Teeth_LoadModel(f.handle, kTeethModel_Default, "/nonexistent/teeth.model"), VORPA_ERR_MODEL_LOAD);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Fails read model_path: /nonexistent/teeth.model"),
              std::string::npos);
    EXPECT_EQ(Teeth_ReleaseHandle(nullptr), VORPA_ERR_NULL_HANDLE);
}

TEST(TeethInterfaceTest, ResultMemoryHoldsTenRecords) {
    void* block = Teeth_MallocResultMemory();
    ASSERT_NE(block, nullptr);
    std::memset(block, 0, 6840);
    EXPECT_EQ(Teeth_FreeResultMemory(block), 0);
}

}  // namespace
}  // namespace vorpa
