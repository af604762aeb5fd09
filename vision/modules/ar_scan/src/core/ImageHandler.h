#pragma once
// Turns the caller's frame into the AR scan's algorithm image (grey, 360 by
// 480, un-mirrored) and maps algorithm-image positions back into the frame.
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/ar_scan/src/core/ARScanTypes.h"

namespace vorpa {
namespace grid {

class ImageHandler {
public:
    static constexpr int kAlgorithmWidth = 360;
    static constexpr int kAlgorithmHeight = 480;

    ImageHandler() = default;

    // Checks and wraps the frame; every failing check prints its message.
    bool IngestImage(const unsigned char* data, int width, int height, int bytes_per_row,
                     ARScanPixelFormatType format, ARScanImageOrient orient, int roi_x, int roi_y, int roi_width,
                     int roi_height);
    bool UpdateDataType(ARScanPixelFormatType format);
    bool UpdateOritationType(ARScanImageOrient orient);

    // A new 360 by 480 grey image; sets the crop offsets and the scale.
    cv::Mat GetAlgorithmInputMat();
    // A view of the caller's pixels.
    cv::Mat GetOriginMat() const { return origin_; }

    void CropResize(const cv::Mat& src, cv::Mat& dst, int out_width, int out_height);
    static void FlipTransform(cv::Mat& image);

    void TransformPoints(const std::vector<cv::Point2f>& points, std::vector<cv::Point2f>& out) const;
    // Four corners in the grid order (top-left, bottom-left, bottom-right,
    // top-right) into the normalised target area.
    void TransformAndNormalizedPoints(const std::vector<cv::Point2f>& points, TargetArea& area) const;
    cv::Rect TransformRect(const cv::Rect& rect) const;
    void RecoverRectPoints(cv::Rect& rect) const;

    static cv::Mat ImageMinLengthResize(const cv::Mat& image, int length);
    static void ImageMinLengthResize(const cv::Mat& src, cv::Mat& dst, int length);

    // Forgets the crop offsets and the scale.
    void ClearCrop();

    int offsetX() const { return offset_x_; }
    int offsetY() const { return offset_y_; }
    float scale() const { return scale_; }
    bool mirrored() const { return mirror_; }
    int inputWidth() const { return width_; }
    int inputHeight() const { return height_; }

private:
    const unsigned char* data_ = nullptr;
    cv::Mat origin_;
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    int bytes_per_row_ = 0;
    int color_code_ = -1;  // -1: grey, copied
    int offset_x_ = 0;
    int offset_y_ = 0;
    float scale_ = 0;
    bool mirror_ = false;
};

}  // namespace grid
}  // namespace vorpa
