#include "vision/modules/ar_scan/src/core/ImageHandler.h"

#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace grid {

bool ImageHandler::UpdateDataType(ARScanPixelFormatType format) {
    switch (static_cast<int>(format)) {
        case ARSCAN_PIX_FMT_RGBA8888:
            channels_ = 4;
            color_code_ = cv::COLOR_RGBA2GRAY;
            return true;
        case ARSCAN_PIX_FMT_BGRA8888:
            channels_ = 4;
            color_code_ = cv::COLOR_BGRA2GRAY;
            return true;
        case ARSCAN_PIX_FMT_BGR888:
            channels_ = 3;
            color_code_ = cv::COLOR_BGR2GRAY;
            return true;
        case ARSCAN_PIX_FMT_RGB888:
            channels_ = 3;
            color_code_ = cv::COLOR_RGB2GRAY;
            return true;
        case ARSCAN_PIX_FMT_GRAY8:
            channels_ = 1;
            color_code_ = -1;
            return true;
        default:
            channels_ = 0;
            std::printf("unsupported image format");
            return false;
    }
}

bool ImageHandler::UpdateOritationType(ARScanImageOrient orient) {
    const int value = static_cast<int>(orient);
    if (value < 0 || value > 7) {
        std::printf("unsupported orientation type");
        return false;
    }
    mirror_ = value > 3;
    return true;
}

bool ImageHandler::IngestImage(const unsigned char* data, int width, int height, int bytes_per_row,
                               ARScanPixelFormatType format, ARScanImageOrient orient, int roi_x, int roi_y,
                               int roi_width, int roi_height) {
    origin_.release();
    bool ok = true;
    // Only the whole frame is scanned.
    if (roi_x != 0 || roi_y != 0 || roi_width <= 0 || roi_height <= 0) {
        std::printf("unsupported region of interest (%d, %d, %d, %d)\n", roi_x, roi_y, roi_width, roi_height);
        ok = false;
    }
    data_ = data;
    width_ = width;
    height_ = height;
    bytes_per_row_ = bytes_per_row;
    const bool format_ok = UpdateDataType(format);
    ok = format_ok && ok;
    ok = UpdateOritationType(orient) && ok;
    if (width < kAlgorithmWidth) {
        std::printf("The input width %d is smaller than output width %d\n", width, kAlgorithmWidth);
        ok = false;
    }
    if (height < kAlgorithmHeight) {
        std::printf("The input height %d is smaller than output height %d\n", height, kAlgorithmHeight);
        ok = false;
    }
    if (data == nullptr) {
        std::printf("The input mat is empty");
        ok = false;
    }
    // The view reads height rows of this step: a shorter step would read
    // each row into the next and the last one past the buffer.
    if (format_ok && width > 0 && int64_t(bytes_per_row) < int64_t(width) * channels_) {
        std::printf("The input bytes per row %d is smaller than the row of %d pixels\n", bytes_per_row, width);
        ok = false;
    }
    if (!ok) return false;
    origin_ = cv::Mat(height, width, CV_8UC(channels_), const_cast<unsigned char*>(data), size_t(bytes_per_row));
    return true;
}

cv::Mat ImageHandler::GetAlgorithmInputMat() {
    cv::Mat grey;
    if (origin_.empty()) return grey;
    if (color_code_ >= 0) {
        cv::cvtColor(origin_, grey, color_code_);
    } else {
        grey = origin_.clone();
    }
    cv::Mat out;
    if (grey.cols != kAlgorithmWidth || grey.rows != kAlgorithmHeight) {
        CropResize(grey, out, kAlgorithmWidth, kAlgorithmHeight);
    } else {
        out = grey;
        offset_x_ = 0;
        offset_y_ = 0;
        scale_ = 1.0f;
    }
    if (mirror_) FlipTransform(out);
    return out;
}

void ImageHandler::CropResize(const cv::Mat& src, cv::Mat& dst, int out_width, int out_height) {
    const int w = src.cols;
    const int h = src.rows;
    cv::Rect crop(0, 0, w, h);
    offset_x_ = 0;
    offset_y_ = 0;
    if (out_height * w < out_width * h) {
        const float k = float(out_height * w) / float(out_width);
        offset_y_ = int((float(h) - k) * 0.5f);
        crop = cv::Rect(0, offset_y_, w, int(k));
    } else if (out_width * h < out_height * w) {
        const float k = float(out_width * h) / float(out_height);
        offset_x_ = int((float(w) - k) * 0.5f);
        crop = cv::Rect(offset_x_, 0, int(k), h);
    }
    cv::resize(src(crop), dst, cv::Size(out_width, out_height), 0, 0, cv::INTER_LINEAR);
    scale_ = float(crop.width) / float(out_width);
}

void ImageHandler::FlipTransform(cv::Mat& image) { cv::flip(image, image, 1); }

void ImageHandler::TransformPoints(const std::vector<cv::Point2f>& points, std::vector<cv::Point2f>& out) const {
    out.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        float x = points[i].x;
        if (mirror_) x = float(kAlgorithmWidth - 1) - x;
        out[i] = cv::Point2f(x * scale_ + float(offset_x_), points[i].y * scale_ + float(offset_y_));
    }
}

void ImageHandler::TransformAndNormalizedPoints(const std::vector<cv::Point2f>& points, TargetArea& area) const {
    area = TargetArea{};
    if (points.size() != 4 || width_ <= 0 || height_ <= 0) return;
    std::vector<cv::Point2f> mapped;
    TransformPoints(points, mapped);
    ARScanPoint p[4];
    for (int i = 0; i < 4; ++i) p[i] = ARScanPoint{mapped[i].x / float(width_), mapped[i].y / float(height_)};
    area.top_left = p[0];
    area.top_right = p[3];
    area.bottom_left = p[1];
    area.bottom_right = p[2];
}

void ImageHandler::RecoverRectPoints(cv::Rect& rect) const {
    if (mirror_) rect.x = kAlgorithmWidth - 1 - rect.x - rect.width;
}

cv::Rect ImageHandler::TransformRect(const cv::Rect& rect) const {
    cv::Rect r = rect;
    RecoverRectPoints(r);
    r = cv::Rect(int(float(r.x) * scale_), int(float(r.y) * scale_), int(float(r.width) * scale_),
                 int(float(r.height) * scale_));
    if (offset_y_ != 0) {
        r.y += offset_y_;
    } else if (offset_x_ != 0) {
        r.x += offset_x_;
    } else if (IsVisionVerbose()) {
        std::printf("TransformRect result is equal to rect");
    }
    return r;
}

void ImageHandler::ImageMinLengthResize(const cv::Mat& src, cv::Mat& dst, int length) {
    if (src.empty()) {
        dst.release();
        return;
    }
    int w, h;
    if (src.cols >= src.rows) {
        w = src.cols * length / src.rows;
        h = length;
    } else {
        w = length;
        h = src.rows * length / src.cols;
    }
    cv::resize(src, dst, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
}

cv::Mat ImageHandler::ImageMinLengthResize(const cv::Mat& image, int length) {
    cv::Mat out;
    ImageMinLengthResize(image, out, length);
    return out;
}

void ImageHandler::ClearCrop() {
    offset_x_ = 0;
    offset_y_ = 0;
    scale_ = 0;
}

}  // namespace grid
}  // namespace vorpa
