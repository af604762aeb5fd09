#pragma once
// The morphable model of model type 1, fitted by the Gauss-Newton solver.
// Basis row 0 is the mean shape, rows 1 to E expression offsets, rows E + 1
// to E + I identity vectors (B = 1 + E + I); a shape is a coefficient row
// times the basis with coefficient 0 held at 1.  The last S model landmarks
// slide along the face silhouette: their basis columns are rewritten per
// face from the contour candidate chosen for that face's pose.

#include <string>
#include <vector>

#include "vision/modules/facefitting/src/MorphableModel.h"

namespace vorpa {
namespace fitting {

class LinearMorphableModel2 : public MorphableModel {
public:
    bool loadModelFromBuf(const char* buffer, int64_t length, int64_t expectedSize) override;
    bool initialize() override;
    void sampleUsedVertex3d(TrackingObject* object, cv::Mat& out) override;
    void sampleUsedLandmark(const float* points, int32_t unused, int32_t height, cv::Mat& out, bool flipY) override;
    cv::Mat toMesh(const cv::Mat& coeffs, cv::Mat& out, bool full) override;
    cv::Mat initCoeffs() override;

    // The silhouette search: per contour line the first candidate facing the
    // camera for the object's pose and normals; fills the object's contour
    // points, edge vertices and edge candidates.  A copy of the edge vertices.
    std::vector<int32_t> movingToEdge(TrackingObject* object);
    // Rewrites the sliding landmarks' columns of m_landmarkBasis from the
    // candidates the object chose (contour line 2i for sliding landmark i).
    void applyEdgeCandidates(const TrackingObject& object);

    int32_t m_identityNum = 0;
    int32_t m_expressionNum = 0;
    int32_t m_contourLandmarkNum = 0;
    std::vector<float> m_coeffWeight;
    std::vector<std::string> m_basisNames;
    cv::Mat m_identityStd;
    std::vector<float> m_landmarkWeight;
    float m_scale = 2800.0f;

private:
    bool headerInBounds() const;
    // The type 1 invariants beyond the shared tables.
    bool checkOwnTables() const;
};

// Regularisation weight of an expression row, by the first word its name
// contains: "mouth" 30, "cheek" or "nose" 22.5, "brow" 15, "eye" 12, else 15.
float expressionWeightForName(const std::string& name);

}  // namespace fitting
}  // namespace vorpa
