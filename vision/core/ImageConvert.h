#pragma once
// Wrapping a caller's pixel buffer as an image without copying, converting
// its channel order, resizing, and cropping a square around a box.  Images
// are 8-bit OpenCV matrices; a wrapped image is valid only while the
// caller's buffer is.  No shared state.

#include "vision/core/VisionCommon.h"

namespace cv {
class Mat;
template <typename T>
class Rect_;
}  // namespace cv

namespace vorpa {

// Wraps `height` x `width` pixels with `stride` bytes per row: 4 channels for
// RGBA and BGRA, 3 for BGR and RGB, 1 for gray.  False (out untouched) for
// NV12, unknown formats, a null buffer, a non-positive size or a stride
// shorter than one row.
bool GetImage(const unsigned char* data, int width, int height, int stride, PixelFormatType format, cv::Mat& out);

// Wraps the frame of `input` (formats 0 to 3): height x width pixels, rows
// `stride_bytes` apart (when 0: row_length 4-byte pixels for 4-channel
// frames, packed rows for 3-channel ones).  False (out untouched) for other
// formats or a stride that does not hold a row.
bool GetOriginImage(const unsigned char* data, const InputParameter& input, cv::Mat& out);

// To 3-channel BGR: RGBA and BGRA drop alpha, RGB swaps, gray is spread over
// three channels, BGR is shared (out refers to in's memory).  NV12, unknown
// formats and an image whose channel count is not the format's leave out
// untouched.
void ConvertToBGR(const cv::Mat& in, unsigned format, cv::Mat& out);

// Formats 0 to 3 to BGR (a BGR input is copied, never shared), then turned
// upright by input.orientation in out, as Rotator::Rotate turns it.  Other
// formats leave out as it was.
void ConvertRotatedBGRImage(const cv::Mat& in, const InputParameter& input, cv::Mat& out);

// CvtAndResizeWithCache without a cache image.
int CvtAndResize(const unsigned char* data, PixelFormatType src_format, int width, int height, int stride,
                 cv::Mat& out, PixelFormatType dst_format, int dst_width, int dst_height, int interpolation);

// The caller's buffer in the wanted format (0 to 3) and size, resized before
// it is converted so the channel work is done at the target size; `cache`
// (may be null) keeps the intermediate image between frames.  0; -1 bad
// input ("input data is not correct"); -7 a pair of formats without a
// conversion ("Format conversion not supported yet, ...").  NV12 input takes
// luma rows of `width` bytes (the stride is not used).
int CvtAndResizeWithCache(const unsigned char* data, PixelFormatType src_format, int width, int height, int stride,
                          cv::Mat& out, PixelFormatType dst_format, int dst_width, int dst_height, int interpolation,
                          cv::Mat* cache);

// A deep copy of the square around `box` (x, y, width, height in pixels),
// its side the box's longer side times `scale`, sharing the box's bottom (or
// right) edge when that fits in the image; clipped to the image, empty when
// nothing of it lies inside.
void CropImageRegion(const cv::Mat& image, const cv::Rect_<float>& box, cv::Mat& out, float scale);
// The frame pixels CropImageRegion copies for these arguments (an empty
// rectangle when it copies nothing): what a transform of the crop maps.
cv::Rect_<int> CropImageRect(const cv::Mat& image, const cv::Rect_<float>& box, float scale);

}  // namespace vorpa
