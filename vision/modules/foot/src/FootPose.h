#pragma once
// Camera model and rigid pose of the foot template.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/foot/src/FootTypes.h"

namespace vorpa {
namespace module {
namespace foot {

// Pinhole camera with the given field of view over the larger side and the
// principal point in the middle.
cv::Mat getIntrinsicMat(float fov, int width, int height);
// Fits the template to the image points; `trans` gets the 3 x 4 [R | t] with
// the model in front of the camera (z > 0) and `out` the template in camera
// coordinates.  False when the fit fails; the outputs are then untouched.
bool get3DInCameraCoordinateFrom2D(const std::vector<Joint2d>& image, const std::vector<Joint3d>& model,
                                   std::vector<Joint3d>& out, float trans[12], float fov, int width, int height);
void project3DToImage(const std::vector<Joint3d>& points, std::vector<Joint2d>& out, float fov, int width,
                      int height);

}  // namespace foot
}  // namespace module
}  // namespace vorpa
