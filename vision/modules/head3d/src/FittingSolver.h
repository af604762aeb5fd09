#pragma once
// Fits one face state to its 79 observed landmarks: a pinhole pose and 59
// coefficients.  A new face gets its first pose from PnP on the mean head;
// every frame then runs up to five damped, column-scaled Gauss-Newton passes
// with Tikhonov regularisation and a left SE(3) pose update, smooths over
// time and reconstructs.  One solver serves every face of a handle: all
// per-face data lives in the state.

#include <cstdint>

#include <opencv2/core.hpp>

#include "vision/modules/head3d/src/HeadFitting.h"

namespace vorpa {
namespace module {
namespace head3d {

// Pinhole camera at the origin looking along -z, +y up: a point with z < 0
// projects to u = cx - focal * x / z, v = cy + focal * y / z.
struct FittingCamera {
    int32_t width = -1;
    int32_t height = -1;
    float fov = 0.0f;
    float cx = 0.0f;
    float cy = 0.0f;
    float focal = 0.0f;
    bool initialised = false;

    // Principal point at the frame centre, focal = cy / tan(fov * pi / 360).
    void initialize(int32_t w, int32_t h);
};

// previous + alpha * (x - previous), alpha = min((d / threshold)^power,
// maximum) below the threshold, else maximum.
float powFilter(float x, float previous, float power, float maximum, float threshold);

class FittingSolver {
public:
    static constexpr int kMaxPasses = 5;
    static constexpr float kMinCost = 1.0f;
    static constexpr float kRelativeTolerance = 0.001f;
    static constexpr float kDampingDivisor = 10000.0f;

    void initialize(const FittingModelBase* model, const FittingCamera* camera);
    TrackingObject& fitting(const TrackingInput& input, HeadFitting& state);

    void optimize(const TrackingInput& input, TrackingObject& obj);
    bool init_RT(const TrackingInput& input, TrackingObject& obj);
    void smoothParams(TrackingObject& obj) const;
    void reconstruct(TrackingObject& obj) const;
    static void se3Plus2(const cv::Mat& step, const cv::Mat& R, TrackingObject& obj);
    static cv::Mat skew(const float* w);

    // Camera-space projection of obj.landmarks3D under its pose (L x 2).
    cv::Mat project(const TrackingObject& obj) const;

    const cv::Mat& landmarkWeights() const { return m_weights; }
    // Passes run by the last optimize (0 when the first cost stopped it).
    int lastPasses() const { return m_passes; }

private:
    HeadFitting* m_state = nullptr;
    const FittingModelBase* m_model = nullptr;
    const FittingCamera* m_camera = nullptr;
    int m_L = kLandmarks;
    int m_P = kParams;
    cv::Mat m_weights;  // L x 1
    float m_identityReg = 500.0f;
    float m_expressionReg = 1000.0f;
    cv::Mat m_r;  // (P + 2L) x 1
    cv::Mat m_J;  // (P + 2L) x (P + 6)
    int m_passes = 0;
};

}  // namespace head3d
}  // namespace module
}  // namespace vorpa
