#pragma once
// Synthetic head fitting models for tests: an ellipsoidal head facing +z
// (3929 vertices on rings around the face axis), identity directions as
// smooth global deformations, the 51 expressions as local bumps on the
// front, an embedded output mesh with a uv grid, and a fitting model whose
// 17 contour lines run along spokes from behind the silhouette to the front
// over a contour mesh (the head mesh, candidate faces first) with adjacency.

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/VisionTypes.h"

namespace vorpa {
namespace module {
namespace head3d {

class FittingModelBase;

namespace testing {

struct SyntheticHeadShape {
    std::vector<float> mean;   // V x 3
    std::vector<float> basis;  // 3V x 151
    std::vector<uint16_t> embedding, triangles, uv;
    std::vector<int32_t> headFaces;  // head mesh triangles, x 3
};

// Every field of the fitting model file, 151-column bases.
struct SyntheticFitting {
    int32_t N = 62;
    std::vector<float> lmkWeights;
    std::vector<int32_t> lmkTriIndex;
    std::vector<float> lmkTriMean, lmkTriBasis, lmkBasis;
    int32_t contourNum = 17;
    int32_t K = 0;
    std::vector<int32_t> offsets;
    std::vector<int32_t> candidates;
    std::vector<float> candidateWeights;
    std::vector<int32_t> faceTriIndex;
    std::vector<float> faceMean, faceBasis;
    int32_t M = 0, F = 0;
    std::vector<int32_t> meshFaces;
    std::vector<float> meshMean, meshBasis;
    std::vector<int32_t> adjacency;
    std::vector<uint32_t> codes;  // the 21 check codes
};

// basisSeed varies the identity directions (a head of another basis).
SyntheticHeadShape makeHeadShape(int basisSeed = 0);
SyntheticFitting makeFitting(const SyntheticHeadShape& head, int N = 62);

std::vector<char> serializeHeadShape(const SyntheticHeadShape& head);
// blockOffsets, when given, receives the byte offset of each check code.
std::vector<char> serializeFitting(const SyntheticFitting& fit, std::vector<size_t>* blockOffsets = nullptr);
bool writeBytes(const std::vector<char>& bytes, const std::string& path);

// The 79 fitting landmarks (x, y per point, frame pixels) of a loaded model
// with a pose (rotation vector, translation) and coefficients (P x 1), seen
// by the fitting camera of a width x height frame with the field of view;
// the silhouette points follow the model's rule for that pose.
std::vector<float> renderHeadLandmarks(const FittingModelBase& model, const double rotation[3],
                                       const double translation[3], const cv::Mat& coeffs, int width, int height,
                                       float fov = 65.5f);

// Writes 79 fitting points where the module reads them: into the face's 106
// points and the 92 points of its outline record.
void scatterHeadLandmarks(const std::vector<float>& points79, AIFaceInfoBase& face, AIPoint* outline92);

}  // namespace testing
}  // namespace head3d
}  // namespace module
}  // namespace vorpa
