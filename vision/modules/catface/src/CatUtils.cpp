#include "vision/modules/catface/src/CatUtils.h"

#include <opencv2/imgproc.hpp>

namespace vorpa {
namespace catface {

bool CatUtils::GetImage(const unsigned char* image, const InputParameter& param, cv::Mat& out) {
    if (!image) return false;
    unsigned char* data = const_cast<unsigned char*>(image);
    switch (param.pixel_format) {
        case kPixelFormat_RGBA8888:
        case kPixelFormat_BGRA8888: {
            // The caller's stride where known: a row length in whole pixels
            // would shear a frame whose stride is no multiple of 4.
            const size_t step = param.stride_bytes > 0 ? static_cast<size_t>(param.stride_bytes)
                                                       : static_cast<size_t>(param.row_length) * 4;
            out = cv::Mat(param.height, param.width, CV_8UC4, data, step);
            return true;
        }
        case kPixelFormat_BGR888:
        case kPixelFormat_RGB888:
            out = cv::Mat(param.height, param.width, CV_8UC3, data, static_cast<size_t>(param.stride_bytes));
            return true;
        default:
            return false;
    }
}

void CatUtils::ProcessImage(const cv::Mat& frame, PixelFormatType format, int degrees, cv::Mat& out) {
    switch (format) {
        case kPixelFormat_RGBA8888:
            cv::cvtColor(frame, out, cv::COLOR_RGBA2RGB);
            break;
        case kPixelFormat_BGRA8888:
            cv::cvtColor(frame, out, cv::COLOR_BGRA2RGB);
            break;
        case kPixelFormat_BGR888:
            frame.copyTo(out);
            break;
        case kPixelFormat_RGB888:
            cv::cvtColor(frame, out, cv::COLOR_RGB2BGR);
            break;
        default:
            return;
    }
    switch (degrees) {
        case 90:
            cv::transpose(out, out);
            cv::flip(out, out, 1);
            break;
        case 180:
            cv::flip(out, out, -1);
            break;
        case 270:
            cv::transpose(out, out);
            cv::flip(out, out, -1);
            break;
        default:
            break;
    }
}

}  // namespace catface
}  // namespace vorpa
