#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>

#include "vision/modules/head3d/src/FittingSolver.h"
#include "vision/modules/head3d/tests/HeadFixture.h"

namespace vorpa {
namespace module {
namespace head3d {
namespace testing {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

struct SolverRig {
    std::unique_ptr<FittingModelBase> model = loadedModel();
    FittingCamera camera;
    FittingSolver solver;
    SolverRig() {
        camera.fov = 65.5f;
        camera.initialize(720, 1280);
        solver.initialize(model.get(), &camera);
    }
    // The 79 points of the head with this pose and coefficients, x and y per
    // point, through the solver's own projection.
    std::vector<float> render(const double rotation[3], const double translation[3], const cv::Mat& coeffs) {
        return renderHeadLandmarks(*model, rotation, translation, coeffs, 720, 1280);
    }
};

cv::Mat trueCoefficients() {
    cv::Mat c = cv::Mat::zeros(kParams, 1, CV_32F);
    c.at<float>(0) = 0.1f;
    c.at<float>(3) = -0.08f;
    c.at<float>(7) = 0.05f;
    c.at<float>(30) = 0.05f;
    c.at<float>(43) = 0.08f;
    return c;
}

double maxError(const cv::Mat& projections, const std::vector<float>& observed) {
    double worst = 0;
    for (int l = 0; l < kLandmarks; ++l)
        worst = std::max<double>(worst, std::hypot(projections.at<float>(l, 0) - observed[2 * l],
                                           projections.at<float>(l, 1) - observed[2 * l + 1]));
    return worst;
}

TEST(HeadFittingSolver, RecoversAKnownPoseWithinOnePixelInThreeFrames) {
    SolverRig rig;
    ASSERT_TRUE(rig.model);
    const double rotation[3] = {0.1, 0.25, 0.05}, translation[3] = {0.02, -0.03, -0.5};
    const std::vector<float> observed = rig.render(rotation, translation, trueCoefficients());
    HeadFitting state(rig.model.get());
    TrackingInput input{observed.data()};
    TrackingObject& obj = rig.solver.fitting(input, state);
    EXPECT_TRUE(obj.tracked);
    rig.solver.fitting(input, state);
    rig.solver.fitting(input, state);
    EXPECT_LT(maxError(obj.projections, observed), 1.0);
    cv::Mat Rt, Rf;
    cv::Rodrigues(cv::Mat(3, 1, CV_64F, const_cast<double*>(rotation)), Rt);
    cv::Rodrigues(cv::Mat(3, 1, CV_64F, obj.rotation), Rf);
    cv::Mat diff;
    cv::Rodrigues(Rt.t() * Rf, diff);
    EXPECT_LT(cv::norm(diff), 2.0 * kDeg);
    const double tn = std::sqrt(translation[0] * translation[0] + translation[1] * translation[1] +
                                translation[2] * translation[2]);
    const double dt = std::hypot(std::hypot(obj.translation[0] - translation[0], obj.translation[1] - translation[1]),
                                 obj.translation[2] - translation[2]);
    EXPECT_LT(dt / tn, 0.02);
    EXPECT_EQ(obj.projections.rows, kLandmarks);
    EXPECT_EQ(obj.mesh.rows, kHeadVertices);
}

TEST(HeadFittingSolver, APnPPoseTooCloseToTheCameraLeavesTheFaceUntracked) {
    SolverRig rig;
    ASSERT_TRUE(rig.model);
    const double rotation[3] = {0, 0, 0};
    // tz = -0.09 is above -0.1 x scale: not a head in front of the camera.
    const double closeBy[3] = {0, 0, -0.09}, farther[3] = {0, 0, -0.3};
    const cv::Mat zeros = cv::Mat::zeros(kParams, 1, CV_32F);
    const std::vector<float> near = rig.render(rotation, closeBy, zeros);
    HeadFitting state(rig.model.get());
    TrackingObject& obj = rig.solver.fitting(TrackingInput{near.data()}, state);
    EXPECT_FALSE(obj.tracked);
    EXPECT_EQ(obj.translation[2], -0.5);
    EXPECT_FALSE(obj.smoothStarted);
    const std::vector<float> far = rig.render(rotation, farther, zeros);
    rig.solver.fitting(TrackingInput{far.data()}, state);
    EXPECT_TRUE(obj.tracked);
}

TEST(HeadFittingSolver, AFirstPassBelowTheMinimumCostOnlySmooths) {
    SolverRig rig;
    ASSERT_TRUE(rig.model);
    HeadFitting state(rig.model.get());
    TrackingObject& obj = state.object();
    obj.tracked = true;
    obj.rotation[1] = 0.2;
    obj.translation[2] = -0.45;
    obj.coefficients = cv::Mat::zeros(kParams, 1, CV_32F);
    const std::vector<float> observed = rig.render(obj.rotation, obj.translation, obj.coefficients);
    rig.solver.fitting(TrackingInput{observed.data()}, state);
    EXPECT_EQ(rig.solver.lastPasses(), 0);
    EXPECT_EQ(obj.rotation[1], 0.2);
    EXPECT_EQ(cv::countNonZero(obj.coefficients), 0);
    EXPECT_TRUE(obj.smoothStarted);
}

TEST(HeadFittingSolver, SmoothingBlendsCoefficientsAndFiltersThePose) {
    SolverRig rig;
    ASSERT_TRUE(rig.model);
    TrackingObject obj;
    obj.coefficients = cv::Mat::ones(kParams, 1, CV_32F);
    rig.solver.smoothParams(obj);  // starts the memory with ones
    obj.coefficients = cv::Mat::zeros(kParams, 1, CV_32F);
    obj.coefficients.at<float>(0) = 2.0f;
    obj.rotation[0] = 0.01;                  // below the 0.05 threshold: 20 %
    obj.translation[2] = -0.5 + 0.1;        // above 0.01: 80 %
    rig.solver.smoothParams(obj);
    EXPECT_FLOAT_EQ(obj.coefficients.at<float>(0), static_cast<float>(0.9f * 2.0 + 0.10000002384185791));
    EXPECT_FLOAT_EQ(obj.coefficients.at<float>(1), static_cast<float>(0.10000002384185791));
    EXPECT_FLOAT_EQ(obj.coefficients.at<float>(40), static_cast<float>(0.10000002384185791));
    EXPECT_NEAR(obj.rotation[0], 0.002, 1e-6);
    EXPECT_NEAR(obj.translation[2], -0.5 + 0.08, 1e-6);
    EXPECT_EQ(obj.previousPose[5], obj.translation[2]);
}

struct PowRow {
    float x, previous, expected;
};

TEST(HeadFittingSolver, PowFilterRows) {
    const PowRow rows[] = {
        {0.01f, 0.0f, 0.002f}, {0.04f, 0.0f, 0.032f}, {0.06f, 0.0f, 0.048f},
        {0.0f, 0.0f, 0.0f},    {-0.01f, 0.0f, -0.002f}, {1.0f, 0.9f, 0.98f},
    };
    for (const PowRow& r : rows)
        EXPECT_NEAR(powFilter(r.x, r.previous, 1.0f, 0.8f, 0.05f), r.expected, 1e-6) << r.x << " from " << r.previous;
}

TEST(HeadFittingSolver, TheCameraFocalFollowsTheFieldOfView) {
    FittingCamera camera;
    EXPECT_EQ(camera.width, -1);
    EXPECT_EQ(camera.height, -1);
    camera.fov = 90.0f;
    camera.initialize(640, 480);
    EXPECT_FLOAT_EQ(camera.cx, 320.0f);
    EXPECT_NEAR(camera.focal, 240.0f, 1e-3);
}

}  // namespace
}  // namespace testing
}  // namespace head3d
}  // namespace module
}  // namespace vorpa
