#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>

#include "vision/modules/facefitting/src/FittingMath.h"
#include "vision/modules/facefitting/tests/FaceFittingFixture.h"

namespace vorpa {
namespace fitting {
namespace testing {
namespace {

constexpr int kFrames = 5;

struct Fitter {
    explicit Fitter(LinearMorphableModel2& model) : solver(&model) { solver.m_camera = nodeCamera(); }

    float frame(const RenderedFace& face, TrackingObject& object, bool swap = false) {
        const TrackingInput input = face.input();
        const float error =
            swap ? solver.fitting3dModelForSwapperMe(&input, &object) : solver.fitting3dModel(&input, &object);
        solver.get3dShapeAndLandmark(&object, true);
        return error;
    }
    void frames(const RenderedFace& face, TrackingObject& object, int count = kFrames) {
        for (int i = 0; i < count; ++i) frame(face, object);
    }

    GaussNewtonSolver solver;
};

int mouthRow() { return 1; }
int identityRow(const LinearMorphableModel2& model) { return model.m_expressionNum + 1; }

// ---------------------------------------------------------------------------
// Recovery of known poses and coefficients.

struct RecoveryCase {
    double pitch, yaw, roll;
    double distance;
    int coefficients;  // 0 neutral, 1 mouth open, 2 one identity row
};

std::string caseName(const ::testing::TestParamInfo<RecoveryCase>& info) {
    const RecoveryCase& c = info.param;
    auto angle = [](double v) { return (v < 0 ? "m" : "p") + std::to_string(static_cast<int>(std::fabs(v))); };
    static const char* rows[] = {"neutral", "mouthOpen", "identity"};
    return "pitch" + angle(c.pitch) + "_yaw" + angle(c.yaw) + "_roll" + angle(c.roll) + "_z" +
           std::to_string(static_cast<int>(c.distance)) + "_" + rows[c.coefficients];
}

std::vector<RecoveryCase> recoveryCases() {
    const double poses[][3] = {{0, 0, 0},   {0, 30, 0},    {0, -30, 0},    {30, 0, 0},     {-30, 0, 0},
                               {0, 0, 20},  {0, 0, -20},   {-30, 30, -20}, {30, -30, 20},  {-30, -30, -20},
                               {-15, 20, 10}};
    std::vector<RecoveryCase> cases;
    for (double distance : {40.0, 55.0}) {
        for (const auto& p : poses) {
            for (int coefficients = 0; coefficients < 3; ++coefficients)
                cases.push_back({p[0], p[1], p[2], distance, coefficients});
        }
    }
    return cases;
}

constexpr float kMouthValue = 0.05f;  // the jaw dropped by about 25 pixels at the nearer distance
constexpr float kIdentityValue = 1.0f;

class GaussNewtonRecovery : public ::testing::TestWithParam<RecoveryCase> {
protected:
    FaceTruth truth() const {
        const RecoveryCase& c = GetParam();
        LinearMorphableModel2& model = sharedModel();
        FaceTruth t{c.pitch, c.yaw, c.roll, 1.0, -0.5, c.distance, {}};
        if (c.coefficients == 1) t.coeffs.push_back({mouthRow(), kMouthValue});
        if (c.coefficients == 2) t.coeffs.push_back({identityRow(model), kIdentityValue});
        return t;
    }

    void expectPoseAndCoefficients(const TrackingObject& object, const RenderedFace& face) const {
        const double distance = GetParam().distance;
        EXPECT_LT(rotationDistanceDeg(object.m_pose, face.pose), 1.0);
        const double dt = std::sqrt(std::pow(object.m_pose[3] - face.pose[3], 2) +
                                    std::pow(object.m_pose[4] - face.pose[4], 2) +
                                    std::pow(object.m_pose[5] - face.pose[5], 2));
        EXPECT_LT(dt, 0.01 * distance);
        if (GetParam().coefficients == 1) {
            EXPECT_NEAR(object.m_coeffs.at<float>(mouthRow()), kMouthValue, 0.1 * kMouthValue);
        }
    }
};

// The iterations themselves: no blending with past frames (a window of 0
// never blends) and a stop test tight enough for the half-pixel check (the
// default stops once the squared residuals sum below 1 px^2, which leaves a
// single landmark up to about a pixel off).
TEST_P(GaussNewtonRecovery, FitsWithinHalfAPixel) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace face = render(model, truth());
    Fitter fit(model);
    fit.solver.m_smoothWindow = 0;
    fit.solver.m_errorThreshold = 0.1f;
    TrackingObject object;
    fit.frames(face, object);

