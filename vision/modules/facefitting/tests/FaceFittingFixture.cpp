#include "vision/modules/facefitting/tests/FaceFittingFixture.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <opencv2/calib3d.hpp>

#include "vision/modules/facefitting/src/FittingMath.h"

namespace vorpa {
namespace fitting {
namespace testing {

std::string processTempPath(const std::string& name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

namespace {

// Every later test would run on an empty model and crash somewhere unrelated;
// stop here with the reason instead.
[[noreturn]] void abortUnloaded(const std::string& path) {
    std::fprintf(stderr, "the synthetic face model %s did not load\n", path.c_str());
    std::abort();
}

}  // namespace

LinearMorphableModel2& sharedModel() {
    static std::unique_ptr<LinearMorphableModel2> model = [] {
        const std::string path = processTempPath("facefitting_synthetic_model1.bin");
        EXPECT_TRUE(writeModelFile(makeFaceModel(1), path));
        auto loaded = std::make_unique<LinearMorphableModel2>();
        if (!loaded->loadModelFromFile(path.c_str(), kModelSize1)) abortUnloaded(path);
        std::remove(path.c_str());
        return loaded;
    }();
    return *model;
}

LinearMorphableModel& sharedModel0() {
    static std::unique_ptr<LinearMorphableModel> model = [] {
        const std::string path = processTempPath("facefitting_synthetic_model0.bin");
        EXPECT_TRUE(writeModelFile(makeFaceModel(0), path));
        auto loaded = std::make_unique<LinearMorphableModel>();
        if (!loaded->loadModelFromFile(path.c_str(), kModelSize0)) abortUnloaded(path);
        std::remove(path.c_str());
        return loaded;
    }();
    return *model;
}

const std::vector<char>& modelBuffer(int type) {
    static const std::vector<char> buffers[2] = {serializeModel(makeFaceModel(0)), serializeModel(makeFaceModel(1))};
    return buffers[type == 0 ? 0 : 1];
}

std::vector<AIPoint> frontalFace0(float dx) {
    const std::vector<float> flat = renderLandmarks0(sharedModel0(), 16.0f, 640.0f + dx, 360.0f, kWidth, kHeight);
    std::vector<AIPoint> points(106);
    for (int i = 0; i < 106; ++i) points[i] = AIPoint{flat[2 * i], flat[2 * i + 1]};
    return points;
}

void FaceTruth::pose(double out[6]) const {
    const cv::Mat R = eulerAnglesToRotationMatrix(
        cv::Vec3f(float(pitch * CV_PI / 180), float(yaw * CV_PI / 180), float(roll * CV_PI / 180)));
    cv::Mat rvec;
    cv::Rodrigues(R, rvec);
    for (int i = 0; i < 3; ++i) out[i] = rvec.at<float>(i);
    out[3] = tx;
    out[4] = ty;
    out[5] = tz;
}

cv::Mat FaceTruth::coefficientRow(const LinearMorphableModel2& model) const {
    cv::Mat row = cv::Mat::zeros(1, model.m_basisNum, CV_32F);
    row.at<float>(0) = 1.0f;
    for (const auto& c : coeffs) row.at<float>(c.first) = c.second;
    return row;
}

RenderedFace render(LinearMorphableModel2& model, const FaceTruth& truth) {
    RenderedFace face;
    truth.pose(face.pose);
    face.coeffs = truth.coefficientRow(model);
    face.landmarks = renderLandmarks(model, face.pose, face.coeffs, nodeCamera(), kWidth, kHeight);
    return face;
}

double rotationDistanceDeg(const double* a, const double* b) {
    cv::Mat Ra, Rb;
    cv::Rodrigues(cv::Mat(cv::Vec3d(a[0], a[1], a[2])), Ra);
    cv::Rodrigues(cv::Mat(cv::Vec3d(b[0], b[1], b[2])), Rb);
    cv::Mat d;
    cv::Rodrigues(Ra * Rb.t(), d);
    return cv::norm(d) * 180.0 / CV_PI;
}

double landmarkError(GaussNewtonSolver& solver, LinearMorphableModel2& model, TrackingObject& object,
                     const std::vector<float>& landmarks) {
    model.applyEdgeCandidates(object);
    cv::Mat row;
    model.toMesh(object.m_coeffs, row, false);
    std::vector<cv::Point2f> projected;
    solver.projectTo2d(&object, row.reshape(1, model.m_landmarkNum), projected);
    double worst = 0.0;
    for (int i = 0; i < model.m_landmarkNum; ++i) {
        const int k = model.m_landmarkIndex[i];
        worst = std::max(worst, cv::norm(projected[i] - cv::Point2f(landmarks[2 * k], landmarks[2 * k + 1])));
    }
    return worst;
}

}  // namespace testing
}  // namespace fitting
}  // namespace vorpa
