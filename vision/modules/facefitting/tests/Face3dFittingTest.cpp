#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>

#include "vision/modules/facefitting/src/Face3dFitting.h"
#include "vision/modules/facefitting/src/Face3dFittingPersp.h"
#include "vision/modules/facefitting/src/FittingMath.h"
#include "vision/modules/facefitting/src/LinearMorphableModel.h"
#include "vision/modules/facefitting/tests/FaceFittingFixture.h"

namespace vorpa {
namespace fitting {
namespace testing {
namespace {

constexpr int kW = kWidth;
constexpr int kH = kHeight;

CameraParamters camera() { return {float(kH), kW / 2.0f, kH / 2.0f}; }

LinearMorphableModel& model0() { return sharedModel0(); }

template <class Solver>
std::unique_ptr<Solver> makeSolver() {
    auto solver = std::make_unique<Solver>(&model0());
    solver->initialize();
    solver->m_camera = camera();
    solver->m_imageWidth = kW;
    solver->m_imageHeight = kH;
    return solver;
}

cv::Mat rotationVector(double pitch, double yaw, double roll) {
    const cv::Mat R = eulerAnglesToRotationMatrix(
        cv::Vec3f(float(pitch * CV_PI / 180), float(yaw * CV_PI / 180), float(roll * CV_PI / 180)));
    cv::Mat r;
    cv::Rodrigues(R, r);
    return r;
}

// The 106 input points (x, y, y down) the solver's own output step gives
// for the true parameters.
template <class Solver>
std::vector<float> renderInput(Solver& solver, const cv::Mat& truth) {
    TrackingObject object;
    object.m_param = truth.clone();
    solver.get3dShapeAndLandmark(&object, false);
    std::vector<float> points(2 * 106);
    for (int i = 0; i < 106; ++i) {
        points[2 * i] = object.m_landmark[i].x;
        points[2 * i + 1] = object.m_landmark[i].y;
    }
    return points;
}

// As renderInput, with the jaw points the weak-perspective solver matches
// (0, 4, ..., 32) at the contour vertex it snaps to rather than at the
// silhouette point inside the triangle: the data its model can reach.
std::vector<float> renderSnappedInput(Face3dFitting& solver, const cv::Mat& truth) {
    std::vector<float> points = renderInput(solver, truth);
    TrackingObject object;
    object.m_param = truth.clone();
    solver.get3dShapeAndLandmark(&object, false);
    const cv::Mat shape = object.m_vertex.reshape(1, model0().m_vertexNum);
    for (int k = 0; k < 9; ++k) {
        std::vector<cv::Point2f> projected;
        solver.projectTo2d(&object, shape.row(solver.m_contourVertex[2 * k]), projected);
        points[2 * (4 * k)] = projected[0].x;
        points[2 * (4 * k) + 1] = projected[0].y;
    }
    return points;
}

cv::Mat orthoTruth(double pitch, double yaw, double roll, float s, float tx, float ty, float c0) {
    cv::Mat p = cv::Mat::zeros(model0().m_paramNum, 1, CV_32F);
    const cv::Mat r = rotationVector(pitch, yaw, roll);
    p.at<float>(0) = s;
    for (int i = 0; i < 3; ++i) p.at<float>(1 + i) = r.at<float>(i);
    p.at<float>(4) = tx;
    p.at<float>(5) = ty;
    p.at<float>(6) = c0;
    return p;
}

cv::Mat perspTruth(double pitch, double yaw, double roll, float tx, float ty, float tz, float c0) {
    cv::Mat p = cv::Mat::zeros(model0().m_paramNum, 1, CV_32F);
    const cv::Mat r = rotationVector(pitch, yaw, roll);
    for (int i = 0; i < 3; ++i) p.at<float>(i) = r.at<float>(i);
    p.at<float>(3) = tx;
    p.at<float>(4) = ty;
    p.at<float>(5) = tz;
    p.at<float>(6) = c0;
    return p;
}

double angleBetweenDeg(const float* a, const float* b) {
    cv::Mat Ra, Rb, d;
    cv::Rodrigues(cv::Mat(cv::Vec3f(a[0], a[1], a[2])), Ra);
    cv::Rodrigues(cv::Mat(cv::Vec3f(b[0], b[1], b[2])), Rb);
    cv::Rodrigues(Ra * Rb.t(), d);
    return cv::norm(d) * 180.0 / CV_PI;
}

// A neutral face is fitted with the default settings.  A shaped one with a
// low damping: the synthetic model's basis is in small units, against which
// the default damping (sized for real models) holds the shape nearly still.
// The weak-perspective solver's shape rows leave the scale out, so its
// undamped shape steps are the scale times too long: the shaped faces are
// seen at a scale below 2, where such steps still converge.
struct PoseCase {
    double pitch, yaw, roll;
    double coefficient;
};

void configure(BaseSolver& solver, const PoseCase& c) {
    if (c.coefficient != 0.0) solver.m_lambda = 0.01f;
}

const PoseCase kPoses[] = {{0, 0, 0, 0},   {0, 20, 0, 0},   {0, -20, 0, 0},  {15, 0, 0, 0},  {-15, 0, 10, 0},
                           {10, -15, -15, 0}, {0, 0, 0, 0.6f}, {0, 20, 0, 0.6f}, {-15, 0, 10, 0.6f},
                           {10, -15, -15, 0.6f}};

// ---------------------------------------------------------------------------
// Recovery of pose and shape.

class OrthographicRecovery : public ::testing::TestWithParam<PoseCase> {};

TEST_P(OrthographicRecovery, RecoversScaleRotationTranslationAndShape) {
    auto solver = makeSolver<Face3dFitting>();
    const PoseCase& c = GetParam();
    configure(*solver, c);
    const float scale = c.coefficient != 0.0 ? 1.6f : 16.0f;
    const cv::Mat truth = orthoTruth(c.pitch, c.yaw, c.roll, scale, 660.0f, 350.0f, float(c.coefficient));
    const std::vector<float> input = renderSnappedInput(*solver, truth);
    TrackingObject object;
    const TrackingInput in{1, input.data(), kW, kH};
    for (int frame = 0; frame < 8; ++frame) solver->fitting3dModel(&in, &object);
    const float* p = object.m_param.ptr<float>();
    const float* t = truth.ptr<float>();
    EXPECT_NEAR(p[0], t[0], 0.03 * t[0]);
    EXPECT_LT(angleBetweenDeg(p + 1, t + 1), 2.5);
    EXPECT_NEAR(p[4], t[4], 1.0);
    EXPECT_NEAR(p[5], t[5], 1.0);
    EXPECT_NEAR(p[6], t[6], 0.2);
    solver->get3dShapeAndLandmark(&object, true);
    double worst = 0.0;
    for (int i = 33; i < 106; ++i) {
        worst = std::max(worst, double(cv::norm(cv::Point2f(object.m_landmark[i].x, object.m_landmark[i].y) -
                                               cv::Point2f(input[2 * i], input[2 * i + 1]))));
    }
    EXPECT_LT(worst, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Poses, OrthographicRecovery, ::testing::ValuesIn(kPoses));

class PerspectiveRecovery : public ::testing::TestWithParam<PoseCase> {};

TEST_P(PerspectiveRecovery, RecoversPoseAndShapeFromAColdStart) {
    auto solver = makeSolver<Face3dFittingPersp>();
    const PoseCase& c = GetParam();
    configure(*solver, c);
    const cv::Mat truth = perspTruth(c.pitch, c.yaw, c.roll, 15.0f, -10.0f, 500.0f, float(c.coefficient));
    const std::vector<float> input = renderInput(*solver, truth);
    TrackingObject object;
    const TrackingInput in{1, input.data(), kW, kH};
    for (int frame = 0; frame < 8; ++frame) solver->fitting3dModel(&in, &object);
    const float* p = object.m_param.ptr<float>();
    const float* t = truth.ptr<float>();
    EXPECT_LT(angleBetweenDeg(p, t), 3.0);
    EXPECT_NEAR(p[3], t[3], 5.0);
    EXPECT_NEAR(p[4], t[4], 5.0);
    EXPECT_NEAR(p[5], t[5], 0.05 * t[5]);
    EXPECT_NEAR(p[6], t[6], 0.3);
}

INSTANTIATE_TEST_SUITE_P(Poses, PerspectiveRecovery, ::testing::ValuesIn(kPoses));

// ---------------------------------------------------------------------------
// Cold start, warm start.

TEST(OrthographicStart, ColdStartTakesSpreadRatioCentresAndEyeLineAngle) {
    auto solver = makeSolver<Face3dFitting>();
    const cv::Mat truth = orthoTruth(0, 0, 0, 1.5f, 640.0f, 360.0f, 0.0f);
    std::vector<float> input = renderInput(*solver, truth);
    TrackingObject object;
    const TrackingInput in{1, input.data(), kW, kH};
    solver->m_maxIterations = 0;
    solver->fitting3dModel(&in, &object);
    const float* p = object.m_param.ptr<float>();
    cv::Vec2f centre;
    float spread = 0.0f;
    Face3dFitting::calCenterVariance(solver->m_observed.reshape(1, model0().m_landmarkNum), centre, spread);
    EXPECT_FLOAT_EQ(p[0], std::sqrt(spread) / std::sqrt(solver->m_modelSpread));
    EXPECT_FLOAT_EQ(p[4], centre[0] - solver->m_modelCenter[0]);
    EXPECT_FLOAT_EQ(p[5], centre[1] - solver->m_modelCenter[1]);
    const float dx = input[2 * 77] - input[2 * 74], dy = input[2 * 74 + 1] - input[2 * 77 + 1];
    const float roll = std::atan2(dy, dx);
    EXPECT_NEAR(p[1], 0.0f, 1e-5);
    EXPECT_NEAR(p[2], 0.0f, 1e-5);
    EXPECT_NEAR(p[3], roll, 1e-4);
}

TEST(OrthographicStart, CoincidentEyeCentresGiveAngleZero) {
    auto solver = makeSolver<Face3dFitting>();
    std::vector<float> input = renderInput(*solver, orthoTruth(0, 0, 30, 1.5f, 640.0f, 360.0f, 0.0f));
    input[2 * 77] = input[2 * 74];
    input[2 * 77 + 1] = input[2 * 74 + 1];
    cv::Mat params = cv::Mat::zeros(model0().m_paramNum, 1, CV_32F);
    solver->calInitialParameters(params, input.data());
    EXPECT_EQ(params.at<float>(1), 0.0f);
    EXPECT_EQ(params.at<float>(2), 0.0f);
    EXPECT_EQ(params.at<float>(3), 0.0f);
}

struct WarmCase {
    float rotationLength;
    int32_t warm;
};

class OrthographicWarmStart : public ::testing::TestWithParam<WarmCase> {};

TEST_P(OrthographicWarmStart, DecaysLaterCoefficientsOrStartsColdWithAnEmptyHistory) {
    auto solver = makeSolver<Face3dFitting>();
    const std::vector<float> input = renderInput(*solver, orthoTruth(0, 0, 0, 1.5f, 640.0f, 360.0f, 0.0f));
    TrackingObject object;
    const int P = model0().m_paramNum;
    object.m_param = cv::Mat::zeros(P, 1, CV_32F);
    object.m_param.at<float>(0) = 1.4f;
    object.m_param.at<float>(1) = GetParam().rotationLength;
    for (int i = 6; i < P; ++i) object.m_param.at<float>(i) = 0.1f * float(i);
    const cv::Mat before = object.m_param.clone();
    object.m_paramHistory.push_back(cv::Mat::ones(P, 1, CV_32F) * 7.0f);
    object.m_paramHistory.push_back(cv::Mat::ones(P, 1, CV_32F) * 7.0f);
    object.m_paramHistory.push_back(cv::Mat::ones(P, 1, CV_32F) * 7.0f);
    solver->m_maxIterations = 0;  // only the start and the smoothing
    solver->m_smoothWindow = 0;   // the history drops to nothing before the blend
    const TrackingInput in{1, input.data(), kW, kH};
    solver->fitting3dModel(&in, &object);
    const float* p = object.m_param.ptr<float>();
    if (GetParam().warm) {
        // Window 0 drops one stored vector; two remain and blend.
        ASSERT_EQ(object.m_paramHistory.size(), 3u);
        float expected[64];
        for (int i = 0; i < P; ++i) expected[i] = before.at<float>(i) * (i >= 10 ? 0.75f : 1.0f);
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < P; ++i) {
                expected[i] = i < 6 ? 0.9f * expected[i] + 0.100000024f * 7.0f
                                    : 0.85f * expected[i] + 0.14999998f * 7.0f;
            }
        }
        for (int i = 0; i < P; ++i) EXPECT_FLOAT_EQ(p[i], expected[i]) << i;
    } else {
        ASSERT_EQ(object.m_paramHistory.size(), 1u);
        for (int i = 6; i < P; ++i) EXPECT_EQ(p[i], 0.0f) << i;
        EXPECT_NEAR(p[0], 1.5f, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(RotationLengths, OrthographicWarmStart,
                         ::testing::Values(WarmCase{3.2f, 0}, WarmCase{3.15f, 1}, WarmCase{1.0f, 1}));

TEST(OrthographicStart, WarmStartKeepsTheFirstFourCoefficients) {
    auto solver = makeSolver<Face3dFitting>();
    const std::vector<float> input = renderInput(*solver, orthoTruth(0, 0, 0, 1.5f, 640.0f, 360.0f, 0.0f));
    TrackingObject object;
    const int P = model0().m_paramNum;
    object.m_param = cv::Mat::zeros(P, 1, CV_32F);
    object.m_param.at<float>(0) = 1.5f;
    for (int i = 6; i < P; ++i) object.m_param.at<float>(i) = 0.5f;
    solver->m_maxIterations = 0;
    const TrackingInput in{1, input.data(), kW, kH};
    solver->fitting3dModel(&in, &object);
    for (int i = 6; i < 10; ++i) EXPECT_EQ(object.m_param.at<float>(i), 0.5f);
    for (int i = 10; i < P; ++i) EXPECT_EQ(object.m_param.at<float>(i), 0.375f);
}

TEST(OrthographicStart, FirstErrorBelowThresholdTakesNoStep) {
    auto solver = makeSolver<Face3dFitting>();
    const std::vector<float> input = renderInput(*solver, orthoTruth(0, 0, 0, 1.5f, 640.0f, 360.0f, 0.0f));
    TrackingObject object;
    const TrackingInput in{1, input.data(), kW, kH};
    solver->fitting3dModel(&in, &object);
    solver->m_errorThreshold = 1e30f;
    const cv::Mat before = object.m_param.clone();
    object.m_paramHistory.clear();
    const float error = solver->GaussNewton(&object);
    EXPECT_GT(error, 0.0f);
    EXPECT_EQ(cv::norm(object.m_param, before, cv::NORM_INF), 0.0);
}

// ---------------------------------------------------------------------------
// Contour selection.

struct ContourCase {
    float w0, w1, w2;
    int chosen;  // 0, 1, 2 for i0, i1, i2
};

class ContourVertex : public ::testing::TestWithParam<ContourCase> {};

TEST_P(ContourVertex, TakesTheSmallestWeightVertex) {
    auto solver = makeSolver<Face3dFitting>();
    LinearMorphableModel& model = model0();
    const auto savedLines = model.m_contourLines;
    const ContourCase& c = GetParam();
    for (auto& line : model.m_contourLines) line = {10, 11, 12, c.w0, c.w1, c.w2, 20, 21, 22, 1, 0, 0};
    const cv::Mat shape = model.m_mean.reshape(1, model.m_vertexNum);
    std::vector<cv::Point3f> normals(model.m_vertexNum, cv::Point3f(0, 0, 1));
    std::vector<cv::Point3f> out;
    solver->calContourPoints2(shape, normals, cv::Mat::eye(3, 3, CV_32F), out);
    model.m_contourLines = savedLines;
    EXPECT_EQ(solver->m_contourVertex[0], 10 + c.chosen);
    EXPECT_EQ(solver->m_contourGroup[0][3], c.w0);
    const cv::Point3f expected = c.w0 * cv::Point3f(shape.ptr<float>(10)[0], shape.ptr<float>(10)[1],
                                                    shape.ptr<float>(10)[2]) +
                                 c.w1 * cv::Point3f(shape.ptr<float>(11)[0], shape.ptr<float>(11)[1],
                                                    shape.ptr<float>(11)[2]) +
                                 c.w2 * cv::Point3f(shape.ptr<float>(12)[0], shape.ptr<float>(12)[1],
                                                    shape.ptr<float>(12)[2]);
    EXPECT_NEAR(cv::norm(out[0] - expected), 0.0, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Weights, ContourVertex,
                         ::testing::Values(ContourCase{1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 2},
                                           ContourCase{0.25f, 0.25f, 0.5f, 1}, ContourCase{0.2f, 0.5f, 0.3f, 0},
                                           ContourCase{0.5f, 0.2f, 0.3f, 1}, ContourCase{0.4f, 0.4f, 0.2f, 2}));

TEST(ContourSelection, NoCandidateFacingTakesTheLastOne) {
    auto solver = makeSolver<Face3dFitting>();
    LinearMorphableModel& model = model0();
    const auto savedLines = model.m_contourLines;
    for (auto& line : model.m_contourLines) line = {10, 11, 12, 0.2f, 0.3f, 0.5f, 20, 21, 22, 0.6f, 0.3f, 0.1f};
    std::vector<cv::Point3f> normals(model.m_vertexNum, cv::Point3f(0, 0, -1));
    std::vector<cv::Point3f> out;
    solver->calContourPoints2(model.m_mean.reshape(1, model.m_vertexNum), normals, cv::Mat::eye(3, 3, CV_32F), out);
    model.m_contourLines = savedLines;
    EXPECT_EQ(solver->m_contourVertex[0], 22);
    EXPECT_EQ(solver->m_contourGroup[0], (std::vector<float>{20, 21, 22, 0.6f, 0.3f, 0.1f}));
}

// ---------------------------------------------------------------------------
// Output step.

TEST(OrthographicOutput, LandmarksMatricesAndPinholePose) {
    auto solver = makeSolver<Face3dFitting>();
    const cv::Mat truth = orthoTruth(5, 10, -5, 1.5f, 600.0f, 380.0f, 0.3f);
    TrackingObject object;
    object.m_param = truth.clone();
    solver->get3dShapeAndLandmark(&object, true);
    const LinearMorphableModel& model = model0();
    ASSERT_EQ(object.m_landmark.size(), 106 + model.m_extraVertex.size());
    EXPECT_EQ(object.m_landmark[104], object.m_landmark[74]);
    EXPECT_EQ(object.m_landmark[105], object.m_landmark[77]);
    // Every landmark through mvp lands at its pixel: x/W*2-1, y/H*2-1 (y down).
    const cv::Mat vertices = object.m_vertex.reshape(1, model.m_vertexNum);
    for (size_t j = 33; j < model.m_landmarkIndex.size(); ++j) {
        const int idx = model.m_landmarkIndex[j];
        if (idx == 74 || idx == 77 || idx == 78 || idx == 79) continue;
        const float* v = vertices.ptr<float>(model.m_landmarkVertex[j]);
        const cv::Mat clip = object.m_mvp * (cv::Mat_<float>(4, 1) << v[0], v[1], v[2], 1.0f);
        EXPECT_NEAR(clip.at<float>(0) / clip.at<float>(3), object.m_landmark[idx].x / kW * 2 - 1, 1e-3);
        EXPECT_NEAR(clip.at<float>(1) / clip.at<float>(3), object.m_landmark[idx].y / kH * 2 - 1, 1e-3);
    }
    const float s = truth.at<float>(0);
    EXPECT_FLOAT_EQ(object.m_translation[0], (truth.at<float>(4) - kW / 2.0f) / s);
    EXPECT_FLOAT_EQ(object.m_translation[1], (truth.at<float>(5) - kH / 2.0f) / s);
    EXPECT_FLOAT_EQ(object.m_translation[2], float(kH) / s);
    EXPECT_EQ(object.m_rotation[0], truth.at<float>(1));
    EXPECT_NEAR(object.m_mvp.at<float>(2, 2) / (s * solver->m_rotationMatrix.at<float>(2, 2)), -0.00066666666f,
                1e-9);
}

TEST(PerspectiveOutput, LandmarksHaveDepthOneAndTheMatricesTheirRows) {
    auto solver = makeSolver<Face3dFittingPersp>();
    const cv::Mat truth = perspTruth(5, 10, -5, 15.0f, -10.0f, 500.0f, 0.3f);
    TrackingObject object;
    object.m_param = truth.clone();
    solver->get3dShapeAndLandmark(&object, false);
    for (const cv::Point3f& p : object.m_landmark) EXPECT_EQ(p.z, 1.0f);
    cv::Mat R;
    cv::Rodrigues(truth.rowRange(0, 3), R);
    const float* t = truth.ptr<float>() + 3;
    // Model matrix: [R | t] with rows 0 and 1 negated.
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(object.m_model.at<float>(0, c), -R.at<float>(0, c));
        EXPECT_FLOAT_EQ(object.m_model.at<float>(1, c), -R.at<float>(1, c));
        EXPECT_FLOAT_EQ(object.m_model.at<float>(2, c), R.at<float>(2, c));
    }
    EXPECT_FLOAT_EQ(object.m_model.at<float>(0, 3), -t[0]);
    EXPECT_FLOAT_EQ(object.m_model.at<float>(1, 3), -t[1]);
    EXPECT_FLOAT_EQ(object.m_model.at<float>(2, 3), t[2]);
    // mvp: x and y as the fixed projection of M with row 0 negated gives,
    // but w = depth and the depth inside the clip range, so a rasteriser keeps
    // the mesh.
    cv::Mat M = cv::Mat::eye(4, 4, CV_32F);
    R.copyTo(M(cv::Rect(0, 0, 3, 3)));
    for (int i = 0; i < 3; ++i) M.at<float>(i, 3) = t[i];
    M.row(0) *= -1.0f;
    const cv::Mat Q = (cv::Mat_<float>(4, 4) << 2.0f * kH / kW, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.002002f, -2.002002f, 0,
                       0, -1, 0);
    const cv::Mat rowNegated = Q * M;
    const cv::Mat vertices = object.m_vertex.reshape(1, model0().m_vertexNum);
    for (int v = 0; v < vertices.rows; v += 37) {
        const float* x = vertices.ptr<float>(v);
        const cv::Mat X = (cv::Mat_<float>(4, 1) << x[0], x[1], x[2], 1.0f);
        const cv::Mat a = object.m_mvp * X, b = rowNegated * X;
        EXPECT_NEAR(a.at<float>(0) / a.at<float>(3), b.at<float>(0) / b.at<float>(3), 1e-5);
        EXPECT_NEAR(a.at<float>(1) / a.at<float>(3), b.at<float>(1) / b.at<float>(3), 1e-5);
        EXPECT_GT(a.at<float>(3), 0.0f);
        EXPECT_LE(std::fabs(a.at<float>(2) / a.at<float>(3)), 1.0f);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(object.m_translation[i], t[i]);
}

// ---------------------------------------------------------------------------
// Perspective smoothing and residual weighting.

TEST(PerspectiveSmoothing, FirstCallRecordsOnlyAndTheSecondTakesTheVelocity) {
    auto solver = makeSolver<Face3dFittingPersp>();
    const int P = model0().m_paramNum;
    TrackingObject object;
    const cv::Mat a = perspTruth(0, 5, 0, 10.0f, 5.0f, 500.0f, 0.2f);
    object.m_param = a.clone();
    solver->smoothParams(&object);
    EXPECT_EQ(cv::norm(object.m_param, a, cv::NORM_INF), 0.0);
    EXPECT_TRUE(object.m_paramHistory.empty());
    EXPECT_EQ(cv::norm(object.m_lastParam, a, cv::NORM_INF), 0.0);
    EXPECT_EQ(object.m_paramVelocity, std::vector<float>(P, 0.0f));

    cv::Mat b = a.clone();
    b.at<float>(3) += 4.0f;  // a large move passes nearly whole
    b.at<float>(6) += 0.5f;
    object.m_param = b.clone();
    solver->smoothParams(&object);
    EXPECT_FLOAT_EQ(object.m_paramVelocity[3], 0.8f * 4.0f);
    EXPECT_FLOAT_EQ(object.m_paramVelocity[6], 0.8f * 0.5f);
    EXPECT_EQ(object.m_paramVelocity[4], 0.0f);
    const float w3 = std::exp(-std::sqrt(10.0f * 3.2f / 0.8314329f));
    EXPECT_FLOAT_EQ(object.m_param.at<float>(3), b.at<float>(3) + w3 * (a.at<float>(3) - b.at<float>(3)));
    ASSERT_EQ(object.m_paramHistory.size(), 1u);
    // Unchanged rotation: the angles stay.
    EXPECT_NEAR(cv::norm(object.m_param.rowRange(0, 3), a.rowRange(0, 3)), 0.0, 1e-5);
}

TEST(PerspectiveSmoothing, ZeroVelocityHoldsTheParameterAgainstTheHistory) {
    auto solver = makeSolver<Face3dFittingPersp>();
    TrackingObject object;
    const cv::Mat a = perspTruth(0, 0, 0, 10.0f, 5.0f, 500.0f, 0.2f);
    object.m_param = a.clone();
    solver->smoothParams(&object);
    cv::Mat stored = a.clone();
    stored.at<float>(4) += 50.0f;
    stored.at<float>(7) += 1.0f;
    object.m_paramHistory.push_back(stored);
    object.m_param = a.clone();
    solver->smoothParams(&object);
    EXPECT_FLOAT_EQ(object.m_param.at<float>(4), a.at<float>(4));
    EXPECT_FLOAT_EQ(object.m_param.at<float>(7), a.at<float>(7));
}

TEST(PerspectiveResidual, WeightedEntriesEnterTheStepButNotTheError) {
    auto solver = makeSolver<Face3dFittingPersp>();
    cv::Mat r = cv::Mat::ones(2 * model0().m_landmarkNum, 1, CV_32F), unused;
    solver->refineResidual(r, unused);
    for (int i = 0; i < r.rows; ++i) {
        const bool weighted = (i >= 68 && i <= 75) || i == 120 || i == 121;
        EXPECT_EQ(r.at<float>(i), weighted ? 1.5f : 1.0f) << i;
    }
    const std::vector<float> input = renderInput(*solver, perspTruth(0, 10, 0, 15.0f, -10.0f, 500.0f, 0.4f));
    TrackingObject object;
    object.m_param = perspTruth(0, 0, 0, 10.0f, -5.0f, 520.0f, 0.0f);
    solver->m_maxIterations = 1;
    const TrackingInput in{1, input.data(), kW, kH};
    const float error = solver->fitting3dModel(&in, &object);
    const cv::Mat plain = solver->m_observed - solver->m_projected;
    EXPECT_FLOAT_EQ(error, float(plain.dot(plain)));
    EXPECT_FLOAT_EQ(solver->m_residual.at<float>(70), 1.5f * plain.at<float>(70));
    EXPECT_FLOAT_EQ(solver->m_residual.at<float>(10), plain.at<float>(10));
}

TEST(PerspectiveStart, NonFiniteParametersStartColdAndGiveFiniteResults) {
    auto solver = makeSolver<Face3dFittingPersp>();
    const std::vector<float> input = renderInput(*solver, perspTruth(0, 10, 0, 15.0f, -10.0f, 500.0f, 0.4f));
    TrackingObject object;
    const TrackingInput in{1, input.data(), kW, kH};
    solver->fitting3dModel(&in, &object);
    object.m_param.at<float>(8) = std::numeric_limits<float>::quiet_NaN();
    object.m_lastParam.at<float>(8) = std::numeric_limits<float>::quiet_NaN();
    for (int frame = 0; frame < 3; ++frame) {
        solver->fitting3dModel(&in, &object);
        solver->get3dShapeAndLandmark(&object, true);
    }
    EXPECT_TRUE(cv::checkRange(object.m_param));
    EXPECT_TRUE(cv::checkRange(object.m_vertex));
    EXPECT_TRUE(cv::checkRange(object.m_mvp));
}

TEST(PerspectiveStart, ColdStartTakesThePnpPoseAndRecordsOnly) {
    auto solver = makeSolver<Face3dFittingPersp>();
    const cv::Mat truth = perspTruth(0, 10, 0, 15.0f, -10.0f, 500.0f, 0.0f);
    const std::vector<float> input = renderInput(*solver, truth);
    TrackingObject object;
    solver->m_maxIterations = 0;
    const TrackingInput in{1, input.data(), kW, kH};
    solver->fitting3dModel(&in, &object);
    EXPECT_TRUE(object.m_paramHistory.empty());
    EXPECT_FALSE(object.m_lastParam.empty());
    EXPECT_NEAR(object.m_param.at<float>(5), 500.0f, 25.0f);
}

}  // namespace
}  // namespace testing
}  // namespace fitting
}  // namespace vorpa
