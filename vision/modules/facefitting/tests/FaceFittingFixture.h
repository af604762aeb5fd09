#pragma once
// Shared set-up of the face fitting tests: the synthetic type 1 model loaded
// once, the camera of the graph node (focal length = frame height, principal
// point at the frame centre) and faces rendered with known poses.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "vision/modules/facefitting/src/GaussNewtonSolver.h"
#include "vision/core/VisionTypes.h"
#include "vision/modules/facefitting/src/LinearMorphableModel.h"
#include "vision/modules/facefitting/src/LinearMorphableModel2.h"
#include "vision/modules/facefitting/testing/SyntheticFaceModel.h"

namespace vorpa {
namespace fitting {
namespace testing {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

inline CameraParamters nodeCamera() { return {float(kHeight), kWidth / 2.0f, kHeight / 2.0f}; }

// `name` under the test temporary folder, tagged with this process's id: ctest
// runs every test in its own process at the same time, and a shared fixed name
// let one process truncate a model file while another was reading it.
std::string processTempPath(const std::string& name);
// The type 1 model, written to a file and loaded from it once per run.
LinearMorphableModel2& sharedModel();
// The type 0 model, likewise.
LinearMorphableModel& sharedModel0();
// The serialised synthetic model of type 0 or 1.
const std::vector<char>& modelBuffer(int type);
// The 106 points of a frontal type 0 face of scale 16 centred at
// (640 + dx, 360) in a kWidth x kHeight frame.
std::vector<AIPoint> frontalFace0(float dx = 0.0f);

// A face to render: Euler angles in degrees (pitch about x, yaw about y,
// roll about z), translation, and coefficient values by basis row.
struct FaceTruth {
    double pitch, yaw, roll;
    double tx, ty, tz;
    std::vector<std::pair<int, float>> coeffs;

    void pose(double out[6]) const;
    cv::Mat coefficientRow(const LinearMorphableModel2& model) const;
};

struct RenderedFace {
    double pose[6];
    cv::Mat coeffs;
    std::vector<float> landmarks;  // 106 points, y down
    TrackingInput input(int id = 0) const { return {id, landmarks.data(), kWidth, kHeight}; }
};

RenderedFace render(LinearMorphableModel2& model, const FaceTruth& truth);

// Angle of R(a) R(b)^T in degrees.
double rotationDistanceDeg(const double* a, const double* b);

// The fitted model landmarks of the object (its own silhouette), projected,
// against the input landmarks they answer: the largest distance in pixels.
double landmarkError(GaussNewtonSolver& solver, LinearMorphableModel2& model, TrackingObject& object,
                     const std::vector<float>& landmarks);

}  // namespace testing
}  // namespace fitting
}  // namespace vorpa
