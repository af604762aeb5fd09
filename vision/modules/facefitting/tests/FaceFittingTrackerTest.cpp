#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vision/core/LandmarkFilters.h"
#include "vision/modules/facefitting/src/Face3dFitting.h"
#include "vision/modules/facefitting/src/Face3dFittingPersp.h"
#include "vision/modules/facefitting/src/Face3dFittingTracker.h"
#include "vision/modules/facefitting/src/GaussNewtonSolver.h"
#include "vision/modules/facefitting/tests/FaceFittingFixture.h"

namespace vorpa {
namespace fitting {
namespace testing {
namespace {

constexpr int kW = kWidth;
constexpr int kH = kHeight;


std::vector<AIPoint> facePoints(float dx = 0.0f) { return frontalFace0(dx); }

// Records the ids in the order the tracker fits them.
class RecordingSolver : public BaseSolver {
public:
    explicit RecordingSolver(std::vector<int>* order) : m_order(order) {}
    void initialize() override {}
    float fitting3dModel(const TrackingInput* input, TrackingObject* object) override {
        m_order->push_back(input->id);
        object->m_param = cv::Mat::ones(6, 1, CV_32F);
        return 0.0f;
    }
    void get3dShapeAndLandmark(TrackingObject* object, bool) override {
        object->m_landmark.assign(106, cv::Point3f(1, 2, 3));
    }
    void projectTo2d(TrackingObject*, const cv::Mat&, std::vector<cv::Point2f>&) override {}

private:
    std::vector<int>* m_order;
};

FaceFittingLandmarkInfo frameOf(const std::vector<std::pair<int, const AIPoint*>>& faces) {
    FaceFittingLandmarkInfo info{};
    for (size_t i = 0; i < faces.size(); ++i) {
        info.faces[i].id = faces[i].first;
        info.faces[i].landmark106 = faces[i].second;
    }
    info.faceCount = int32_t(faces.size());
    info.imageWidth = kW;
    info.imageHeight = kH;
    info.camera = {float(kH), kW / 2.0f, kH / 2.0f};
    return info;
}

void runFrame(Face3dFittingTracker& tracker, const FaceFittingLandmarkInfo& info) {
    tracker.setCameraParams(&info.camera.focalLength);
    tracker.fitting3dModel(tracker.refinedLandmark106(&info, info.faceCount), info.imageWidth, info.imageHeight);
}

TEST(FaceFittingTracker, FacesAreFittedInAscendingIdOrder) {
    Face3dFittingTracker tracker;
    ASSERT_EQ(tracker.initFromBuf(modelBuffer(1).data(), uint32_t(modelBuffer(1).size()), 1), 0);
    std::vector<int> order;
    tracker.replaceSolver(std::make_unique<RecordingSolver>(&order));
    const auto a = facePoints(), b = facePoints(200.0f);
    runFrame(tracker, frameOf({{7, a.data()}, {3, b.data()}}));
    EXPECT_EQ(order, (std::vector<int>{3, 7}));
}

TEST(FaceFittingTracker, AFaceMissingForOneFrameComesBackCold) {
    Face3dFittingTracker tracker;
    ASSERT_EQ(tracker.initFromBuf(modelBuffer(0).data(), uint32_t(modelBuffer(0).size()), 0), 0);
    const auto a = facePoints(), b = facePoints(150.0f);
    runFrame(tracker, frameOf({{3, a.data()}, {5, b.data()}}));
    runFrame(tracker, frameOf({{3, a.data()}, {5, b.data()}}));
    auto& objects = tracker.getTrackingResult();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects.at(3).m_paramHistory.size(), 2u);
    ASSERT_NE(objects.at(3).m_contourFilter, nullptr);
    EXPECT_FALSE(objects.at(3).m_contourFilter->firstFrame());
    runFrame(tracker, frameOf({{5, b.data()}}));
    EXPECT_EQ(objects.count(3), 0u);
    runFrame(tracker, frameOf({{3, a.data()}, {5, b.data()}}));
    EXPECT_EQ(objects.at(3).m_paramHistory.size(), 1u);  // cold start, fresh history
    ASSERT_NE(objects.at(3).m_contourFilter, nullptr);
    EXPECT_FALSE(objects.at(3).m_contourFilter->firstFrame());
    EXPECT_EQ(objects.at(5).m_paramHistory.size(), 3u);
}

TEST(FaceFittingTracker, NegativeIdsGetNoState) {
    Face3dFittingTracker tracker;
    ASSERT_EQ(tracker.initFromBuf(modelBuffer(0).data(), uint32_t(modelBuffer(0).size()), 0), 0);
    const auto a = facePoints();
    runFrame(tracker, frameOf({{-2, a.data()}, {4, a.data()}}));
    EXPECT_EQ(tracker.getTrackingResult().size(), 1u);
    EXPECT_EQ(tracker.getTrackingResult().count(4), 1u);
}

// ---------------------------------------------------------------------------
// Refined landmarks.

struct Contours {
    std::vector<AIPoint> eyeL, eyeR, browL, browR, lips;
    Contours() {
        auto fill = [](std::vector<AIPoint>& v, int n, float base) {
            v.resize(n);
            for (int i = 0; i < n; ++i) v[i] = AIPoint{base + i, -base - i};
        };
        fill(eyeL, 22, 1000);
        fill(eyeR, 22, 2000);
        fill(browL, 13, 3000);
        fill(browR, 13, 4000);
        fill(lips, 64, 5000);
    }
};

struct Mapping {
    const char* contour;
    int a, b, index;
};

const Mapping kMappings[] = {
    {"eyeL", 0, 0, 52},   {"eyeL", 3, 3, 53},    {"eyeL", 6, 6, 72},   {"eyeL", 9, 9, 54},    {"eyeL", 11, 11, 55},
    {"eyeL", 13, 13, 56}, {"eyeL", 16, 16, 73},  {"eyeL", 19, 19, 57}, {"eyeR", 0, 0, 61},    {"eyeR", 2, 2, 60},
    {"eyeR", 5, 5, 75},   {"eyeR", 8, 8, 59},    {"eyeR", 11, 11, 58}, {"eyeR", 14, 14, 63},  {"eyeR", 16, 16, 76},
    {"eyeR", 19, 19, 62}, {"browL", 0, 0, 33},   {"browL", 1, 2, 34},  {"browL", 3, 3, 35},   {"browL", 4, 5, 36},
    {"browL", 6, 6, 37},  {"browL", 7, 8, 64},   {"browL", 9, 9, 65},  {"browL", 10, 11, 66}, {"browL", 12, 12, 67},
    {"browR", 0, 0, 42},  {"browR", 1, 2, 41},   {"browR", 3, 3, 40},  {"browR", 4, 5, 39},   {"browR", 6, 6, 38},
    {"browR", 7, 8, 71},  {"browR", 9, 9, 70},   {"browR", 10, 11, 69}, {"browR", 12, 12, 68}, {"lips", 60, 60, 84},
    {"lips", 2, 2, 85},   {"lips", 5, 5, 86},    {"lips", 7, 7, 87},   {"lips", 9, 9, 88},    {"lips", 12, 12, 89},
    {"lips", 61, 61, 90}, {"lips", 58, 58, 91},  {"lips", 55, 55, 92}, {"lips", 52, 52, 93},  {"lips", 49, 49, 94},
    {"lips", 46, 46, 95}, {"lips", 62, 62, 96},  {"lips", 18, 18, 97}, {"lips", 22, 22, 98},  {"lips", 26, 26, 99},
    {"lips", 63, 63, 100}, {"lips", 41, 41, 101}, {"lips", 37, 37, 102}, {"lips", 39, 39, 103},
};

const std::vector<AIPoint>& contourNamed(const Contours& c, const std::string& name) {
    if (name == "eyeL") return c.eyeL;
    if (name == "eyeR") return c.eyeR;
    if (name == "browL") return c.browL;
    if (name == "browR") return c.browR;
    return c.lips;
}

TEST(RefinedLandmarks, EveryMappedContourPointLandsOnItsIndex) {
    Face3dFittingTracker tracker;
    const Contours c;
    const auto base = facePoints();
    FaceFittingLandmarkInfo info = frameOf({{9, base.data()}});
    FaceFittingFaceInput& face = info.faces[0];
    face.hasEye = face.hasEyebrow = face.hasLips = 1;
    face.eyeLeft = c.eyeL.data();
    face.eyeRight = c.eyeR.data();
    face.eyebrowLeft = c.browL.data();
    face.eyebrowRight = c.browR.data();
    face.lips = c.lips.data();
    const auto faces = tracker.refinedLandmark106(&info, 1);
    ASSERT_EQ(faces.count(9), 1u);
    const cv::Point2f* points = faces.at(9);
    std::vector<bool> replaced(106, false);
    for (const Mapping& m : kMappings) {
        const auto& src = contourNamed(c, m.contour);
        EXPECT_FLOAT_EQ(points[m.index].x, 0.5f * (src[m.a].x + src[m.b].x)) << m.contour << " -> " << m.index;
        EXPECT_FLOAT_EQ(points[m.index].y, 0.5f * (src[m.a].y + src[m.b].y)) << m.contour << " -> " << m.index;
        replaced[m.index] = true;
    }
    for (int i = 0; i < 106; ++i) {
        if (replaced[i]) continue;
        EXPECT_EQ(points[i].x, base[i].x) << i;
        EXPECT_EQ(points[i].y, base[i].y) << i;
    }
}

TEST(RefinedLandmarks, EyeFlagWithoutTheSecondEyeReplacesNoEyePoint) {
    Face3dFittingTracker tracker;
    const Contours c;
    const auto base = facePoints();
    FaceFittingLandmarkInfo info = frameOf({{1, base.data()}});
    FaceFittingFaceInput& face = info.faces[0];
    face.hasEye = face.hasEyebrow = 1;
    face.eyeLeft = c.eyeL.data();
    face.eyebrowLeft = c.browL.data();
    face.eyebrowRight = c.browR.data();
    const cv::Point2f* points = tracker.refinedLandmark106(&info, 1).at(1);
    for (int index : {52, 53, 72, 54, 55, 56, 73, 57, 61, 60, 75, 59, 58, 63, 76, 62}) {
        EXPECT_EQ(points[index].x, base[index].x) << index;
    }
    EXPECT_FLOAT_EQ(points[34].x, 0.5f * (c.browL[1].x + c.browL[2].x));
    EXPECT_FLOAT_EQ(points[68].x, c.browR[12].x);
}

TEST(RefinedLandmarks, ALaterSlotWithTheSameIdReplacesTheEarlier) {
    Face3dFittingTracker tracker;
    const auto a = facePoints(), b = facePoints(300.0f);
    FaceFittingLandmarkInfo info = frameOf({{4, a.data()}, {4, b.data()}});
    const auto faces = tracker.refinedLandmark106(&info, 2);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces.at(4)[0].x, b[0].x);
}

// ---------------------------------------------------------------------------
// Loading and parameters.

TEST(FaceFittingTrackerLoad, SolverFollowsModelAndCameraType) {
    Face3dFittingTracker tracker;
    ASSERT_EQ(tracker.initFromBuf(modelBuffer(0).data(), uint32_t(modelBuffer(0).size()), 0), 0);
    EXPECT_NE(dynamic_cast<Face3dFitting*>(tracker.solver()), nullptr);
    EXPECT_EQ(dynamic_cast<Face3dFittingPersp*>(tracker.solver()), nullptr);
    EXPECT_TRUE(tracker.solver()->m_orthographic);
    EXPECT_EQ(tracker.solver()->m_lambda, 10000.0f);
    EXPECT_EQ(tracker.solver()->m_maxIterations, 10);
    ASSERT_EQ(tracker.initFromBuf(modelBuffer(1).data(), uint32_t(modelBuffer(1).size()), 1), 0);
    EXPECT_NE(dynamic_cast<GaussNewtonSolver*>(tracker.solver()), nullptr);
    EXPECT_EQ(tracker.cameraType(), 1);
    EXPECT_FALSE(tracker.solver()->m_orthographic);
    EXPECT_EQ(tracker.solver()->m_lambda, 1000.0f);
}

TEST(FaceFittingTrackerLoad, CameraTypeOnModelType1SwitchesOnlyTheMatrices) {
    Face3dFittingTracker tracker;
    ASSERT_EQ(tracker.initFromBuf(modelBuffer(1).data(), uint32_t(modelBuffer(1).size()), 1), 0);
    const auto a = facePoints();
    runFrame(tracker, frameOf({{2, a.data()}}));
    BaseSolver* before = tracker.solver();
    tracker.setParams(FaceFittingParamCameraType, 0.0f);
    EXPECT_EQ(tracker.solver(), before);
    EXPECT_TRUE(tracker.solver()->m_orthographic);
    EXPECT_EQ(tracker.getTrackingResult().size(), 1u);
}

TEST(FaceFittingTrackerLoad, CameraTypeOnModelType0DropsFacesAndRebuildsTheSolver) {
    Face3dFittingTracker tracker;
    ASSERT_EQ(tracker.initFromBuf(modelBuffer(0).data(), uint32_t(modelBuffer(0).size()), 0), 0);
    const auto a = facePoints();
    runFrame(tracker, frameOf({{2, a.data()}}));
    tracker.setParams(FaceFittingParamSolverLambda, 5.0f);
    tracker.setParams(FaceFittingParamCameraType, 1.0f);
    EXPECT_TRUE(tracker.getTrackingResult().empty());
    EXPECT_NE(dynamic_cast<Face3dFittingPersp*>(tracker.solver()), nullptr);
    EXPECT_FALSE(tracker.solver()->m_orthographic);
    EXPECT_EQ(tracker.solver()->m_lambda, 10000.0f);
    tracker.setParams(FaceFittingParamCameraType, 0.0f);
    EXPECT_EQ(dynamic_cast<Face3dFittingPersp*>(tracker.solver()), nullptr);
    EXPECT_TRUE(tracker.solver()->m_orthographic);
}

TEST(FaceFittingTrackerLoad, ParametersConvertAsTabled) {
    Face3dFittingTracker tracker;
    ASSERT_EQ(tracker.initFromBuf(modelBuffer(1).data(), uint32_t(modelBuffer(1).size()), 1), 0);
    tracker.setParams(FaceFittingParamMaxIterations, 7.9f);
    tracker.setParams(FaceFittingParamSmoothWindow, 0.795f);
    tracker.setParams(FaceFittingParamErrorThreshold, 0.5f);
    tracker.setParams(FaceFittingParamRelativeThreshold, 0.125f);
    tracker.setParams(FaceFittingParamComputeTangents, 0.5f);
    tracker.setParams(static_cast<FaceFittingParamType>(99), 3.0f);
    EXPECT_EQ(tracker.solver()->m_maxIterations, 7);
    EXPECT_EQ(tracker.solver()->m_smoothWindow, 0);
    EXPECT_EQ(tracker.solver()->m_errorThreshold, 0.5f);
    EXPECT_EQ(tracker.solver()->m_relativeThreshold, 0.125f);
    EXPECT_EQ(tracker.m_computeTangents, 0);
}

TEST(FaceFittingTrackerLoad, FailuresWriteTheirMessages) {
    Face3dFittingTracker tracker;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tracker.initFromBuf(modelBuffer(0).data(), uint32_t(modelBuffer(0).size()), 2), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VORPA_E_LOG input model type is  2 not support\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tracker.init("/nonexistent/model0.bin", 0), -1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "VORPA_E_LOG read model error!!!, check compatibility (modeltype: 0 and mmodelfile: "
                  "/nonexistent/model0.bin)\n"),
              std::string::npos);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tracker.initFromBuf(modelBuffer(0).data(), uint32_t(modelBuffer(0).size()), 1), -1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "VORPA_E_LOG read model error!!!, check compatibility (modeltype: 1 and mmodelfile: ...)\n"),
              std::string::npos);
    EXPECT_FALSE(tracker.isValid());
    EXPECT_EQ(tracker.solver(), nullptr);
}

}  // namespace
}  // namespace testing
}  // namespace fitting
}  // namespace vorpa
