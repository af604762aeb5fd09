#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/core/testing/InputProbe.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/FaceNewLandmark/src/FaceNewLandmark.h"
#include "vision/modules/FaceNewLandmark/src/ModuleHandler.h"
#include "vision/modules/FaceNewLandmark/src/PartPredictor.h"

namespace vorpa {
namespace {

using module::FaceNewLandmark::MeanOutline;
using module::FaceNewLandmark::ModuleHandler;
using module::FaceNewLandmark::OutlineMeanFace;
using testing::ModelOf;
using testing::NetForm;
using testing::PackNets;
using testing::TestNetBuilder;

constexpr int kW = 256, kH = 200;
constexpr float kShift = 60.0f;

// Every outline point moved by (dx, dy) from the mean outline; the last
// pass-through layer keeps the input blob readable for the probe.
std::string OutlinePackage(float dx, float dy, const std::string& name = "face_outline_net") {
    std::vector<float> offsets;
    for (int k = 0; k < 88; ++k) {
        offsets.push_back(dx);
        offsets.push_back(dy);
    }
    const auto net = TestNetBuilder(NetForm::kInt16, 120, 120, 3)
                         .GlobalPool("g", "data")
                         .Constant("fc_landmark_s1", "g", offsets)
                         .Shift("keep", "data", {{0}}, 0)
                         .Build({"fc_landmark_s1"});
    return PackNets({ModelOf(name, net)}, "facenewlandmark");
}

FaceBaseInfo_St Face(int id, float sx = kShift, float sy = kShift) {
    FaceBaseInfo_St face{};
    face.face_id = id;
    const std::vector<float>& m = OutlineMeanFace();
    for (int i = 0; i < 106; ++i) face.points[i] = AIPoint{m[2 * i] + sx, m[2 * i + 1] + sy};
    return face;
}

// The outline point k of a face moved by s, with the network's offsets.
cv::Point2f Expected(int k, float dx, float dy, float sx = kShift, float sy = kShift) {
    return {MeanOutline()[2 * k] + dx + sx, MeanOutline()[2 * k + 1] + dy + sy};
}

struct Fixture {
    void* handle = nullptr;
    cv::Mat frame = cv::Mat(kH, kW, CV_8UC4);
    std::vector<FaceBaseInfo_St> faces;
    FaceNewLandmark_Output_St* out = FaceNewLandmark_MallocResultMemory();

