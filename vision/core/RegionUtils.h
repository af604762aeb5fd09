#pragma once
// Box overlap helpers with which tracking modules match this frame's boxes to
// the tracked ones.  Boxes count both edges: x..x+width covers width+1 pixels.

#include <vector>

namespace cv {
template <typename T>
class Rect_;
}

namespace vorpa {

// Intersection over union; 0 when either box is all zero or the union is not
// positive.
float GetRegionIOU(const cv::Rect_<float>& a, const cv::Rect_<float>& b);

// Index among the first min(count, regions.size()) regions of the one that
// overlaps `box` most, above 0.25 (ties keep the earlier); -1 when none does.
int GetNearestRegionIndex(const cv::Rect_<float>& box, const std::vector<cv::Rect_<float>>& regions, int count);

// indices[i] = GetNearestRegionIndex(boxes[i], regions, count).
void ListMaxLikehoodRegions(const std::vector<cv::Rect_<float>>& boxes, const std::vector<cv::Rect_<float>>& regions,
                            int count, std::vector<int>& indices);

}  // namespace vorpa
