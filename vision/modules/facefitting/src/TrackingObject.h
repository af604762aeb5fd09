#pragma once
// The records the face fitting tracker, its models and its solvers pass
// around: one face's input of one frame, the state a face keeps across
// frames, and the camera the solvers project with.  The tracker owns the
// tracking objects (one per face id); models and solvers only fill them.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {

class AvgFilterTracking;

namespace fitting {

// One face of one frame.  `landmarks` are the 106 refined points, x and y
// per point, frame pixels with y pointing down.
struct TrackingInput {
    int32_t id = 0;
    const float* landmarks = nullptr;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
};

// Non-null input and points, both sizes at least 100 and a face id that is
// not negative.
bool isTrackingInputAvailable(const TrackingInput* input);

// Pinhole camera: focal length and principal point, pixels.
struct CameraParamters {
    float focalLength = 0.0f;
    float cx = 0.0f;
    float cy = 0.0f;
};

// Per-face state.  Move-only: it owns the contour smoother.
struct TrackingObject {
    TrackingObject();
    ~TrackingObject();
    TrackingObject(TrackingObject&&) noexcept;
    TrackingObject& operator=(TrackingObject&&) noexcept;
    TrackingObject(const TrackingObject&) = delete;
    TrackingObject& operator=(const TrackingObject&) = delete;

    // Holds fitted coefficients (the face has been fitted at least once).
    bool isValid() const { return !m_coeffs.empty(); }

    cv::Mat m_coeffs;                               // 1 x B; element 0 (the mean row) is 1
    double m_pose[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 50.0};  // rotation vector, translation
    cv::Mat m_vertex;                               // 3V: x, y, z per vertex
    std::vector<cv::Point3f> m_normal;
    std::vector<cv::Point3f> m_landmark;            // 106 + extra vertices; x, y pixels (y down), z model depth
    std::vector<cv::Point3f> m_contourPoints3d;     // 17 silhouette points, model space
    std::vector<int32_t> m_edgeVertex;              // per contour line
    std::vector<std::vector<float>> m_edgeCandidate;  // per contour line: 3 vertex indices, 3 weights
    cv::Mat m_mvp;
    cv::Mat m_model;
    cv::Mat m_param;                                // P parameters
    std::deque<cv::Mat> m_paramHistory;             // smoothed parameters of past frames
    cv::Mat m_lastParam;
    std::vector<float> m_paramVelocity;
    std::unique_ptr<AvgFilterTracking> m_contourFilter;  // smoother of the 33 contour landmarks
    std::vector<cv::Point3f> m_tangent;
    std::vector<cv::Point3f> m_bitangent;
    float m_rotation[3] = {0.0f, 0.0f, 0.0f};
    float m_translation[3] = {0.0f, 0.0f, 0.0f};
    cv::Vec3f m_lastEulerAngles{0.0f, 0.0f, 0.0f};
};

}  // namespace fitting
}  // namespace vorpa
