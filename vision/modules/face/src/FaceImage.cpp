#include "vision/modules/face/src/FaceImage.h"

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace face2 {

bool ImgProc::GetImage(const unsigned char* pixels, int width, int height, int stride, PixelFormatType format,
                       cv::Mat& out) {
    int type = 0, bpp = 0;
    switch (format) {
        case kPixelFormat_RGBA8888:
        case kPixelFormat_BGRA8888:
            type = CV_8UC4;
            bpp = 4;
            break;
        case kPixelFormat_BGR888:
        case kPixelFormat_RGB888:
            type = CV_8UC3;
            bpp = 3;
            break;
        case kPixelFormat_GRAY:
            type = CV_8UC1;
            bpp = 1;
            break;
        default:
            return false;
    }
    if (pixels == nullptr || width <= 0 || height <= 0 || static_cast<int64_t>(stride) < int64_t(width) * bpp) {
        VorpaLog("GetImage: no pixels, or a size %d x %d with stride %d that holds no row\n", width, height, stride);
        return false;
    }
    out = cv::Mat(height, width, type, const_cast<unsigned char*>(pixels), static_cast<size_t>(stride));
    return true;
}

int ImgProc::ConvertToBGR(const cv::Mat& in, int format, cv::Mat& out) {
    switch (in.channels()) {
        case 1:
            if (format != kPixelFormat_GRAY) return -1;
            cv::cvtColor(in, out, cv::COLOR_GRAY2BGR);
            return 0;
        case 3:
            if (format == kPixelFormat_RGB888) {
                cv::cvtColor(in, out, cv::COLOR_RGB2BGR);
                return 0;
            }
            if (format == kPixelFormat_BGR888) {
                out = in;
                return 0;
            }
            return -1;
        case 4:
            if (format == kPixelFormat_RGBA8888) {
                cv::cvtColor(in, out, cv::COLOR_RGBA2BGR);
                return 0;
            }
            if (format == kPixelFormat_BGRA8888) {
                cv::cvtColor(in, out, cv::COLOR_BGRA2BGR);
                return 0;
            }
            return -1;
        default:
            return 0;
    }
}

int ImgRotate::RotateFront(const cv::Mat& in, int orientation, cv::Mat& out) {
    switch (orientation) {
        case 0:
            out = in;
            break;
        case 1:
            cv::transpose(in, m_transposed);
            cv::flip(m_transposed, m_work, 1);
            out = m_work;
            break;
        case 2:
            cv::flip(in, m_work, -1);
            out = m_work;
            break;
        case 3:
            cv::transpose(in, m_transposed);
            cv::flip(m_transposed, m_work, -1);
            out = m_work;
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace face2
}  // namespace vorpa