    EXPECT_LT(landmarkError(fit.solver, model, object, face.landmarks), 0.5);
    expectPoseAndCoefficients(object, face);
}

// The construction defaults, smoothing included: pose and coefficients as
// tight; the landmarks trail by the smoothing's pull towards the previous
// angles (a few tenths of a degree after five frames of a still face).
TEST_P(GaussNewtonRecovery, FitsWithDefaultSettings) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace face = render(model, truth());
    Fitter fit(model);
    TrackingObject object;
    fit.frames(face, object);

    EXPECT_LT(landmarkError(fit.solver, model, object, face.landmarks), 1.5);
    expectPoseAndCoefficients(object, face);
}

INSTANTIATE_TEST_SUITE_P(PosesAndCoefficients, GaussNewtonRecovery, ::testing::ValuesIn(recoveryCases()), caseName);

// ---------------------------------------------------------------------------
// Output matrices.

// Pixel (y down) of a model-space point under a 4 x 4 matrix whose clip
// coordinates map x and y of normalised device coordinates onto the frame
// (x right, y down).
cv::Point2f devicePixel(const cv::Mat& m, const cv::Point3f& p) {
    const cv::Mat clip = m * (cv::Mat_<float>(4, 1) << p.x, p.y, p.z, 1.0f);
    const float w = clip.at<float>(3);
    return {(clip.at<float>(0) / w + 1.0f) * 0.5f * kWidth, (clip.at<float>(1) / w + 1.0f) * 0.5f * kHeight};
}

// The fitted model landmarks in model space, each with the input point it answers.
std::vector<std::pair<cv::Point3f, cv::Point2f>> fittedPairs(LinearMorphableModel2& model, TrackingObject& object,
                                                             const std::vector<float>& landmarks) {
    model.applyEdgeCandidates(object);
    cv::Mat row;
    model.toMesh(object.m_coeffs, row, false);
    std::vector<std::pair<cv::Point3f, cv::Point2f>> pairs;
    for (int i = 0; i < model.m_landmarkNum; ++i) {
        const int k = model.m_landmarkIndex[i];
        const float* X = row.ptr<float>() + 3 * i;
        pairs.push_back({{X[0], X[1], X[2]}, {landmarks[2 * k], landmarks[2 * k + 1]}});
    }
    return pairs;
}

TEST(GaussNewtonMatrices, PerspectiveMvpPutsLandmarksAtTheirDeviceCoordinates) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace face = render(model, {-15, 20, 10, 1.0, -0.5, 45, {}});
    Fitter fit(model);
    fit.solver.m_smoothWindow = 0;
    TrackingObject object;
    fit.frames(face, object);

    for (const auto& pair : fittedPairs(model, object, face.landmarks))
        EXPECT_LT(cv::norm(devicePixel(object.m_mvp, pair.first) - pair.second), 0.5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(object.m_rotation[i], object.m_param.at<float>(i));
        EXPECT_EQ(object.m_translation[i], object.m_param.at<float>(3 + i));
    }
    // The model matrix: the pose with x mirrored, then y flipped.
    cv::Mat R;
    cv::Rodrigues(object.m_param.colRange(0, 3).t(), R);
    EXPECT_NEAR(object.m_model.at<float>(0, 0), -R.at<float>(0, 0), 1e-6);
    EXPECT_NEAR(object.m_model.at<float>(1, 1), -R.at<float>(1, 1), 1e-6);
    EXPECT_NEAR(object.m_model.at<float>(2, 3), object.m_param.at<float>(5), 1e-5);
}

// The orthographic form maps a point as the pinhole camera does at the
// depth of the model origin: a landmark at camera depth Z lands where the
// pinhole projection lands scaled about the principal point by Z / tz.
TEST(GaussNewtonMatrices, OrthographicMatricesMapLandmarksAtTheOriginDepth) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace face = render(model, {-15, 20, 10, 1.0, -0.5, 45, {}});
    Fitter fit(model);
    fit.solver.m_smoothWindow = 0;
    fit.solver.m_orthographic = true;
    TrackingObject object;
    fit.frames(face, object);

