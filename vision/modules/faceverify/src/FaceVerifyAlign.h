#pragma once
// Cuts the aligned square face crop the identity network reads: a similarity
// that puts the midpoint of two eye landmarks and the midpoint of two mouth
// landmarks onto fixed template points of the crop.

#include <opencv2/core.hpp>

#include "vision/core/VisionTypes.h"

namespace vorpa {
namespace faceverify {

class FaceVerifyAlign {
public:
    FaceVerifyAlign(int size, int eye_a, int eye_b, int mouth_a, int mouth_b);

    // Warps `image` into `out` (at out's size, which must be set): bilinear,
    // black outside the image.  Always 0.
    int WarpImage(const cv::Mat& image, const AIFaceInfoBase& face, const cv::Size& unused, cv::Mat& out);
    // The BGR crop of the face, or an empty image for a channel count and
    // pixel format that do not go together.  The crop is the aligner's own
    // buffer, valid until the next call.
    const cv::Mat& AlignCrop(const cv::Mat& image, int pixel_format, const AIFaceInfoBase& face);

    int size() const { return m_size; }

private:
    cv::Point2f m_template[2];
    int m_size;
    cv::Mat m_forward;   // 2 x 3 float
    cv::Mat m_inverse;   // 2 x 3 double
    cv::Mat m_system;    // 4 x 4 float
    cv::Mat m_solution;  // 4 x 1 float
    cv::Mat m_rhs;       // 4 x 1 float
    cv::Mat m_empty;
    cv::Mat m_gray;
    cv::Mat m_bgr;
    cv::Mat m_bgra;
    int m_eye_a, m_eye_b, m_mouth_a, m_mouth_b;
};

}  // namespace faceverify
}  // namespace vorpa
