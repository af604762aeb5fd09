#pragma once
// Outline strips of a person's matte: contours at a working long side of
// 320, holes kept only when wide enough, snapped to the border, simplified,
// smoothed with cubic sections and resampled at the spacing; each outline is
// paired with one offset outward by the thickness.  The previous strips are
// reused while the matte barely changes.  One thread at a time.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/matting_contour/src/MattingContourC.h"

namespace vorpa {
namespace matting {
namespace contour {

// Closed polygon smoothing: P0, then per side j -> j + 1 (j < n - 1) up to
// three points of a cubic section and the side's end, inside [0, xmax] x
// [0, ymax].  The closing side gets no points.
std::vector<cv::Point> SmoothCurve(const std::vector<cv::Point>& polygon, double xmax, double ymax);

class MattingContourHandler {
public:
    virtual ~MattingContourHandler() = default;

    int SetParam(int type, float stable_ratio);
    int GetContour(const MattingContourArgs& args, MattingContourResult& result);

    // Steps, public for the tests.
    int RecombConsWithGapLens(const std::vector<std::vector<cv::Point>>& contours,
                              const std::vector<cv::Vec4i>& hierarchy, int W, int H, int density, int o, double s);
    int GetOutterCons(int thickness, int W, int H);
    void RemoveEdges(int margin, int W, int H, std::vector<std::vector<cv::Point>>& strips) const;

    cv::Mat working_mask;
    cv::Mat cached_mask;
    int cached_width = -1;
    int cached_height = -1;
    int cached_type = -1;
    cv::Mat binary_mask;
    cv::Mat hole_mask;
    cv::Mat region_mask;
    std::vector<std::vector<cv::Point>> inner;
    std::vector<std::vector<cv::Point>> outer;
    std::vector<int> skeleton_indices;
    std::vector<std::vector<int>> key_point_lists;
    int contour_type = 0;
    float stable_ratio = 1.1920929e-7f;
    int last_contour_type = 0;

private:
    int BuildStrips(std::vector<std::vector<cv::Point>>& strips) const;
    int SetRet(const std::vector<std::vector<cv::Point>>& strips, MattingContourResult& result);
    void FreeResult();

    std::vector<MattingContourItem> m_items;
    std::vector<std::vector<float>> m_points;
    std::vector<std::vector<int32_t>> m_keys;
};

}  // namespace contour
}  // namespace matting
}  // namespace vorpa
