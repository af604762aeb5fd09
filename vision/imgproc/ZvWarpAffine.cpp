#include "vision/imgproc/ZvWarpAffine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "inference/core/CpuFeatures.h"
#include "vision/imgproc/internal/ZvWarpKernels.h"

namespace cv {
namespace zvwarp {

void RowsPortable(const WarpArgs& a, int y0, int y1) {
    for (int y = y0; y < y1; ++y) RowPixels(a, y, 0, a.dst_cols);
}

}  // namespace zvwarp

namespace {

using RowsFn = void (*)(const zvwarp::WarpArgs&, int, int);
#ifdef CALV_X86_KERNELS
const RowsFn kRowsFast = brevalto::CpuHasAvx2Fma() ? &zvwarp::RowsAvx2 : nullptr;
#else
const RowsFn kRowsFast = nullptr;
#endif

// rint(v) in single precision, halves-up to whole pixels, low 16 bits.
int16_t TableValue(float scaled) {
    const float r = std::nearbyint(scaled);
    // Far outside any image; the original's conversion is undefined there.
    const int64_t q = std::fabs(r) < 4.0e18f ? static_cast<int64_t>(r) : 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>((q + 512) >> 10)));
}

class ZvAffineInvoker : public ParallelLoopBody {
public:
    ZvAffineInvoker(const zvwarp::WarpArgs& args, RowsFn rows) : m_args(args), m_rows(rows) {}
    void operator()(const Range& range) const override { m_rows(m_args, range.start, range.end); }

private:
    zvwarp::WarpArgs m_args;
    RowsFn m_rows;
};

}  // namespace

void zv_warpAffine(const Mat& src, Mat& dst, const Mat& M, const Size& size) {
    if (!src.data) error(Error::StsAssert, "src.data", "zv_warpAffine", __FILE__, __LINE__);
    const int cn = src.channels();
    if (cn < 3) return;
    if (M.total() != 6 || M.channels() != 1)
        error(Error::StsAssert, "M.rows == 2 && M.cols == 3", "zv_warpAffine", __FILE__, __LINE__);
    dst.create(size.height, size.width, src.type());
    if (cn > 4) {
        // No warp is defined for these; give zeros rather than whatever the
        // allocation held.
        for (int y = 0; y < dst.rows; ++y) std::memset(dst.ptr(y), 0, dst.cols * dst.elemSize());
        return;
    }
    // The matrix as floats in a buffer of our own: no allocation per warp.
    float m32_values[6];
    Mat m32(2, 3, CV_32F, m32_values);
    M.reshape(1, 2).convertTo(m32, CV_32F);
    const float* m = m32.ptr<float>(0);
    const float* m1 = m32.ptr<float>(1);
    const float a00 = m[0], a01 = m[1], a02 = m[2], a10 = m1[0], a11 = m1[1], a12 = m1[2];

    const float D = a00 * a11 - a01 * a10;
    const float invD = D != 0.0f ? static_cast<float>(1.0 / static_cast<double>(D)) : 0.0f;
    const float A00 = a11 * invD, A01 = -a01 * invD, A10 = -a10 * invD, A11 = a00 * invD;
    const float c0 = A01 * a12, c1 = A11 * a12;

    AutoBuffer<int16_t> col_x(std::max(size.width, 1)), col_y(std::max(size.width, 1)),
        row_xy(2 * std::max(size.height, 1));
    for (int x = 0; x < size.width; ++x) {
        const float dx = static_cast<float>(x) - a02;
        col_x[x] = TableValue(1024.0f * (A00 * dx - c0));
        col_y[x] = TableValue(1024.0f * (A10 * dx - c1));
    }
    for (int y = 0; y < size.height; ++y) {
        const float fy = 1024.0f * static_cast<float>(y);
        row_xy[2 * y] = TableValue(fy * A01);
        row_xy[2 * y + 1] = TableValue(fy * A11);
    }
    if (dst.empty()) return;

    zvwarp::WarpArgs args{src.data,   static_cast<int64_t>(src.step), src.rows,    src.cols,
                          dst.data,   static_cast<int64_t>(dst.step), dst.cols,    static_cast<int>(src.elemSize()),
                          col_x.data(), col_y.data(),                 row_xy.data()};
    // The vector rows gather 32-bit words by byte offset: 8-bit pixels and a
    // source that 32-bit offsets can span.
    const int64_t span = static_cast<int64_t>(src.rows - 1) * args.src_step + static_cast<int64_t>(src.cols) * cn;
    const bool vector_ok = src.depth() == CV_8U && span < (int64_t{1} << 31) - 8;
    const RowsFn rows = vector_ok ? brevalto::pickKernel(kRowsFast, &zvwarp::RowsPortable) : &zvwarp::RowsPortable;
    parallel_for_(Range(0, dst.rows), ZvAffineInvoker(args, rows), static_cast<double>(dst.total()) / 65536);
}

}  // namespace cv
