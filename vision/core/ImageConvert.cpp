#include "vision/core/ImageConvert.h"

#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/core/Rotator.h"
#include "vision/imgproc/Nv12Convert.h"

namespace vorpa {

namespace {

// Channels of a wrapped pixel, 0 for formats that cannot be wrapped.
int ChannelsOf(int format) {
    switch (format) {
        case kPixelFormat_RGBA8888:
        case kPixelFormat_BGRA8888: return 4;
        case kPixelFormat_BGR888:
        case kPixelFormat_RGB888: return 3;
        case kPixelFormat_GRAY: return 1;
        default: return 0;
    }
}

// OpenCV's code for a conversion between two of formats 0 to 3 (which differ).
int ConversionCode(int from, int to) {
    static const int kCodes[4][4] = {
        {-1, cv::COLOR_RGBA2BGRA, cv::COLOR_RGBA2BGR, cv::COLOR_RGBA2RGB},
        {cv::COLOR_BGRA2RGBA, -1, cv::COLOR_BGRA2BGR, cv::COLOR_BGRA2RGB},
        {cv::COLOR_BGR2RGBA, cv::COLOR_BGR2BGRA, -1, cv::COLOR_BGR2RGB},
        {cv::COLOR_RGB2RGBA, cv::COLOR_RGB2BGRA, cv::COLOR_RGB2BGR, -1},
    };
    return kCodes[from][to];
}

void Unsupported(int from, int to) {
    VorpaLog("Format conversion not supported yet, src_fmt: %d, dst_: %d\n", from, to);
}

// Truncation toward zero of a finite value.
int Trunc(float v) { return static_cast<int>(v); }

}  // namespace

bool GetImage(const unsigned char* data, int width, int height, int stride, PixelFormatType format, cv::Mat& out) {
    const int cn = ChannelsOf(format);
    if (cn == 0) return false;
    if (!data || width <= 0 || height <= 0 || int64_t{stride} < int64_t{width} * cn) {
        VorpaLog("GetImage: %d x %d with stride %d does not describe a frame\n", width, height, stride);
        return false;
    }
    out = cv::Mat(height, width, CV_8UC(cn), const_cast<unsigned char*>(data), static_cast<size_t>(stride));
    return true;
}

bool GetOriginImage(const unsigned char* data, const InputParameter& input, cv::Mat& out) {
    const int format = input.pixel_format;
    if (format < kPixelFormat_RGBA8888 || format > kPixelFormat_RGB888) return false;
    const int cn = ChannelsOf(format);
    int64_t stride = input.stride_bytes;
    if (stride == 0) stride = cn == 4 ? int64_t{input.row_length} * 4 : int64_t{input.width} * 3;
    if (!data || input.width <= 0 || input.height <= 0 || stride < int64_t{input.width} * cn ||
        stride > INT32_MAX) {
        VorpaLog("GetOriginImage: %d x %d with stride %lld does not describe a frame\n", input.width, input.height,
                 static_cast<long long>(stride));
        return false;
    }
    out = cv::Mat(input.height, input.width, CV_8UC(cn), const_cast<unsigned char*>(data), static_cast<size_t>(stride));
    return true;
}

void ConvertToBGR(const cv::Mat& in, unsigned format, cv::Mat& out) {
    if (format > kPixelFormat_GRAY || format == kPixelFormat_NV12) return;
    if (in.empty() || in.depth() != CV_8U || in.channels() != ChannelsOf(static_cast<int>(format))) {
        VorpaLog("ConvertToBGR: the image (%d channels) is not of format %u\n", in.channels(), format);
        return;
    }
    switch (format) {
        case kPixelFormat_RGBA8888: cv::cvtColor(in, out, cv::COLOR_RGBA2BGR); break;
        case kPixelFormat_BGRA8888: cv::cvtColor(in, out, cv::COLOR_BGRA2BGR); break;
        case kPixelFormat_BGR888: out = in; break;
        case kPixelFormat_RGB888: cv::cvtColor(in, out, cv::COLOR_RGB2BGR); break;
        case kPixelFormat_GRAY: cv::cvtColor(in, out, cv::COLOR_GRAY2BGR); break;
        default: break;
    }
}

void ConvertRotatedBGRImage(const cv::Mat& in, const InputParameter& input, cv::Mat& out) {
    const int format = input.pixel_format;
    if (format < kPixelFormat_RGBA8888 || format > kPixelFormat_RGB888) return;
    if (in.empty() || in.depth() != CV_8U || in.channels() != ChannelsOf(format)) {
        VorpaLog("ConvertRotatedBGRImage: the image (%d channels) is not of format %d\n", in.channels(), format);
        return;
    }
    // A BGR frame is copied: turning it below must never flip the caller's
    // own pixels.
    if (format == kPixelFormat_BGR888)
        in.copyTo(out);
    else
        ConvertToBGR(in, static_cast<unsigned>(format), out);
    switch (static_cast<int>(input.orientation)) {
        case kClockwiseRotate_90:
        case kClockwiseRotate_270: {
            cv::Mat t;
            cv::transpose(out, t);
            cv::flip(t, out, input.orientation == kClockwiseRotate_90 ? 1 : -1);
            break;
        }
        case kClockwiseRotate_180:
            cv::flip(out, out, -1);
            break;
        default:
            break;
    }
}

int CvtAndResize(const unsigned char* data, PixelFormatType src_format, int width, int height, int stride,
                 cv::Mat& out, PixelFormatType dst_format, int dst_width, int dst_height, int interpolation) {
    return CvtAndResizeWithCache(data, src_format, width, height, stride, out, dst_format, dst_width, dst_height,
                                 interpolation, nullptr);
}

int CvtAndResizeWithCache(const unsigned char* data, PixelFormatType src_format, int width, int height, int stride,
                          cv::Mat& out, PixelFormatType dst_format, int dst_width, int dst_height, int interpolation,
                          cv::Mat* cache) {
    const int from = src_format, to = dst_format;
    // Sizes OpenCV cannot make, and strides shorter than a row, are bad input
    // too: they would end in an exception or a read past the buffer.
    const int cn = ChannelsOf(from);
    if (!data || width <= 0 || height <= 0 || stride <= 0 || dst_width <= 0 || dst_height <= 0 ||
        (from != kPixelFormat_NV12 && cn > 0 && int64_t{stride} < int64_t{width} * cn)) {
        VorpaLog("input data is not correct\n");
        return VORPA_ERR_FAILED;
    }
    const cv::Size target(dst_width, dst_height);
    if (from == kPixelFormat_NV12) {
        if (to < 0 || to > kPixelFormat_RGB888) {
            Unsupported(from, to);
            return -7;
        }
        const bool bgr_order = to == kPixelFormat_BGRA8888 || to == kPixelFormat_BGR888;
        cv::Mat full(height, width, CV_8UC4);
        if (bgr_order)
            cv::nv12_to_bgra(data, full.data, width, height);
        else
            cv::nv12_to_rgba(data, full.data, width, height);
        cv::Mat sized;
        cv::resize(full, sized, target, 0, 0, interpolation);
        if (to == kPixelFormat_BGR888 || to == kPixelFormat_RGB888)
            cv::cvtColor(sized, out, cv::COLOR_BGRA2BGR);  // drops the alpha byte, keeps the order
        else
            out = sized;
        return VORPA_OK;
    }
    if (from < 0 || from > kPixelFormat_RGB888) {
        Unsupported(from, to);
        return -7;
    }
    const cv::Mat wrapped(height, width, CV_8UC(cn), const_cast<unsigned char*>(data), static_cast<size_t>(stride));
    if (to < 0 || to > kPixelFormat_RGB888) {
        cv::resize(wrapped, out, target, 0, 0, interpolation);
        Unsupported(from, to);
        return -7;
    }
    if (from == to) {
        cv::resize(wrapped, out, target, 0, 0, interpolation);
        return VORPA_OK;
    }
    const int code = ConversionCode(from, to);
    if (cache) {
        cv::resize(wrapped, *cache, target, 0, 0, interpolation);
        cv::cvtColor(*cache, out, code);
    } else if (target != wrapped.size()) {
        cv::resize(wrapped, out, target, 0, 0, interpolation);
        cv::cvtColor(out, out, code);
    } else {
        cv::cvtColor(wrapped, out, code);
    }
    return VORPA_OK;
}

cv::Rect CropImageRect(const cv::Mat& image, const cv::Rect_<float>& box, float scale) {
    const float x = box.x, y = box.y, w = box.width, h = box.height;
    const int R = image.rows, C = image.cols;
    float side, cx, cy;
    if (w >= h) {
        side = w;
        cx = x + (w - 1) / 2;
        cy = (y + w - 1 <= R - 1) ? y + h - 1 - (w - 1) / 2 : y + (w - 1) / 2;
    } else {
        side = h;
        cy = y + (h - 1) / 2;
        cx = (x + h - 1 <= C - 1) ? x + w - 1 - (h - 1) / 2 : x + (h - 1) / 2;
    }
    side *= scale;
    const float half = side * 0.5f - 0.5f;
    const float lx = cx - half, ty = cy - half;
    // Boxes beyond any image (or not numbers) have no region.
    const float limit = 1.0e9f;
    if (!(std::fabs(lx) < limit && std::fabs(ty) < limit && std::fabs(side) < limit) || image.empty())
        return cv::Rect();
    const int left = std::max(Trunc(lx), 0), top = std::max(Trunc(ty), 0);
    const int right = std::min(Trunc(side - 1 + static_cast<float>(Trunc(lx))), C - 1);
    const int bottom = std::min(Trunc(side - 1 + static_cast<float>(Trunc(ty))), R - 1);
    if (right < left || bottom < top) return cv::Rect();
    return cv::Rect(left, top, right - left + 1, bottom - top + 1);
}

void CropImageRegion(const cv::Mat& image, const cv::Rect_<float>& box, cv::Mat& out, float scale) {
    const cv::Rect region = CropImageRect(image, box, scale);
    if (region.empty()) {
        out = cv::Mat();
        return;
    }
    image(region).copyTo(out);
}

}  // namespace vorpa
