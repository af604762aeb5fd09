#include "vision/imgproc/ZvWarpHomography.h"

#include <algorithm>
#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "inference/core/CpuFeatures.h"
#include "vision/imgproc/internal/ZvHomographyKernels.h"

namespace cv {
namespace zvpersp {

void MapRowPortable(const MapRowArgs& a) { MapTail(a, 0); }

}  // namespace zvpersp

namespace {

using MapRowFn = void (*)(const zvpersp::MapRowArgs&);
#ifdef CALV_X86_KERNELS
const MapRowFn kMapRowFast = brevalto::CpuHasAvx2Fma() ? &zvpersp::MapRowAvx2 : nullptr;
#else
const MapRowFn kMapRowFast = nullptr;
#endif

MapRowFn PickMapRow() {
    return (kMapRowFast && !brevalto::PortableKernelsForced()) ? kMapRowFast : &zvpersp::MapRowPortable;
}

constexpr int kBlockPixels = 4096;

// Tiled so each tile's maps fit on the stack and stay in cache while
// cv::remap reads them.  M is already inverted (output to input).
void WarpRows(const Mat& src, Mat& dst, const double M[9], int interpolation, int borderMode,
              const Scalar& borderValue, int y_begin, int y_end) {
    int bh0 = std::min(32, dst.rows);
    const int bw0 = std::min(kBlockPixels / bh0, dst.cols);
    bh0 = std::min(kBlockPixels / bw0, dst.rows);
    int16_t xy[2 * kBlockPixels];
    uint16_t frac[kBlockPixels];
    const MapRowFn mapRow = PickMapRow();
    const float M0 = static_cast<float>(M[0]), M3 = static_cast<float>(M[3]), M6 = static_cast<float>(M[6]);
    for (int y = y_begin; y < y_end; y += bh0) {
        for (int x = 0; x < dst.cols; x += bw0) {
            const int bw = std::min(bw0, dst.cols - x);
            const int bh = std::min(bh0, y_end - y);
            Mat xyMap(bh, bw, CV_16SC2, xy);
            Mat fracMap(bh, bw, CV_16UC1, frac);
            for (int r = 0; r < bh; ++r) {
                const double yr = static_cast<double>(y + r);
                zvpersp::MapRowArgs a;
                a.X0 = static_cast<float>(M[0] * x + M[1] * yr + M[2]);
                a.Y0 = static_cast<float>(M[3] * x + M[4] * yr + M[5]);
                a.W0 = static_cast<float>(M[6] * x + M[7] * yr + M[8]);
                a.M0 = M0;
                a.M3 = M3;
                a.M6 = M6;
                a.count = bw;
                a.xy = xy + 2 * r * bw;
                a.frac = frac + r * bw;
                mapRow(a);
            }
            Mat block = dst(Rect(x, y, bw, bh));
            remap(src, block, xyMap, fracMap, interpolation, borderMode, borderValue);
        }
    }
}

}  // namespace

void zv_warpPerspective_optimized(InputArray _src, OutputArray _dst, InputArray _M0, Size dsize, int flags,
                                  int borderMode, const Scalar& borderValue, int) {
    CV_Assert(_src.total() > 0);
    Mat src = _src.getMat();
    const Mat M0 = _M0.getMat();
    if (dsize.area() == 0) dsize = src.size();
    _dst.create(dsize, src.type());
    Mat dst = _dst.getMat();
    if (dst.data == src.data) src = src.clone();
    CV_Assert((M0.type() == CV_32F || M0.type() == CV_64F) && M0.rows == 3 && M0.cols == 3);
    double M[9];
    Mat matM(3, 3, CV_64F, M);
    M0.convertTo(matM, matM.type());
    if (!(flags & WARP_INVERSE_MAP)) invert(matM, matM, DECOMP_LU);
    int interpolation = flags & INTER_MAX;
    if (interpolation == INTER_AREA) interpolation = INTER_LINEAR;
    WarpRows(src, dst, M, interpolation, borderMode, borderValue, 0, dst.rows);
}

}  // namespace cv
