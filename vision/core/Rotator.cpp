#include "vision/core/Rotator.h"

namespace vorpa {
namespace utils {

cv::Mat Rotator::Turn(cv::Mat& image, ScreenOrient orientation, int flip_for_3) {
    switch (static_cast<int>(orientation)) {
        case kClockwiseRotate_0:
        case kClockwiseRotate_Unknown:
            return image;
        case kClockwiseRotate_90:
        case kClockwiseRotate_270: {
            // A caller may hand back the rotator's own last result; transposing
            // a non-square image onto itself would garble it.
            const cv::Mat src = image.data == m_result.data ? image.clone() : image;
            cv::transpose(src, m_result);
            cv::flip(m_result, m_result, orientation == kClockwiseRotate_90 ? 1 : flip_for_3);
            return m_result;
        }
        case kClockwiseRotate_180: {
            const cv::Mat src = image.data == m_result.data ? image.clone() : image;
            cv::flip(src, m_result, -1);
            return m_result;
        }
        default:
            return m_result;
    }
}

cv::Mat Rotator::Rotate(cv::Mat& image, ScreenOrient orientation) { return Turn(image, orientation, -1); }

cv::Mat Rotator::RotateV2(cv::Mat& image, ScreenOrient orientation) { return Turn(image, orientation, 0); }

void Rotator::RotateBackInplace(cv::Mat& image, ScreenOrient orientation) {
    switch (static_cast<int>(orientation)) {
        case kClockwiseRotate_90:
        case kClockwiseRotate_270: {
            cv::Mat t;
            cv::transpose(image, t);
            cv::flip(t, t, orientation == kClockwiseRotate_90 ? 0 : -1);
            image = t;
            break;
        }
        case kClockwiseRotate_180:
            cv::flip(image, image, -1);
            break;
        default:
            break;
    }
}

void Rotator::RotateInPlace(unsigned char* data, int rows, int cols, int type, ScreenOrient orientation) {
    if (!data || rows <= 0 || cols <= 0) return;
    switch (static_cast<int>(orientation)) {
        case kClockwiseRotate_90:
        case kClockwiseRotate_270: {
            cv::Mat(rows, cols, type, data).copyTo(m_scratch);
            cv::Mat turned(cols, rows, type, data);
            cv::transpose(m_scratch, turned);
            cv::flip(turned, turned, orientation == kClockwiseRotate_90 ? 0 : -1);
            break;
        }
        case kClockwiseRotate_180: {
            cv::Mat here(rows, cols, type, data);
            cv::flip(here, here, -1);
            break;
        }
        default:
            break;
    }
}

}  // namespace utils
}  // namespace vorpa
