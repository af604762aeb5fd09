#include "nn_interface/NNInterfaceImpl/src/CoreML/VCMLUtils.h"

#include <cstdint>

namespace VCMLUtils {

namespace {

template <typename T>
void hwc2chw(T* dst, const T* src, int c, int h, int w) {
    const size_t plane = static_cast<size_t>(h) * w;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < c; ++k)
                dst[k * plane + static_cast<size_t>(y) * w + x] = src[(static_cast<size_t>(y) * w + x) * c + k];
}

template <typename T>
void chw2hwc(T* dst, const T* src, int h, int w, int c) {
    const size_t plane = static_cast<size_t>(h) * w;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < c; ++k)
                dst[(static_cast<size_t>(y) * w + x) * c + k] = src[k * plane + static_cast<size_t>(y) * w + x];
}

}  // namespace

void trans_hwc2chw(void* dst, const void* src, int channels, int height, int width, int elementSize) {
    if (elementSize == 4)
        hwc2chw(static_cast<uint32_t*>(dst), static_cast<const uint32_t*>(src), channels, height, width);
    else if (elementSize == 8)
        hwc2chw(static_cast<uint64_t*>(dst), static_cast<const uint64_t*>(src), channels, height, width);
}

void trans_chw2hwc(float* dst, const float* src, int height, int width, int channels) {
    chw2hwc(dst, src, height, width, channels);
}

void trans_chw2hwc(void* dst, const void* src, int height, int width, int channels, int elementSize) {
    if (elementSize == 4)
        chw2hwc(static_cast<uint32_t*>(dst), static_cast<const uint32_t*>(src), height, width, channels);
    else if (elementSize == 8)
        chw2hwc(static_cast<uint64_t*>(dst), static_cast<const uint64_t*>(src), height, width, channels);
}

}  // namespace VCMLUtils
