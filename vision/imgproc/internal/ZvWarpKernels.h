#pragma once
// Row kernels of the nearest-neighbour affine warp.  The coordinate tables
// are built once per call; destination pixel (x, y) reads source pixel
// (colX[x] + rowXY[2y], colY[x] + rowXY[2y + 1]) when that lies inside, else
// it is zero.  Both forms give the same bytes.
#include <cstdint>
#include <cstring>

namespace cv {
namespace zvwarp {

struct WarpArgs {
    const unsigned char* src;
    int64_t src_step;
    int src_rows, src_cols;
    unsigned char* dst;
    int64_t dst_step;
    int dst_cols;
    int pixel_bytes;  // 3 or 4 channels of one element size
    const int16_t* col_x;
    const int16_t* col_y;
    const int16_t* row_xy;
};

// Destination pixels [x0, x1) of row y, one at a time.
inline void RowPixels(const WarpArgs& a, int y, int x0, int x1) {
    const int rx = a.row_xy[2 * y], ry = a.row_xy[2 * y + 1];
    unsigned char* out = a.dst + y * a.dst_step;
    const int n = a.pixel_bytes;
    for (int x = x0; x < x1; ++x) {
        const int32_t sx = int32_t{a.col_x[x]} + rx, sy = int32_t{a.col_y[x]} + ry;
        unsigned char* p = out + static_cast<int64_t>(x) * n;
        if (static_cast<uint32_t>(sx) < static_cast<uint32_t>(a.src_cols) &&
            static_cast<uint32_t>(sy) < static_cast<uint32_t>(a.src_rows))
            std::memcpy(p, a.src + sy * a.src_step + static_cast<int64_t>(sx) * n, static_cast<size_t>(n));
        else
            std::memset(p, 0, static_cast<size_t>(n));
    }
}

void RowsPortable(const WarpArgs& a, int y0, int y1);
// 8-bit 3- or 4-channel images whose source spans less than 2^31 bytes.
void RowsAvx2(const WarpArgs& a, int y0, int y1);

}  // namespace zvwarp
}  // namespace cv
