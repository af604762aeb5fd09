#pragma once
// The solver of model type 1: per face and frame a full pinhole pose and the
// coefficients of every basis row, by damped Gauss-Newton iterations on the
// model landmarks (weighted residuals, per-coefficient regularisation,
// column-normalised normal equations solved by Cholesky, an SE(3) pose
// update), then temporal smoothing.  get3dShapeAndLandmark builds the mesh,
// its normals and tangent frames, the output landmarks with a
// silhouette-following contour and the render matrices.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/facefitting/src/BaseSolver.h"

namespace vorpa {
namespace fitting {

class LinearMorphableModel2;

class GaussNewtonSolver : public BaseSolver {
public:
    // model must be loaded (isOk); it is not owned and must outlive the solver.
    explicit GaussNewtonSolver(LinearMorphableModel2* model);

    void initialize() override;
    float fitting3dModel(const TrackingInput* input, TrackingObject* object) override;
    float fitting3dModelForSwapperMe(const TrackingInput* input, TrackingObject* object) override;
    void get3dShapeAndLandmark(TrackingObject* object, bool computeTangents) override;
    void projectTo2d(TrackingObject* object, const cv::Mat& points, std::vector<cv::Point2f>& out) override;

    // The iterations from the object's pose and coefficients, then smoothing;
    // the last error evaluated (0 when no iteration ran).
    float GaussNewton(TrackingObject* object);
    void smoothParams(TrackingObject* object);
    // Moves points so that their mean sits at the image centre (undo: back).
    void centralizedLandmarks(cv::Mat& points, int width, int height, bool undo);
    // Shifts the translation to match centralizedLandmarks (undo: back).
    void centralizedPose(double* pose, bool undo);

    LinearMorphableModel2* m_morphableModel = nullptr;
    TrackingObject* m_currentObject = nullptr;
    cv::Mat m_projected;
    cv::Mat m_residual;
    cv::Mat m_jacobian;
    cv::Mat m_jacobianT;
    cv::Mat m_rotatedBasis;
    cv::Mat m_normalMatrix;
    float m_centreOffset[2] = {0.0f, 0.0f};
    bool m_keepRotation = false;
    bool m_flipY = true;
    cv::Mat m_observed;
    cv::Mat m_landmark3d;

private:
    // Cold start: mean shape, silhouette for the start pose, PnP pose,
    // silhouette again.  With `centred`, the PnP runs on centred landmarks.
    void coldStart(const TrackingInput* input, TrackingObject* object, bool centred);
    // Whether a warm object can be iterated from (finite pose and
    // coefficients of the model's length).
    bool warmStateUsable(const TrackingObject& object) const;
    // Prepares the object for the iterations: cold when it has no usable
    // state, else the model's sliding columns set from the object's own
    // silhouette.  With `centred`, as coldStart.
    void prepare(const TrackingInput* input, TrackingObject* object, bool centred);
    // centralizedPose over the pose and every stored history vector, so the
    // smoothing blends values of one frame of reference.
    void centralizedState(TrackingObject* object, bool undo);
};

}  // namespace fitting
}  // namespace vorpa
