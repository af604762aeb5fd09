#pragma once
// Synthetic face fitting models for tests: a face-like surface (an
// ellipsoidal cap with a nose bump) carrying a 106-point landmark table,
// 17 silhouette contour lines running from behind the silhouette to the
// front (three more forehead lines for model type 1), uv and triangles,
// identity rows as smooth global deformations and named expression rows
// ("mouth_open", "eye_blink_L", "brow_up", ...) as local ones.  Padded to
// the exact sizes the tracker accepts.  Also renders the 106 landmarks of a
// model seen with a known pose and coefficients through a pinhole camera.

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/facefitting/src/TrackingObject.h"

namespace vorpa {
namespace fitting {

class LinearMorphableModel;
class LinearMorphableModel2;

namespace testing {

// The byte sizes the tracker demands of model types 0 and 1.
constexpr int64_t kModelSize0 = 405570;
constexpr int64_t kModelSize1 = 549366;

// Every field of either file layout.  Counts are written as stored here, so
// a test can break one of them; syncCounts() derives them from the tables.
struct SyntheticModel {
    int type = 1;
    int32_t version = 3;
    int32_t vertexNum = 0;
    int32_t basisNum = 0;
    int32_t paramNum = 0;  // type 0
    int32_t landmarkNum = 0;
    int32_t triangleIndexNum = 0;
    int32_t outputLandmarkNum = 0;
    int32_t landmarkTriangleIndexNum = 0;
    int32_t identityNum = 0;    // type 1
    int32_t expressionNum = 0;  // type 1
    int32_t slidingNum = 0;     // type 1
    int32_t landmarkCount = 0;  // K
    float scale = 2800.0f;      // type 1
    std::vector<float> mean;    // type 0: 3V
    // type 0: 3V rows of B; type 1: B rows of 3V (row 0 the mean), stored
    // as int16 of value * scale.
    std::vector<float> basis;
    std::vector<int32_t> landmarkIndex;
    std::vector<int32_t> landmarkVertex;
    std::vector<float> landmarkWeight;  // type 1
    std::vector<float> identityStd;     // type 1
    std::vector<uint16_t> triangles;
    std::vector<std::string> basisNames;  // type 1: E + 1, each written in 50 bytes
    std::vector<std::vector<float>> contourLines;
    std::vector<float> uv;
    std::vector<int32_t> extraVertex;
    std::vector<uint16_t> landmarkTriangles;

    void syncCounts();
};

// The synthetic face of model type 0 (845 vertices, facing +z) or 1 (1220
// vertices, facing -z), padded to kModelSize0 or kModelSize1 bytes.
SyntheticModel makeFaceModel(int type);

std::vector<char> serializeModel(const SyntheticModel& model);
bool writeModelFile(const SyntheticModel& model, const std::string& path);
// Byte offset of K in the serialised model.
size_t landmarkCountOffset(const SyntheticModel& model);
// Byte offset of the first basis name (type 1).
size_t basisNameOffset(const SyntheticModel& model);

// The 106 landmarks (x, y per point, frame pixels, y down) of a loaded type
// 1 model with the given pose (rotation vector, translation) and coefficient
// row, through the camera; the contour follows the model's silhouette rule
// for that pose and shape.
std::vector<float> renderLandmarks(LinearMorphableModel2& model, const double pose[6], const cv::Mat& coeffs,
                                   const CameraParamters& camera, int width, int height);

// The 106 landmarks (x, y per point, y down) of a loaded type 0 model seen
// frontally by the weak-perspective solver at scale s with the mean shape
// centred at (tx, ty) in frame pixels (y down).
std::vector<float> renderLandmarks0(LinearMorphableModel& model, float s, float tx, float ty, int width, int height);

}  // namespace testing
}  // namespace fitting
}  // namespace vorpa
