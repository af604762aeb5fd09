#pragma once
// One tracked foot as the handler keeps it between frames.  Only the leg
// segmentation's tracking state lives here so far; copies carry the images
// and flags along.

#include <opencv2/core.hpp>

namespace vorpa {
namespace module {
namespace foot {

struct Foot {
    // Leg segmentation tracking state at the 120 x 120 working size.
    cv::Mat identityMap;  // CV_32FC2, element (i, j) = (j, i)
    cv::Mat warpMap;      // identity plus flow
    cv::Mat curGray;
    cv::Mat prevGray;
    cv::Mat segmentation;  // CV_8UC3
    cv::Mat prevSegmentation;
    cv::Mat warpedSegmentation;
    cv::Mat squaredFlow;
    bool hasPrevSegmentation = false;
    bool segmentedByNetwork = true;
    bool trackingEnabled = true;
};

}  // namespace foot
}  // namespace module
}  // namespace vorpa
