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
        if (GetParam().coefficients == 1)
            EXPECT_NEAR(object.m_coeffs.at<float>(mouthRow()), kMouthValue, 0.1 * kMouthValue);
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

}  // namespace
}  // namespace testing
}  // namespace fitting
}  // namespace vorpa
