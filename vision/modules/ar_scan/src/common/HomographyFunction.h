#pragma once
// Checks that a projected target outline is a plausible quadrilateral.
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace arscan_common {

class HomographyFunction {
public:
    // Angle at P between the directions to A and to B, in degrees; NaN when
    // either side has zero length (NaN fails every angle check).
    static double getAngle(const cv::Point2f& P, const cv::Point2f& A, const cv::Point2f& B);
    // True when each corner of the four points is at least min_angle
    // degrees.  Anything but four points raises OpenCV's assertion error.
    static bool checkRectSharpCorner(const std::vector<cv::Point2f>& rect_pts, float min_angle);
    // True for a convex quadrilateral whose turns all go one way (either
    // winding).  Anything but four points raises OpenCV's assertion error.
    static bool checkRectShape(const std::vector<cv::Point2f>& rect_pts);
};

}  // namespace arscan_common
}  // namespace vorpa
