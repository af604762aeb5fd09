#pragma once
// The shoe occlusion mask of one reported foot: the shoe outline placed by
// the foot's transform, raised towards the leg, merged with the leg masks.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/foot/src/FootC.h"

namespace vorpa {
namespace module {
namespace foot {

class ShoeMask {
public:
    // Writes into `out` (height x width bytes): without the shank only the
    // pixels inside the clipped segment box, with it only the hull is added.
    int getMask(const FootInfo& info, const ZVKeyPoint3D* points, int count, bool useShank, bool twoFeet, int width,
                int height, uint8_t* out);
    static void getTransPoint2d(const float trans[12], const ZVKeyPoint3D* points, int count, const float u[3],
                                bool useShank, int width, int height, cv::Point2f& centre, cv::Point2f& top,
                                std::vector<cv::Point2f>& outline, std::vector<cv::Point2f>& raised);

private:
    void calcMergedMaskes(const std::vector<cv::Point2f>& outline, std::vector<cv::Point2f> raised,
                          const FootInfo& info, const cv::Rect& box, cv::Point2f centre, bool twoFeet,
                          cv::Mat& out);

    cv::Mat m_leg;
    cv::Mat m_second;
};

}  // namespace foot
}  // namespace module
}  // namespace vorpa
