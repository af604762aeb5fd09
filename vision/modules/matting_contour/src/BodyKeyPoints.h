#pragma once
// Body key points on a person's outline: 21 outline indices (top of the
// head, shoulders, armpits, elbow sides, hand tips, hip sides, crotch, knee
// sides, foot tips) found by casting lines from the 18 body joints of a
// skeleton detector and taking where they cross the outline.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/VisionTypes.h"

namespace vorpa {
namespace matting {
namespace contour {

struct CrossPt {
    int index;        // outline point at the crossing
    cv::Point2f point;  // the crossing itself
};

// Crossings of the line through s and e with the closed outline, each
// segment lengthened by `extension` at both ends.
std::vector<CrossPt> GetCrossPtInfo(const std::vector<cv::Point>& outline, cv::Point2f s, cv::Point2f e,
                                    int extension);

// Fills `slots` (21 entries, -1 when not found) on the outline that holds
// the person's head and neck; answers that outline's index, or -1.
int GetSkeletonKeyPt(const AIKeypoint* joints, const std::vector<std::vector<cv::Point>>& outlines, int W, int H,
                     int density, std::vector<int>& slots);

}  // namespace contour
}  // namespace matting
}  // namespace vorpa
