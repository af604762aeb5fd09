#include "vision/modules/petface/src/PetUtils.h"

#include <opencv2/imgproc.hpp>

namespace vorpa {
namespace petface {

bool PetUtils::GetImage(const unsigned char* image, const InputParameter& frame, cv::Mat& out) {
    if (!image) return false;
    int type;
    switch (frame.format) {
        case kPixelFormat_RGBA8888:
        case kPixelFormat_BGRA8888:
            type = CV_8UC4;
            break;
        case kPixelFormat_BGR888:
        case kPixelFormat_RGB888:
            type = CV_8UC3;
            break;
        case kPixelFormat_GRAY:
            type = CV_8UC1;
            break;
        default:
            return false;
    }
    out = cv::Mat(frame.height, frame.width, type, const_cast<unsigned char*>(image), static_cast<size_t>(frame.stride));
    return true;
}

void PetUtils::ProcessImage(const cv::Mat& in, const InputParameter& frame, cv::Mat& out) {
    switch (frame.format) {
        case kPixelFormat_RGBA8888:
            cv::cvtColor(in, out, cv::COLOR_RGBA2BGR);
            break;
        case kPixelFormat_BGRA8888:
            cv::cvtColor(in, out, cv::COLOR_BGRA2BGR);
            break;
        case kPixelFormat_BGR888:
            in.copyTo(out);
            break;
        case kPixelFormat_RGB888:
            cv::cvtColor(in, out, cv::COLOR_RGB2BGR);
            break;
        default:
            return;
    }
    switch (frame.orientation) {
        case 1:
            cv::transpose(out, out);
            cv::flip(out, out, 1);
            break;
        case 2:
            cv::flip(out, out, -1);
            break;
        case 3:
            cv::transpose(out, out);
            cv::flip(out, out, -1);
            break;
        default:
            break;
    }
}

}  // namespace petface
}  // namespace vorpa
