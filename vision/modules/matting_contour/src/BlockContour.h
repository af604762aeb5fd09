#pragma once
// Block outlines: a band of fixed-length quads laid along each outline,
// offset to the outside (holes: the inside), each quad kept from crossing
// the one before; runs along the image border are jumped over.

#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace matting {
namespace contour {

struct BlockOutlines {
    std::vector<std::vector<cv::Point>> inner;  // block ends on the outline
    std::vector<std::vector<cv::Point>> outer;  // the same ends offset by the thickness
};

// 0, or 1 when the walk's bookkeeping runs past a polygon.
int GetBlockContour(const std::vector<std::vector<cv::Point>>& contours, const std::vector<cv::Vec4i>& hierarchy,
                    int W, int H, int bottom_band, int density, int thickness, double scale, int o,
                    BlockOutlines& out);

}  // namespace contour
}  // namespace matting
}  // namespace vorpa
