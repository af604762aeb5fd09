#pragma once
// Roll of a face from its 106 landmarks: the direction from the eyes'
// centre to the mouth's centre, measured from the downward vertical.

#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace face {

class HeadPoseEstimate {
public:
    // The 68-point subset (0, 2, ..., 32; 33..63; 84..103) appended to out;
    // 1, or 0 (nothing appended) unless exactly 106 points are given.
    static int getFaceResult(const std::vector<cv::Point2f>& landmarks, std::vector<cv::Point2f>& out);
    // atan2(bx - ax, by - ay), in radians, worked by quadrant from atan.
    static float angle_foradjust(float ax, float ay, float bx, float by);
    // Roll in degrees; 0 unless exactly 106 points are given.
    // Empties points68 and fills it with getFaceResult; the pose itself
    // comes from the base network, so the answer is always zero.
    static cv::Vec3f projectFrom3dMean_pnp(const std::vector<cv::Point2f>& points106,
                                           std::vector<cv::Point2f>& points68, int, int);
    static float getSelfRoll(const std::vector<cv::Point2f>& landmarks, std::vector<cv::Point2f>& scratch);
};

}  // namespace face
}  // namespace vorpa
