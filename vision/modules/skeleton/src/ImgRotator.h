#pragma once
// Turns frames before the tracker sees them and maps its results back.

#include <opencv2/core.hpp>

#include "vision/core/Rotator.h"
#include "vision/core/VisionTypes.h"

namespace vorpa {
namespace skeleton {

class ImgRotator {
public:
    // 1: a quarter turn clockwise, 2: a half turn, 3: a quarter turn
    // counter-clockwise; anything else returns the image as it is.
    cv::Mat Rotate(cv::Mat& image, ScreenOrient orient) {
        if (orient != kClockwiseRotate_90 && orient != kClockwiseRotate_180 && orient != kClockwiseRotate_270)
            return image;
        return m_rotator.RotateV2(image, orient);
    }

private:
    utils::Rotator m_rotator;
};

// Maps a point of the turned image (W x H) back into the caller's image.
inline cv::Point unrotate_xy(int x, int y, int W, int H, ScreenOrient orient) {
    switch (orient) {
        case kClockwiseRotate_90: return {y, W - x};
        case kClockwiseRotate_180: return {W - x, H - y};
        case kClockwiseRotate_270: return {H - y, x};
        default: return {x, y};
    }
}

inline cv::Rect unrotateBox(const cv::Rect& b, int W, int H, ScreenOrient orient) {
    const cv::Point a = unrotate_xy(b.x, b.y, W, H, orient);
    const cv::Point c = unrotate_xy(b.x + b.width, b.y + b.height, W, H, orient);
    const int x0 = std::min(a.x, c.x), y0 = std::min(a.y, c.y);
    return cv::Rect(x0, y0, std::max(a.x, c.x) - x0, std::max(a.y, c.y) - y0);
}

}  // namespace skeleton
}  // namespace vorpa
