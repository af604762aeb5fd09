#include "vision/modules/face/src/HeadPoseEstimate.h"

#include <cmath>

namespace vorpa {
namespace face {

int HeadPoseEstimate::getFaceResult(const std::vector<cv::Point2f>& landmarks, std::vector<cv::Point2f>& out) {
    if (landmarks.size() != 106) return 0;
    for (int i = 0; i <= 32; i += 2) out.push_back(landmarks[i]);
    for (int i = 33; i <= 63; ++i) out.push_back(landmarks[i]);
    for (int i = 84; i <= 103; ++i) out.push_back(landmarks[i]);
    return 1;
}

float HeadPoseEstimate::angle_foradjust(float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float half_pi = static_cast<float>(M_PI / 2);
    const float f = dx == 0.0f ? half_pi : std::atan(std::fabs(dy / dx));
    if (dy < 0) return dx >= 0 ? half_pi + f : -(f + half_pi);
    return dx < 0 ? f - half_pi : half_pi - f;
}

cv::Vec3f HeadPoseEstimate::projectFrom3dMean_pnp(const std::vector<cv::Point2f>& points106,
                                                 std::vector<cv::Point2f>& points68, int, int) {
    points68.clear();
    getFaceResult(points106, points68);
    return cv::Vec3f(0, 0, 0);
}

float HeadPoseEstimate::getSelfRoll(const std::vector<cv::Point2f>& landmarks, std::vector<cv::Point2f>& scratch) {
    scratch.clear();
    if (getFaceResult(landmarks, scratch) == 0) return 0.0f;
    const cv::Point2f eyes = (scratch[39] + scratch[42]) * 0.5f;
    const cv::Point2f mouth = (scratch[48] + scratch[54]) * 0.5f;
    const float angle = angle_foradjust(eyes.x, eyes.y, mouth.x, mouth.y);
    return static_cast<float>(angle * 180.0f * 0.3183098861837907);
}

}  // namespace face
}  // namespace vorpa
