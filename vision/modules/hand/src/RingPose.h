#pragma once
// The finger-ring pose from the ring network's 16 joint rotations (6 values
// each), the key points and the ring scale: a 3 x 4 pose, a render mode and
// the occlusion contours of the neighbouring fingers drawn into the ring mask.

#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace hand {

// Rows a, b, a x b of the Gram-Schmidt frame of six values (nine floats out).
void rot_6d_to_matrix(const float* six, float* nine);
// Euler angles (roll, pitch, yaw; radians) of a 3 x 3 rotation, via a quaternion.
cv::Vec3f rotationMatrixToEulerAngles(const cv::Mat& R);
cv::Mat eulerAnglesToRotationMatrix(const cv::Vec3f& angles);
// The band over a finger from the key points (p1, p2) toward its neighbour (p3, p4).
void createFingerContour(const cv::Point2f& p1, const cv::Point2f& p2, const cv::Point2f& p3,
                         const cv::Point2f& p4, std::vector<cv::Point>& contour);

// Ring position 1..5 (thumb to little finger) or 6 (wrist).  `ring` holds 96
// rotation values, `keyPoints` 22 points in an image of imageWidth x
// imageHeight; `meanScore` and `ringScale` come from the tracker.  Writes the
// pose (rotation in columns 0..2, translation in column 3) and the render
// mode (0 hide, 1 or 2 draw) and, for modes 1 and 2, fills the neighbouring
// fingers' contours with 0 in `mask`.  Positions outside 1..6 give a zero
// pose and mode 0.
void RingInfoParsing(const std::vector<float>& ring, int position, float leftProbability,
                     const std::vector<cv::Point2f>& keyPoints, float meanScore, float ringScale, float* pose,
                     int& renderMode, cv::Mat& mask, int imageWidth, int imageHeight);

}  // namespace hand
}  // namespace vorpa
