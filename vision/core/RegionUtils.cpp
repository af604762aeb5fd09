#include "vision/core/RegionUtils.h"

#include <opencv2/core/types.hpp>

#include <algorithm>

namespace vorpa {
namespace {

bool allZero(const cv::Rect_<float>& r) { return r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0; }

constexpr double MIN_OVERLAP = 0.25;

}  // namespace

float GetRegionIOU(const cv::Rect_<float>& a, const cv::Rect_<float>& b) {
    if (allZero(a) || allZero(b)) return 0.0f;
    const double iw = std::max<double>(
        std::min<double>(a.x + a.width, b.x + b.width) - std::max<double>(a.x, b.x) + 1.0, 0.0);
    const double ih = std::max<double>(
        std::min<double>(a.y + a.height, b.y + b.height) - std::max<double>(a.y, b.y) + 1.0, 0.0);
    const double inter = iw * ih;
    const double uni = (static_cast<double>(a.width) + 1) * (static_cast<double>(a.height) + 1) +
                       (static_cast<double>(b.width) + 1) * (static_cast<double>(b.height) + 1) - inter;
    // Degenerate (negative-size) boxes can make the union vanish or turn negative.
    if (!(uni > 0.0)) return 0.0f;
    return static_cast<float>(inter / uni);
}

int GetNearestRegionIndex(const cv::Rect_<float>& box, const std::vector<cv::Rect_<float>>& regions, int count) {
    const int n = std::min<int>(std::max(count, 0), static_cast<int>(regions.size()));
    int best = -1;
    double bestIou = MIN_OVERLAP;
    for (int i = 0; i < n; ++i) {
        const double iou = GetRegionIOU(box, regions[i]);
        if (iou > bestIou) {
            bestIou = iou;
            best = i;
        }
    }
    return best;
}

void ListMaxLikehoodRegions(const std::vector<cv::Rect_<float>>& boxes, const std::vector<cv::Rect_<float>>& regions,
                            int count, std::vector<int>& indices) {
    indices.assign(boxes.size(), -1);
    for (size_t i = 0; i < boxes.size(); ++i) indices[i] = GetNearestRegionIndex(boxes[i], regions, count);
}

}  // namespace vorpa
