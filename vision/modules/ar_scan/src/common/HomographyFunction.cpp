#include "vision/modules/ar_scan/src/common/HomographyFunction.h"

#include <cmath>
#include <limits>

namespace vorpa {
namespace arscan_common {

double HomographyFunction::getAngle(const cv::Point2f& P, const cv::Point2f& A, const cv::Point2f& B) {
    const double ax = double(A.x) - P.x, ay = double(A.y) - P.y;
    const double bx = double(B.x) - P.x, by = double(B.y) - P.y;
    const double cosine = (ax * bx + ay * by) / (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by));
    if (std::isnan(cosine)) return std::numeric_limits<double>::quiet_NaN();
    return std::acos(std::max(-1.0, std::min(1.0, cosine))) * 57.29577951308232;
}

bool HomographyFunction::checkRectSharpCorner(const std::vector<cv::Point2f>& rect_pts, float min_angle) {
    CV_Assert(rect_pts.size() == 4);
    const auto& p = rect_pts;
    // NaN compares false, so a degenerate corner fails.
    return getAngle(p[0], p[3], p[1]) >= min_angle && getAngle(p[1], p[0], p[2]) >= min_angle &&
           getAngle(p[2], p[1], p[3]) >= min_angle && getAngle(p[3], p[2], p[0]) >= min_angle;
}

bool HomographyFunction::checkRectShape(const std::vector<cv::Point2f>& rect_pts) {
    CV_Assert(rect_pts.size() == 4);
    const cv::Point2f e[4] = {rect_pts[1] - rect_pts[0], rect_pts[2] - rect_pts[1], rect_pts[3] - rect_pts[2],
                              rect_pts[0] - rect_pts[3]};
    auto cross = [](const cv::Point2f& u, const cv::Point2f& v) { return u.x * v.y - u.y * v.x; };
    const float r = cross(e[3], e[0]);
    for (int k = 0; k < 3; ++k) {
        const float q = cross(e[k], e[k + 1]);
        if (r > 0 ? !(q > 0) : !(q < 0)) return false;
    }
    return true;
}

}  // namespace arscan_common
}  // namespace vorpa
