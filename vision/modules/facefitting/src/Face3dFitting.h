#pragma once
// The weak-perspective solver of model type 0: per face and frame one scale,
// a rotation and an image-plane translation plus the shape coefficients, by
// damped Gauss-Newton iterations on the model landmarks whose jaw slots
// follow the silhouette of the current pose; then a blend with the last
// frames' parameters.  get3dShapeAndLandmark writes the mesh, its normals,
// the 106 + K landmarks in frame pixels, the render matrices and the
// pinhole pose that would show the face at the fitted scale.
//
// Parameters: scale, rotation vector (3), tx, ty (pixels, y up), then one
// coefficient per basis column.  The solver works with y up (height - y).

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/facefitting/src/BaseSolver.h"

namespace vorpa {
namespace fitting {

class LinearMorphableModel;

class Face3dFitting : public BaseSolver {
public:
    // model must be loaded; it is not owned and must outlive the solver.
    explicit Face3dFitting(LinearMorphableModel* model);

    void initialize() override;
    float fitting3dModel(const TrackingInput* input, TrackingObject* object) override;
    void get3dShapeAndLandmark(TrackingObject* object, bool computeTangents) override;
    void projectTo2d(TrackingObject* object, const cv::Mat& points, std::vector<cv::Point2f>& out) override;

    // Cold-start values from the observed landmarks and input points 74, 77.
    void calInitialParameters(cv::Mat& params, const float* landmarks);
    float GaussNewton(TrackingObject* object);
    // P x 2L, sharing m_jacobianStore.
    cv::Mat jacobian(const cv::Mat& params);
    // The model landmarks projected with params, 2L x 1 (x, y interleaved).
    cv::Mat projectTo2d(const cv::Mat& params);
    // Per contour line the first candidate facing the viewer (the last one
    // when none does): its point into out, its smallest-weight vertex into
    // m_contourVertex, the candidate into m_contourGroup.
    void calContourPoints2(const cv::Mat& shape, const std::vector<cv::Point3f>& normals, cv::Mat normalMatrix,
                           std::vector<cv::Point3f>& out);
    // The 106 + K output landmarks of a shape (one vertex per row) with the
    // contour densified over points 0 to 2C - 2.
    void mergeLandmark(const std::vector<cv::Point3f>& contour, const cv::Mat& shape, std::vector<cv::Point3f>& out);
    // Centre of x, y (columns 0, 1) and the summed squared distance from it.
    static void calCenterVariance(const cv::Mat& points, cv::Vec2f& centre, float& spread);

    cv::Mat m_landmarkMean;
    cv::Mat m_landmarkBasis;
    cv::Mat m_landmarkBasisT;
    cv::Mat m_observed;
    cv::Mat m_jacobianStore;
    cv::Mat m_projectedBasis;
    cv::Vec2f m_modelCenter{0.0f, 0.0f};
    float m_modelSpread = 0.0f;
    cv::Mat m_landmark3d;
    cv::Mat m_projected;
    cv::Mat m_residual;
    cv::Mat m_regularizer;
    std::vector<cv::Point3f> m_contourPoints;
    std::vector<int32_t> m_contourVertex;
    std::vector<std::vector<float>> m_contourGroup;
    std::vector<cv::Point3f> m_meanNormals;
    cv::Mat m_posedShape;
    cv::Mat m_delta;
    cv::Mat m_rotationMatrix;
    LinearMorphableModel* m_morphableModel = nullptr;

protected:
    // Model landmark rows of the contour slots (landmarks 56 to 64).
    static constexpr int kContourSlotRow = 168;
    static constexpr int kContourSlots = 9;
    // Observed landmarks from the input (y flipped).
    void loadObserved(const TrackingInput* input);
    // The stop rule shared with the perspective solver.
    bool converged(float error, float previous) const;
    // Solves the damped normal equations and steps p.
    void step(const cv::Mat& J, cv::Mat& p);
    // Model landmarks of the current coefficients, L x 3.
    void updateLandmark3d(const cv::Mat& p);
};

}  // namespace fitting
}  // namespace vorpa