    explicit Fixture(const std::string& package = OutlinePackage(0, 0)) {
        EXPECT_EQ(FaceNewLandmark_CreateHandle(&handle), 0);
        if (!package.empty()) {
            EXPECT_EQ(FaceNewLandmark_LoadModelFromBuff(handle, kFaceNewLandmarkModel_Default, package.data(),
                                                        int(package.size())),
                      0);
        }
        cv::RNG(5).fill(frame, cv::RNG::UNIFORM, 0, 256);
    }
    ~Fixture() {
        FaceNewLandmark_FreeResultMemory(out);
        FaceNewLandmark_ReleaseHandle(handle);
    }
    ModuleHandler& handler() { return *static_cast<ModuleHandler*>(handle); }
    FaceNewLandmark_Input_St Input(int format = 0) {
        return {frame.data, kW, kH, int(frame.step[0]), format, 0, faces.data(), int(faces.size())};
    }
    int Run(int format = 0) {
        const FaceNewLandmark_Input_St in = Input(format);
        return FaceNewLandmark_DO(handle, &in, out);
    }
    cv::Point2f Out(int face, int k) const { return {out->faces[face].points[2 * k], out->faces[face].points[2 * k + 1]}; }
};

void ExpectOutline(const Fixture& f, int face, float dx, float dy, float sx, float sy, float tol = 2e-3f) {
    for (int k = 0; k < 88; ++k) {
        const cv::Point2f want = Expected(k, dx, dy, sx, sy);
        ASSERT_NEAR(f.Out(face, k).x, want.x, tol) << "point " << k;
        ASSERT_NEAR(f.Out(face, k).y, want.y, tol) << "point " << k;
    }
}

TEST(FaceNewLandmarkTest, NetworkReadsTheAlignedCropAndOutlineMapsBack) {
    Fixture f(OutlinePackage(2.5f, -1.25f));
    f.faces = {Face(3)};
    ASSERT_EQ(f.Run(1), 0);  // BGRA
    ASSERT_EQ(f.out->face_count, 1);
    EXPECT_EQ(f.out->faces[0].face_id, 3);
    const cv::Mat& crop = f.handler().aligner(0)->bgrCrop();
    ASSERT_EQ(crop.size(), cv::Size(120, 120));
    for (int y = 0; y < 120; y += 7)
        for (int x = 0; x < 120; x += 3) {
            const cv::Vec4b bgra = f.frame.at<cv::Vec4b>(y + 60, x + 60);
            ASSERT_EQ(crop.at<cv::Vec3b>(y, x), cv::Vec3b(bgra[0], bgra[1], bgra[2])) << y << ", " << x;
        }
    EXPECT_EQ(testing::CompareInputWithCrop(f.handler().predictor()->model()->GetBrevaltoOutput("data"), crop, 16),
              "");
    // First sight: the unsmoothed points; the four trailing points fixed.
    ExpectOutline(f, 0, 2.5f, -1.25f, kShift, kShift);
    for (int k = 88; k < 92; ++k) EXPECT_EQ(f.Out(0, k), cv::Point2f(-1, -1));
    EXPECT_EQ(f.handler().rawPoints(0).size(), 184u);
    EXPECT_EQ(f.handler().smoothPoints(0), f.handler().rawPoints(0));
}

TEST(FaceNewLandmarkTest, SameIdIsSmoothedAndAFaceAwayForOneFrameRestarts) {
    Fixture f;
    f.faces = {Face(5)};
    ASSERT_EQ(f.Run(), 0);
    f.faces = {Face(5, kShift + 3)};
    ASSERT_EQ(f.Run(), 0);
    // Smoothed: the output lags behind the 3-pixel move.
    EXPECT_LT(f.Out(0, 0).x, Expected(0, 0, 0, kShift + 3, kShift).x - 1e-2f);
    EXPECT_NE(f.handler().smoothPoints(0), f.handler().rawPoints(0));
    for (int k = 88; k < 92; ++k) EXPECT_EQ(f.Out(0, k), cv::Point2f(-1, -1));

    f.faces = {Face(9)};  // face 5 away for one frame
    ASSERT_EQ(f.Run(), 0);
    ExpectOutline(f, 0, 0, 0, kShift, kShift);
    f.faces = {Face(9), Face(5, kShift + 6)};
    ASSERT_EQ(f.Run(), 0);
    ExpectOutline(f, 1, 0, 0, kShift + 6, kShift);  // restarted: unsmoothed
}

TEST(FaceNewLandmarkTest, SlotsFollowIdsAndZeroFacesFreesThem) {
    Fixture f;
    f.faces = {Face(1), Face(2)};
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.handler().currentIds()[0], 1);
    EXPECT_EQ(f.handler().currentIds()[1], 2);
    // A new face listed first does not take the slot of a known one.
    f.faces = {Face(7), Face(2)};
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.handler().currentIds()[0], 7);
    EXPECT_EQ(f.handler().currentIds()[1], 2);
    EXPECT_FALSE(f.handler().aligner(1)->isNew());
    EXPECT_TRUE(f.handler().aligner(0)->isNew());

    f.faces.clear();
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.out->face_count, 0);
    for (int s = 0; s < 10; ++s) EXPECT_EQ(f.handler().currentIds()[s], -1);
    f.faces = {Face(2)};
    ASSERT_EQ(f.Run(), 0);
    EXPECT_TRUE(f.handler().aligner(0)->isNew());
}

