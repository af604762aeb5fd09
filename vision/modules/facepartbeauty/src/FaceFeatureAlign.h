#pragma once
// The aligned crop of the feature network: a similarity that puts the eye
// centre and the mouth centre of the 106-point layout on two fixed points of
// a 112 x 112 crop, and the warp into it as BGR.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/VisionTypes.h"

namespace vorpa {
namespace facepartbeauty {

class FaceFeatureAlign {
public:
    FaceFeatureAlign();

    // The forward and inverse transforms of one face's landmarks.
    void WarpImage(const AIPoint* landmarks);
    // The crop of `image` (formats 0 to 3) as 3-channel BGR; false for a
    // format that does not fit the image.
    bool AlignCrop(const cv::Mat& image, int pixelFormat, const AIPoint* landmarks, cv::Mat& bgr);

    const cv::Mat& forward() const { return m_forward; }
    const cv::Mat& inverse() const { return m_inverse; }
    int cropSize() const { return m_crop_size; }

private:
    std::vector<cv::Point2f> m_targets;
    int m_crop_size = 112;
    cv::Mat m_inverse;   // 2 x 3 double, crop to image
    cv::Mat m_forward;   // 2 x 3 float, image to crop
    cv::Mat m_system;    // 4 x 4
    cv::Mat m_solution;  // 4 x 1
    cv::Mat m_rhs;       // 4 x 1
    cv::Mat m_bgr;
    cv::Mat m_rgba;
    int m_indices[4] = {74, 77, 84, 90};
};

}  // namespace facepartbeauty
}  // namespace vorpa
