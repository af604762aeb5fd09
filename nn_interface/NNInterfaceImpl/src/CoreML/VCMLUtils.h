#pragma once
// Layout conversions between channels-last (height, width, channels) and
// channels-first (channels, height, width) element arrays.
#include <cstddef>

namespace VCMLUtils {

// dst[k*h*w + y*w + x] = src[(y*w + x)*c + k], for 4- or 8-byte elements
// (elementSize); other widths do nothing.
void trans_hwc2chw(void* dst, const void* src, int channels, int height, int width, int elementSize);
// The inverse for floats.
void trans_chw2hwc(float* dst, const float* src, int height, int width, int channels);
// The inverse for 4- or 8-byte elements.
void trans_chw2hwc(void* dst, const void* src, int height, int width, int channels, int elementSize);

}  // namespace VCMLUtils