TEST(FaceNewLandmarkTest, CoincidingLandmarksKeepTheSlotsPoints) {
    Fixture f;
    f.faces = {Face(4)};
    ASSERT_EQ(f.Run(), 0);
    FaceBaseInfo_St dot = Face(4);
    for (auto& p : dot.points) p = AIPoint{30, 30};
    f.faces = {dot};
    ASSERT_EQ(f.Run(), 0);
    ExpectOutline(f, 0, 0, 0, kShift, kShift);
    // A new face that cannot be aligned has no outline yet, even in a slot
    // another face used before.
    f.faces = {Face(4), Face(9, kShift - 10, kShift)};
    ASSERT_EQ(f.Run(), 0);
    dot.face_id = 8;
    f.faces = {Face(4), dot};
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.handler().currentIds()[1], 8);
    for (int k = 0; k < 92; ++k) EXPECT_EQ(f.Out(1, k), cv::Point2f(-1, -1));
    // Its first real points start its tracker afresh: nothing of the face
    // that held the slot before is blended in.
    f.faces = {Face(4), Face(8, kShift + 3, kShift + 2)};
    ASSERT_EQ(f.Run(), 0);
    ExpectOutline(f, 1, 0, 0, kShift + 3, kShift + 2);
}

TEST(FaceNewLandmarkTest, OutlineInfoCopiesTheFacesOfTheOutput) {
    Fixture f(OutlinePackage(1, 1));
    f.faces = {Face(11), Face(12, kShift + 10, kShift - 5)};
    ASSERT_EQ(f.Run(), 0);
    FaceNewLandmark_Outline_St* outline = FaceNewLandmark_MallocResultMemoryFaceoutline();
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(FaceNewLandmark_GetOutlineInfo(f.out, f.handle, outline), 0);
    EXPECT_EQ(outline->face_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(outline->faces[i].face_id, 11 + i);
        EXPECT_EQ(std::memcmp(outline->faces[i].points, f.out->faces[i].points, 184 * sizeof(float)), 0);
    }
    EXPECT_EQ(FaceNewLandmark_GetOutlineInfo(f.out, nullptr, outline), VORPA_ERR_NULL_HANDLE);
    EXPECT_EQ(FaceNewLandmark_GetOutlineInfo(nullptr, f.handle, outline), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(FaceNewLandmark_GetOutlineInfo(f.out, f.handle, nullptr), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(FaceNewLandmark_FreeResultMemoryFaceoutline(outline), 0);
}

TEST(FaceNewLandmarkTest, BadInputIsRefusedBeforeAnySlotChanges) {
    Fixture f;
    f.faces = {Face(1)};
    ASSERT_EQ(f.Run(), 0);
    const std::vector<float> before = f.handler().smoothPoints(0);
    struct Case {
        const char* what;
        void (*edit)(FaceNewLandmark_Input_St&);
        int code;
    } cases[] = {
        {"format 4", [](FaceNewLandmark_Input_St& in) { in.pixel_fmt = 4; }, VORPA_ERR_PIXEL_FORMAT},
        {"stride 0", [](FaceNewLandmark_Input_St& in) { in.image_stride = 0; }, VORPA_ERR_INVALID_ARG},
        {"stride below a row", [](FaceNewLandmark_Input_St& in) { in.image_stride = 10; }, VORPA_ERR_INVALID_ARG},
        {"null image", [](FaceNewLandmark_Input_St& in) { in.image = nullptr; }, VORPA_ERR_INVALID_ARG},
        {"11 faces", [](FaceNewLandmark_Input_St& in) { in.face_count = 11; }, VORPA_ERR_INVALID_ARG},
        {"null faces", [](FaceNewLandmark_Input_St& in) { in.faces = nullptr; }, VORPA_ERR_INVALID_ARG},
    };
    for (const Case& c : cases) {
        FaceNewLandmark_Input_St in = f.Input();
        c.edit(in);
        EXPECT_EQ(FaceNewLandmark_DO(f.handle, &in, f.out), c.code) << c.what;
        EXPECT_EQ(f.handler().currentIds()[0], 1) << c.what;
        EXPECT_EQ(f.handler().smoothPoints(0), before) << c.what;
    }
    // An output entry without its point buffer.
    float* kept = f.out->faces[0].points;
    f.out->faces[0].points = nullptr;
    EXPECT_EQ(f.Run(), VORPA_ERR_INVALID_ARG);
    f.out->faces[0].points = kept;
    const FaceNewLandmark_Input_St in = f.Input();
    EXPECT_EQ(FaceNewLandmark_DO(f.handle, nullptr, f.out), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(FaceNewLandmark_DO(f.handle, &in, nullptr), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(FaceNewLandmark_DO(nullptr, &in, f.out), VORPA_ERR_NULL_HANDLE);
}

TEST(FaceNewLandmarkTest, LoadingAndParameters) {
    const std::string wrong = OutlinePackage(0, 0, "other");
    const std::string garbage(200, 'q');
    struct Case {
        const char* what;
        const char* data;
        int length;
        int code;
    } cases[] = {
        {"null buffer", nullptr, 4, VORPA_ERR_NULL_BUFFER},
        {"not a package", garbage.data(), int(garbage.size()), VORPA_ERR_MODEL_LOAD},
        {"no face_outline_net", wrong.data(), int(wrong.size()), VORPA_ERR_MODEL_LOAD},
    };
    for (const Case& c : cases) {
        Fixture f("");
        EXPECT_EQ(FaceNewLandmark_LoadModelFromBuff(f.handle, kFaceNewLandmarkModel_Default, c.data, c.length), c.code)
            << c.what;
        f.faces = {Face(1)};
        EXPECT_EQ(f.Run(), VORPA_ERR_MODEL_MISSING) << c.what;
    }
    Fixture f("");
    EXPECT_EQ(FaceNewLandmark_LoadModel(f.handle, kFaceNewLandmarkModel_Default, nullptr), VORPA_ERR_MODEL_MISSING);
    EXPECT_EQ(FaceNewLandmark_LoadModel(f.handle, kFaceNewLandmarkModel_Default, "/nonexistent/x.model"),
              VORPA_ERR_MODEL_LOAD);
    EXPECT_EQ(FaceNewLandmark_LoadModel(nullptr, kFaceNewLandmarkModel_Default, "x"), VORPA_ERR_NULL_HANDLE);
    // A second load keeps the network and starts the slots afresh.
    const std::string good = OutlinePackage(0, 0);
    ASSERT_EQ(FaceNewLandmark_LoadModelFromBuff(f.handle, kFaceNewLandmarkModel_Default, good.data(), int(good.size())), 0);
    auto* net = f.handler().predictor();
    ASSERT_EQ(FaceNewLandmark_LoadModelFromBuff(f.handle, kFaceNewLandmarkModel_Default, good.data(), int(good.size())), 0);
    EXPECT_EQ(f.handler().predictor(), net);

    EXPECT_EQ(f.handler().smoothStrength(), 10);
    EXPECT_EQ(FaceNewLandmark_SetParamF(f.handle, kFaceNewLandmarkParam_Smooth, 4.9f), 0);
    EXPECT_EQ(f.handler().smoothStrength(), 4);
    EXPECT_EQ(FaceNewLandmark_SetParamF(f.handle, static_cast<FaceNewLandmarkParamType>(2), 1), VORPA_ERR_INVALID_ARG);
    EXPECT_EQ(FaceNewLandmark_SetParamF(nullptr, kFaceNewLandmarkParam_Smooth, 1), VORPA_ERR_NULL_HANDLE);
    EXPECT_EQ(FaceNewLandmark_ReleaseHandle(nullptr), VORPA_ERR_NULL_HANDLE);
    EXPECT_EQ(FaceNewLandmark_FreeResultMemory(nullptr), 0);
}

}  // namespace
}  // namespace vorpa