    const double* pose = object.m_pose;
    cv::Mat R;
    cv::Rodrigues(cv::Mat(cv::Vec3d(pose[0], pose[1], pose[2])), R);
    const cv::Point2f centre(kWidth / 2.0f, kHeight / 2.0f);
    for (const auto& pair : fittedPairs(model, object, face.landmarks)) {
        const cv::Mat X = (cv::Mat_<double>(3, 1) << pair.first.x, pair.first.y, pair.first.z);
        const double depth = cv::Mat(R * X).at<double>(2) + pose[5];
        const cv::Point2f expected = centre + (pair.second - centre) * static_cast<float>(depth / pose[5]);
        EXPECT_LT(cv::norm(devicePixel(object.m_mvp, pair.first) - expected), 0.5);
    }
    // The parameters now read (scale, rotation vector, image origin).
    const float s = nodeCamera().focalLength / static_cast<float>(pose[5]);
    EXPECT_NEAR(object.m_param.at<float>(0), s, 1e-5);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(object.m_param.at<float>(1 + i), static_cast<float>(pose[i]));
    EXPECT_NEAR(object.m_param.at<float>(4), pose[3] * s + centre.x, 1e-3);
    EXPECT_NEAR(object.m_param.at<float>(5), pose[4] * s + centre.y, 1e-3);
    EXPECT_NEAR(object.m_translation[2], pose[5], 1e-4);
}

TEST(GaussNewtonOutput, LandmarksFollowTheLayoutAndTheInput) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace face = render(model, {10, -20, 5, 1.0, -0.5, 45, {}});
    Fitter fit(model);
    fit.solver.m_smoothWindow = 0;
    TrackingObject object;
    fit.frames(face, object);

    ASSERT_EQ(object.m_landmark.size(), 106 + model.m_extraVertex.size());
    // Every point the renderer placed, the contour and the midpoints
    // included, is where the input has it.
    for (int k = 0; k < 106; ++k) {
        EXPECT_LT(cv::norm(cv::Point2f(object.m_landmark[k].x, object.m_landmark[k].y) -
                           cv::Point2f(face.landmarks[2 * k], face.landmarks[2 * k + 1])),
                  0.5)
            << "point " << k;
    }
    EXPECT_EQ(object.m_landmark[104], object.m_landmark[74]);
    EXPECT_EQ(object.m_landmark[105], object.m_landmark[77]);
    EXPECT_EQ(object.m_normal.size(), static_cast<size_t>(model.m_vertexNum));
    EXPECT_EQ(object.m_tangent.size(), static_cast<size_t>(model.m_vertexNum));
    EXPECT_EQ(object.m_edgeCandidate.size(), model.m_contourLines.size());

    // Without tangents only the normals are computed; the frames keep V entries.
    TrackingObject plain;
    fit.frame(face, plain);
    fit.solver.get3dShapeAndLandmark(&plain, false);
    EXPECT_EQ(plain.m_tangent.size(), static_cast<size_t>(model.m_vertexNum));
    EXPECT_EQ(plain.m_bitangent.size(), static_cast<size_t>(model.m_vertexNum));
}

// ---------------------------------------------------------------------------
// Iteration, stop and smoothing rules.

RenderedFace turnedFace() { return render(sharedModel(), {-10, 25, 8, 1.0, -0.5, 45, {{1, 0.03f}}}); }

TEST(GaussNewtonCases, NoIterationsGivesTheStartValuesAndAFirstErrorBelowThresholdTakesNoStep) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace face = turnedFace();
    Fitter none(model), stopped(model);
    none.solver.m_maxIterations = 0;
    stopped.solver.m_errorThreshold = std::numeric_limits<float>::max();
    TrackingObject a, b;
    const TrackingInput input = face.input();
    EXPECT_EQ(none.solver.fitting3dModel(&input, &a), 0.0f);
    EXPECT_GT(stopped.solver.fitting3dModel(&input, &b), 0.0f);

    // Start coefficients, the PnP pose, and nothing moved by a step.
    EXPECT_EQ(cv::norm(a.m_coeffs, model.initCoeffs(), cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(a.m_param, b.m_param, cv::NORM_INF), 0.0);
    EXPECT_LT(rotationDistanceDeg(a.m_pose, face.pose), 10.0);
    EXPECT_GT(rotationDistanceDeg(a.m_pose, face.pose), 0.0);
}

