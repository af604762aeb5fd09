#include "effect/api/vqe_pixel_convert_api.h"

#include <cstddef>
#include <vector>

#include "effect/api/FrameConvert.h"
#include "effect/api/YuvConvert.h"
#include "foundation/log/VQELog.h"

namespace {

// The public layout codes: I420 and NV12 by name, the packed formats refused,
// and every other value read as NV21 (apps pass their platform's NV21 codes).
int yuvLayoutOf(int layout) {
    if (layout == VQE_AI_PIXEL_FORMAT_I420 || layout == VQE_AI_PIXEL_FORMAT_NV12) return layout;
    if (layout >= VQE_AI_PIXEL_FORMAT_RGBA && layout < VQE_AI_PIXEL_FORMAT_I420) return -1;
    return VQE_AI_PIXEL_FORMAT_NV21;
}

}  // namespace

VQE_EXPORT int cvt_yuv2rgba(const unsigned char* src, unsigned char* dst, int layout, int src_width,
                            int src_height, int dst_width, int dst_height, int rotation,
                            bool mirror) {
    try {
        VQE::YuvToRgbaParams params;
        params.layout = yuvLayoutOf(layout);
        params.srcWidth = src_width;
        params.srcHeight = src_height;
        params.dstWidth = dst_width;
        params.dstHeight = dst_height;
        params.rotation = rotation;
        params.mirror = mirror;
        // The caller vouches for its buffers; the sizes it gave are the sizes checked.
        const size_t srcSize = VQE::pixelBufferSize(params.layout, src_width, src_height);
        const size_t dstSize = VQE::pixelBufferSize(VQE_AI_PIXEL_FORMAT_RGBA, dst_width, dst_height);
        return VQE::yuvToRgbaFrame(src, srcSize, dst, dstSize, params);
    } catch (...) {
        VQE_LOGE("cvt_yuv2rgba: unexpected failure");
        return -1;
    }
}

VQE_EXPORT int cvt_rgba2yuv(const unsigned char* src, unsigned char* dst, int layout, int width,
                            int height) {
    try {
        const int yuvLayout = yuvLayoutOf(layout);
        const size_t srcSize = VQE::pixelBufferSize(VQE_AI_PIXEL_FORMAT_RGBA, width, height);
        const size_t dstSize = VQE::pixelBufferSize(yuvLayout, width, height);
        return VQE::rgbaToYuvFrame(src, srcSize, dst, dstSize, yuvLayout, width, height);
    } catch (...) {
        VQE_LOGE("cvt_rgba2yuv: unexpected failure");
        return -1;
    }
}

VQE_EXPORT unsigned char* cvt_resize(const unsigned char* src, int width, int height, int new_width,
                                     int new_height) {
    try {
        // One result per thread: valid until the same thread resizes again.
        thread_local std::vector<unsigned char> resized;
        const size_t srcSize = VQE::pixelBufferSize(VQE_AI_PIXEL_FORMAT_RGBA, width, height);
        if (VQE::resizeRgbaFrame(src, srcSize, width, height, new_width, new_height, resized) != 0)
            return nullptr;
        return resized.data();
    } catch (...) {
        VQE_LOGE("cvt_resize: unexpected failure");
        return nullptr;
    }
}
