#include "vision/imgproc/Nv12Convert.h"

#include <cstdint>

#include "inference/core/CpuFeatures.h"
#include "vision/imgproc/internal/Nv12Kernels.h"

namespace cv {
namespace nv12 {

void RowPortable(const RowArgs& a) { RowTail(a, 0); }

}  // namespace nv12

namespace {

using RowFn = void (*)(const nv12::RowArgs&);
#ifdef CALV_X86_KERNELS
const RowFn kRowFast = brevalto::CpuHasAvx2Fma() ? &nv12::RowAvx2 : nullptr;
#else
const RowFn kRowFast = nullptr;
#endif

int RowLoop(const unsigned char* y, int y_stride, const unsigned char* uv, int uv_stride, unsigned char* dst,
            int dst_stride, int width, int height, bool nv21, bool rgba) {
    if (width < 1 || height < 1) return -1;
    const RowFn row = brevalto::pickKernel(kRowFast, &nv12::RowPortable);
    for (int i = 0; i < height; ++i) {
        row(nv12::RowArgs{y + static_cast<int64_t>(i) * y_stride, uv + static_cast<int64_t>(i / 2) * uv_stride,
                          dst + static_cast<int64_t>(i) * dst_stride, width, nv21, rgba});
    }
    return 0;
}

}  // namespace

int nv21_12_to_bgra(const unsigned char* y, int y_stride, const unsigned char* uv, int uv_stride, unsigned char* dst,
                    int dst_stride, int width, int height, bool nv21) {
    return RowLoop(y, y_stride, uv, uv_stride, dst, dst_stride, width, height, nv21, false);
}

int nv21_12_to_rgba(const unsigned char* y, int y_stride, const unsigned char* uv, int uv_stride, unsigned char* dst,
                    int dst_stride, int width, int height, bool nv21) {
    return RowLoop(y, y_stride, uv, uv_stride, dst, dst_stride, width, height, nv21, true);
}

int nv12_to_bgra(const unsigned char* y, int y_stride, const unsigned char* uv, int uv_stride, unsigned char* dst,
                 int dst_stride, int width, int height) {
    return nv21_12_to_bgra(y, y_stride, uv, uv_stride, dst, dst_stride, width, height, false);
}

int nv12_to_rgba(const unsigned char* y, int y_stride, const unsigned char* uv, int uv_stride, unsigned char* dst,
                 int dst_stride, int width, int height) {
    return nv21_12_to_rgba(y, y_stride, uv, uv_stride, dst, dst_stride, width, height, false);
}

int nv12_to_bgra(const unsigned char* src, unsigned char* dst, int width, int height) {
    if (width < 1 || height < 1) return -1;
    const int64_t luma = static_cast<int64_t>(width) * height;
    return nv12_to_bgra(src, width, src + luma, (width + 1) / 2 * 2, dst, 4 * width, width, height);
}

int nv12_to_rgba(const unsigned char* src, unsigned char* dst, int width, int height) {
    if (width < 1 || height < 1) return -1;
    const int64_t luma = static_cast<int64_t>(width) * height;
    return nv12_to_rgba(src, width, src + luma, (width + 1) / 2 * 2, dst, 4 * width, width, height);
}

}  // namespace cv