TEST(GaussNewtonCases, WindowZeroAlternatesTheHistory) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace face = turnedFace();
    Fitter fit(model);
    fit.solver.m_smoothWindow = 0;
    TrackingObject object;
    const cv::Vec3f sentinel(9.0f, 9.0f, 9.0f);
    for (int frame = 0; frame < 6; ++frame) {
        object.m_lastEulerAngles = sentinel;
        fit.frame(face, object);
        const bool stored = frame % 2 == 0;
        EXPECT_EQ(object.m_paramHistory.size(), stored ? 1u : 0u) << "frame " << frame;
        // The angles are recorded only when a vector is stored.
        EXPECT_EQ(object.m_lastEulerAngles == sentinel, !stored) << "frame " << frame;
    }
}

TEST(GaussNewtonCases, WindowTwoKeepsAtMostThreeEntries) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace face = turnedFace();
    Fitter fit(model);
    TrackingObject object;
    const size_t expected[] = {1, 2, 3, 3, 3, 3};
    for (size_t frame = 0; frame < 6; ++frame) {
        fit.frame(face, object);
        EXPECT_EQ(object.m_paramHistory.size(), expected[frame]) << "frame " << frame;
    }
}

TEST(GaussNewtonCases, SmoothingBlendsEachRangeWithItsFactor) {
    LinearMorphableModel2& model = sharedModel();
    GaussNewtonSolver solver(&model);
    const int P = model.m_basisNum + 6;
    const int E = model.m_expressionNum;
    TrackingObject object;
    object.m_paramHistory.push_back(cv::Mat::ones(1, P, CV_32F));
    object.m_paramHistory.front().colRange(0, 3).setTo(0.0f);
    object.m_param = cv::Mat::zeros(1, P, CV_32F);
    solver.smoothParams(&object);

    const float* p = object.m_param.ptr<float>();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], 0.0f);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(p[i], 1.0f - 0.98f);
    for (int i = 6; i < E + 6; ++i) EXPECT_EQ(p[i], 1.0f - 0.95f) << "element " << i;
    // Element E + 6, the last expression coefficient, already takes the identity factor.
    for (int i = E + 6; i < P; ++i) EXPECT_EQ(p[i], 1.0f - 0.92f) << "element " << i;
    EXPECT_EQ(object.m_paramHistory.size(), 2u);
    EXPECT_EQ(object.m_pose[3], static_cast<double>(p[3]));
    EXPECT_EQ(object.m_coeffs.at<float>(E), p[E + 6]);
}

// A roll near 0 is stored as a small or as a nearly full turn (z angles
// live in [0, 6.283)); blending the two must not turn the face.
TEST(GaussNewtonCases, SmoothingAcrossZeroRollKeepsTheRoll) {
    LinearMorphableModel2& model = sharedModel();
    GaussNewtonSolver solver(&model);
    const int P = model.m_basisNum + 6;
    auto withRoll = [&](float roll) {
        cv::Mat rvec;
        cv::Rodrigues(eulerAnglesToRotationMatrix(cv::Vec3f(0, 0, roll)), rvec);
        cv::Mat param = cv::Mat::zeros(1, P, CV_32F);
        for (int i = 0; i < 3; ++i) param.at<float>(i) = rvec.at<float>(i);
        param.at<float>(5) = 45.0f;
        return param;
    };
    TrackingObject object;
    object.m_param = withRoll(0.002f);
    solver.smoothParams(&object);
    object.m_param = withRoll(-0.002f);
    solver.smoothParams(&object);
    const cv::Vec3f angles = rotationMatrixToEulerAngles([&] {
        cv::Mat R;
        cv::Rodrigues(object.m_param.colRange(0, 3).t(), R);
        return R;
    }());
    EXPECT_LT(std::fabs(angles[2]), 0.003f);
}

TEST(GaussNewtonCases, KeepRotationLeavesTheRotationBitIdentical) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace face = turnedFace();
    Fitter fit(model);
    TrackingObject object;
    fit.frames(face, object, 2);
    // Move the face so that the iterations have work to do.
    const RenderedFace moved = render(model, {-5, 20, 3, 2.0, -0.5, 47, {}});
    const TrackingInput input = moved.input();
    const double before[3] = {object.m_pose[0], object.m_pose[1], object.m_pose[2]};
    const double translation = object.m_pose[3];
    fit.solver.m_keepRotation = true;
    fit.solver.fitting3dModel(&input, &object);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::memcmp(&object.m_pose[i], &before[i], sizeof(double)), 0) << i;
        EXPECT_EQ(object.m_param.at<float>(i), static_cast<float>(before[i]));
    }
    EXPECT_NE(object.m_pose[3], translation);
}

