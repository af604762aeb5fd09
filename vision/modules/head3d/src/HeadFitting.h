#pragma once
// One tracked face's fitting state: its solution (pose and coefficients) and
// its own copy of the landmark embedding.  Rows 17 to 78 of the embedding
// are copied once from the fitting model; rows 0 to 16, the silhouette
// landmarks, are chosen again for every pose, because the silhouette of a
// head moves over its surface as the head turns.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/head3d/src/HeadModel.h"

namespace vorpa {
namespace module {
namespace head3d {

struct TrackingObject {
    double rotation[3] = {0.0, 0.0, 0.0};
    double translation[3] = {0.0, 0.0, -0.5};
    bool tracked = false;
    cv::Mat coefficients;  // P x 1
    cv::Mat mesh;          // V x 3, model space
    cv::Mat landmarks3D;   // L x 3
    cv::Mat projections;   // L x 2
    cv::Mat Jx, Jy, Jz;    // L x P
    // Smoothing memory of the solver.
    cv::Mat smoothIdentity;    // 30 x 1
    cv::Mat smoothExpression;  // 29 x 1
    double previousPose[6] = {0, 0, 0, 0, 0, 0};
    bool smoothStarted = false;
};

// The 79 observed points of a face, x and y per point, frame pixels.
struct TrackingInput {
    const float* landmarks = nullptr;
};

class HeadFitting {
public:
    explicit HeadFitting(const FittingModelBase* model);

    // landmarks3D, and the mesh too unless landmarksOnly.
    void forward(TrackingObject& obj, bool landmarksOnly) const;
    // Jx, Jy, Jz from the landmark basis.
    void backward(TrackingObject& obj) const;
    // Rows 0 to 16 of the embedding for the object's pose and coefficients.
    void get_cur_contours(const TrackingObject& obj);

    const FittingModelBase* model() const { return m_model; }
    TrackingObject& object() { return m_object; }
    const TrackingObject& object() const { return m_object; }

    // The embedding, L rows.
    cv::Mat triIndex;   // L x 3 int32
    cv::Mat vertMean;   // 3L x 3
    cv::Mat vertBasis;  // 9L x P
    cv::Mat weights;    // L x 3
    cv::Mat lmkBasis;   // 3L x P

private:
    const cv::Vec3f& contour_get_vert(int u);
    const cv::Vec3f& contour_get_vnormal(int u);
    const cv::Vec3f& contour_get_fnormal(int f);

    const FittingModelBase* m_model;
    TrackingObject m_object;
    // Live during one selection only.
    cv::Matx33f m_R;
    cv::Vec3f m_t;
    const float* m_coeffs = nullptr;
    std::vector<cv::Vec3f> m_vert, m_vnormal, m_fnormal;
    std::vector<uint8_t> m_vertDone, m_vnormalDone, m_fnormalDone;
};

}  // namespace head3d
}  // namespace module
}  // namespace vorpa
