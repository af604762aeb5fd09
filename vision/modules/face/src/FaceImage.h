#pragma once
// Wrapping caller pixels as images, converting them to BGR and turning a
// frame upright.  The caller's memory is never copied by GetImage; the
// wrapped image is valid as long as the caller's buffer is.

#include <opencv2/core.hpp>

#include "vision/core/VisionTypes.h"

namespace vorpa {
namespace face2 {

class ImgProc {
public:
    // height x width over `pixels` with `stride` bytes per row: formats 0 and
    // 1 as four channels, 2 and 3 as three, 5 as one.  False (out untouched)
    // for any other format, null pixels or a size or stride that cannot hold
    // one row.
    static bool GetImage(const unsigned char* pixels, int width, int height, int stride, PixelFormatType format,
                         cv::Mat& out);
    // 0 on success; -1 for a format that does not fit the channel count
    // (one, three or four channels); other channel counts return 0 and leave
    // out as it was.  Format 2 shares the input.
    static int ConvertToBGR(const cv::Mat& in, int format, cv::Mat& out);
};

class ImgRotate {
public:
    // 0: out shares in; 1: a quarter turn clockwise (transpose, mirror
    // left-right); 2: a half turn; 3: transpose, then both mirrors (the
    // mirror image of a quarter turn).  Other values leave out unchanged.
    int RotateFront(const cv::Mat& in, int orientation, cv::Mat& out);

private:
    cv::Mat m_transposed;
    cv::Mat m_work;
};

}  // namespace face2
}  // namespace vorpa