// ---------------------------------------------------------------------------
// Several faces, degenerate systems, broken state.

TEST(GaussNewtonFaces, TwoFacesFittedAlternatelyMatchEachFittedAlone) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace left = render(model, {0, -28, 0, -4.0, 0.0, 45, {}});
    const RenderedFace right = render(model, {0, 28, 0, 4.0, 0.0, 45, {{1, 0.04f}}});
    Fitter aloneFit(model), bothFit(model);
    TrackingObject leftAlone, rightAlone, leftBoth, rightBoth;
    aloneFit.frames(left, leftAlone);
    aloneFit.frames(right, rightAlone);
    // The faces slide their contour landmarks along different candidates.
    bool differ = false;
    for (int i = 0; i < model.m_contourLandmarkNum; ++i) differ |= leftAlone.m_edgeCandidate[2 * i] != rightAlone.m_edgeCandidate[2 * i];
    ASSERT_TRUE(differ);

    for (int frame = 0; frame < kFrames; ++frame) {
        bothFit.frame(left, leftBoth);
        bothFit.frame(right, rightBoth);
    }
    EXPECT_LT(cv::norm(leftBoth.m_param, leftAlone.m_param, cv::NORM_INF), 1e-4);
    EXPECT_LT(cv::norm(rightBoth.m_param, rightAlone.m_param, cv::NORM_INF), 1e-4);
}

TEST(GaussNewtonFaces, SingularNormalMatrixTakesNoStep) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace face = turnedFace();
    const RenderedFace moved = render(model, {-5, 20, 3, 2.0, -0.5, 47, {}});
    Fitter singular(model), none(model);
    TrackingObject a, b;
    singular.frames(face, a, 2);
    none.frames(face, b, 2);
    ASSERT_EQ(cv::norm(a.m_param, b.m_param, cv::NORM_INF), 0.0);

    // Focal length 0: the pose columns vanish, so does their damping, and
    // Cholesky refuses the matrix.
    singular.solver.m_camera.focalLength = 0.0f;
    none.solver.m_maxIterations = 0;
    const TrackingInput input = moved.input();
    singular.solver.fitting3dModel(&input, &a);
    none.solver.fitting3dModel(&input, &b);
    EXPECT_EQ(cv::norm(a.m_param, b.m_param, cv::NORM_INF), 0.0);
    EXPECT_TRUE(cv::checkRange(a.m_param));
}

TEST(GaussNewtonFaces, NonFiniteWarmStateIsFittedCold) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace face = turnedFace();
    Fitter fit(model);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int broken = 0; broken < 2; ++broken) {
        TrackingObject object, fresh;
        fit.frames(face, object, 3);
        if (broken == 0) object.m_coeffs.at<float>(3) = nan;
        else object.m_pose[4] = std::numeric_limits<double>::infinity();
        object.m_paramHistory.back().at<float>(7) = nan;
        fit.frame(face, object);
        fit.frame(face, fresh);
        EXPECT_TRUE(cv::checkRange(object.m_param)) << broken;
        EXPECT_TRUE(cv::checkRange(object.m_vertex)) << broken;
        EXPECT_EQ(cv::norm(object.m_param, fresh.m_param, cv::NORM_INF), 0.0) << broken;
    }
}

TEST(GaussNewtonFaces, UnavailableInputLeavesTheObjectUnchanged) {
    LinearMorphableModel2& model = sharedModel();
    const RenderedFace face = turnedFace();
    Fitter fit(model);
    TrackingInput inputs[4] = {face.input(), face.input(), face.input(), face.input()};
    inputs[0].landmarks = nullptr;
    inputs[1].id = -1;
    inputs[2].imageWidth = 99;
    inputs[3].imageHeight = 99;
    for (const TrackingInput& input : inputs) {
        TrackingObject object;
        EXPECT_EQ(fit.solver.fitting3dModel(&input, &object), 0.0f);
        EXPECT_EQ(fit.solver.fitting3dModelForSwapperMe(&input, &object), 0.0f);
        EXPECT_FALSE(object.isValid());
        EXPECT_EQ(object.m_pose[5], 50.0);
    }
    EXPECT_EQ(fit.solver.fitting3dModel(nullptr, nullptr), 0.0f);

    // A face never fitted has nothing to build a mesh from.
    TrackingObject unfitted;
    fit.solver.get3dShapeAndLandmark(&unfitted, true);
    EXPECT_TRUE(unfitted.m_landmark.empty());
    EXPECT_TRUE(unfitted.m_vertex.empty());
}

