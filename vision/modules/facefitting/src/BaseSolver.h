#pragma once
// The face fitting solver interface.  One solver serves every face of a
// tracker in turn: all per-face state lives in the TrackingObject passed to
// each call, the solver keeps only work matrices and settings.  The tracker
// owns the solver and the model; a solver holds the model without owning it.
// One thread at a time.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/facefitting/src/TrackingObject.h"

namespace vorpa {
namespace fitting {

class BaseSolver {
public:
    virtual ~BaseSolver() = default;
    // Sizes the work matrices from the model.
    virtual void initialize() = 0;
    // Fits one face; the final error, 0 when the input is not available.
    virtual float fitting3dModel(const TrackingInput* input, TrackingObject* object) = 0;
    // The face-swap variant; solvers without one do nothing.
    virtual float fitting3dModelForSwapperMe(const TrackingInput*, TrackingObject*) { return 0.0f; }
    // Writes mesh, normals, tangents, landmarks, matrices and output pose.
    virtual void get3dShapeAndLandmark(TrackingObject* object, bool computeTangents) = 0;
    // Projects points (rows of x, y, z) with the object's pose.
    virtual void projectTo2d(TrackingObject* object, const cv::Mat& points, std::vector<cv::Point2f>& out) = 0;

    CameraParamters m_camera;
    int32_t m_maxIterations = 0;
    float m_errorThreshold = 0.0f;
    float m_relativeThreshold = 0.0f;
    float m_lambda = 0.0f;
    int32_t m_smoothWindow = 0;
    bool m_orthographic = false;
    int32_t m_imageWidth = 0;
    int32_t m_imageHeight = 0;
};

}  // namespace fitting
}  // namespace vorpa
