#pragma once
// The pinhole solver of model type 0: a full rotation and a camera-space
// translation seen through m_camera, the shape coefficients, a cold start
// by PnP, jaw slots interpolated inside the silhouette candidate, heavier
// weights on the brow and nose residuals, and an adaptive temporal
// smoothing that holds small changes and lets large ones through.
//
// Parameters: rotation vector (3), translation (3), then one coefficient per
// basis column.  The solver works with y up (height - y).

#include "vision/modules/facefitting/src/Face3dFitting.h"

namespace vorpa {
namespace fitting {

class Face3dFittingPersp : public Face3dFitting {
public:
    using Face3dFitting::Face3dFitting;

    float fitting3dModel(const TrackingInput* input, TrackingObject* object) override;
    void get3dShapeAndLandmark(TrackingObject* object, bool computeTangents) override;
    void projectTo2d(TrackingObject* object, const cv::Mat& points, std::vector<cv::Point2f>& out) override;

    // Pose by PnP of the model landmarks on the observed ones.
    void calInitialParameters(cv::Mat& params, const float* landmarks);
    float GaussNewton(TrackingObject* object);
    cv::Mat jacobian(const cv::Mat& params);
    cv::Mat projectTo2d(const cv::Mat& params);
    // Residual entries of landmarks 34 to 37 and 60 weigh 1.5 in the step.
    void refineResidual(cv::Mat& residual, cv::Mat& unused);
    void smoothParams(TrackingObject* object);
};

}  // namespace fitting
}  // namespace vorpa