// ---------------------------------------------------------------------------
// The face-swap variant.

// Mean of the input points the model landmarks answer, frame pixels.
cv::Point2f observedMean(const LinearMorphableModel2& model, const RenderedFace& face) {
    cv::Point2f sum(0, 0);
    for (int i = 0; i < model.m_landmarkNum; ++i) {
        const int k = model.m_landmarkIndex[i];
        sum += cv::Point2f(face.landmarks[2 * k], face.landmarks[2 * k + 1]);
    }
    return sum / model.m_landmarkNum;
}

double worstLandmarkDistance(const TrackingObject& a, const TrackingObject& b) {
    double worst = 0.0;
    for (size_t k = 0; k < 106; ++k) {
        worst = std::max(worst, cv::norm(cv::Point2f(a.m_landmark[k].x, a.m_landmark[k].y) -
                                         cv::Point2f(b.m_landmark[k].x, b.m_landmark[k].y)));
    }
    return worst;
}

// With the landmarks' mean at the frame centre the centring moves nothing,
// and the two passes must land where the plain fitting does.
TEST(GaussNewtonSwap, CentredFaceMatchesThePlainFitting) {
    LinearMorphableModel2& model = sharedModel();
    FaceTruth truth{-10, 15, 5, 0.0, 0.0, 43, {{1, 0.03f}}};
    RenderedFace face = render(model, truth);
    for (int round = 0; round < 4; ++round) {
        const cv::Point2f mean = observedMean(model, face);
        truth.tx -= (mean.x - kWidth / 2) * truth.tz / kHeight;
        truth.ty += (mean.y - kHeight / 2) * truth.tz / kHeight;
        face = render(model, truth);
    }
    ASSERT_LT(cv::norm(observedMean(model, face) - cv::Point2f(kWidth / 2, kHeight / 2)), 0.05);

    Fitter plainFit(model), swapFit(model);
    TrackingObject plain, swapped;
    for (int frame = 0; frame < kFrames; ++frame) {
        plainFit.frame(face, plain);
        swapFit.frame(face, swapped, true);
    }
    ASSERT_EQ(swapped.m_landmark.size(), plain.m_landmark.size());
    EXPECT_LT(worstLandmarkDistance(swapped, plain), 1.0);
}

// Off the centre the first pass sees the face as if it sat at the centre;
// the second places it in the frame holding that rotation bit for bit.
TEST(GaussNewtonSwap, OffCentreFaceHoldsTheCentredRotation) {
    LinearMorphableModel2& model = sharedModel();
    // About 100 pixels right of and 50 below the frame centre.
    const RenderedFace face = render(model, {-10, 15, 5, 6.0, -3.0, 43, {{1, 0.03f}}});
    Fitter swapFit(model);
    TrackingObject swapped;
    for (int frame = 0; frame < kFrames; ++frame) swapFit.frame(face, swapped, true);
    EXPECT_TRUE(cv::checkRange(swapped.m_param));
    EXPECT_EQ(swapFit.solver.m_centreOffset[0], 0.0f);
    EXPECT_EQ(swapFit.solver.m_centreOffset[1], 0.0f);
    EXPECT_FALSE(swapFit.solver.m_keepRotation);

    // The last two history entries are the two passes of the last frame.
    const auto& history = swapped.m_paramHistory;
    ASSERT_GE(history.size(), 2u);
    const cv::Mat& first = history[history.size() - 2];
    const cv::Mat& second = history.back();
    EXPECT_EQ(std::memcmp(first.ptr<float>(), second.ptr<float>(), 3 * sizeof(float)), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(swapped.m_pose[i], static_cast<double>(second.at<float>(i)));
    // Both passes' translations are in the frame's own reference: the first
    // was shifted back with the pose.
    EXPECT_NEAR(first.at<float>(3), second.at<float>(3), 0.05 * 6.0);
}

}  // namespace
}  // namespace testing
}  // namespace fitting
}  // namespace vorpa
