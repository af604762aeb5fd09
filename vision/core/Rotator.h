#pragma once
// Turns images and masks between a frame's orientation and the upright one.
// The rotator keeps its result and scratch images between calls, so an image
// returned by one call is overwritten by the next call on the same rotator.
// One thread at a time.
//
//   orientation  Rotate             RotateV2          RotateBackInplace / RotateInPlace
//   0, 99        shares the input   as Rotate         nothing
//   1            T, mirror L-R      as Rotate         T, mirror T-B
//   2            mirror both        as Rotate         mirror both
//   3            T, mirror both     T, mirror T-B     T, mirror both
//   other        the last result    as Rotate         nothing
// (T = transpose.)  Rotate's orientation 3 is a mirror across the
// anti-diagonal, its own inverse; modules that need a true turn use RotateV2.

#include <opencv2/core.hpp>

#include "vision/core/VisionTypes.h"

namespace vorpa {
namespace utils {

class Rotator {
public:
    cv::Mat Rotate(cv::Mat& image, ScreenOrient orientation);
    cv::Mat RotateV2(cv::Mat& image, ScreenOrient orientation);
    // Replaces `image` by the back-turned one.
    void RotateBackInplace(cv::Mat& image, ScreenOrient orientation);
    // `data` holds a rows x cols image of OpenCV type `type`; it is turned
    // back where it lies (for 1 and 3 it then holds cols x rows).
    void RotateInPlace(unsigned char* data, int rows, int cols, int type, ScreenOrient orientation);

private:
    cv::Mat Turn(cv::Mat& image, ScreenOrient orientation, int flip_for_3);

    cv::Mat m_result;
    cv::Mat m_scratch;
};

}  // namespace utils
}  // namespace vorpa
