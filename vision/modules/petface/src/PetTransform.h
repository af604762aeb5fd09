#pragma once
// The pair of 2 x 3 affine matrices between a caller's frame and one pet
// face slot's square crop: set from a detection box (scale and shift per
// axis) or refitted to the slot's landmarks (least-squares similarity onto
// the scaled mean shape).  Inputs that allow no transform leave both
// matrices as they were and answer false, so a caller can drop the slot.

#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace petface {

class PetTransform {
public:
    PetTransform();

    // Maps the frame corners region = (x1, y1, x2, y2) onto the crop corners
    // anchors = (cx1, cy1, cx2, cy2); false when x1 = x2 or y1 = y2.
    bool updateTransform(const cv::Vec4f& anchors, const cv::Vec4f& region);
    // The similarity carrying `points` onto `canonical` (flat (x, y) lists of
    // `count` floats each); false for fewer than one pair, lists shorter
    // than count or points without spread.
    bool updateTransform(const float* canonical, const std::vector<float>& points, int count);

    void warpImage(const cv::Mat& frame, cv::Mat& crop, const cv::Size& size) const;
    // out = M^-1 [points; 1]: 2 x n crop points into frame pixels.
    void tranformPoints2OriginalImage(const cv::Mat& points, cv::Mat& out) const;

    void setTranformMatrix2WarpedImage(const cv::Mat& m);
    void setTranformMatrix2OriginalImage(const cv::Mat& m);

    const cv::Mat& toCrop() const { return m_to_crop; }
    const cv::Mat& toFrame() const { return m_to_frame; }

private:
    cv::Mat m_to_crop;   // 2 x 3, frame -> crop
    cv::Mat m_to_frame;  // 2 x 3, crop -> frame
    cv::Mat m_anchors;   // 4 x 1
    cv::Mat m_system;    // 4 x 4
};

}  // namespace petface
}  // namespace vorpa
