#pragma once
// Regular grids over the whole clip space for package passes that ask for
// generated geometry: positions (x, y, z), texture coordinates (u, v) and
// 16-bit index lists for points, lines or triangles.
//
// Points are numbered row by row from the top: k = r * W + c.  A grid needs
// W, H >= 2 (the spacing divides by W - 1 and H - 1) and W * H <= 65536 so
// every index fits in 16 bits; other sizes, and types outside 0..2, leave the
// output empty and answer false.  Every function empties its output first.

#include <cstdint>
#include <vector>

namespace VQE {

enum GEDotMatrixType : int32_t {
    GE_DOT_MATRIX_LINES = 0,
    GE_DOT_MATRIX_POINTS = 1,
    GE_DOT_MATRIX_TRIANGLES = 2,
};

class GeneralEffectUtils {
public:
    static constexpr int64_t MAX_GRID_POINTS = 65536;

    static bool isValidGrid(int type, int width, int height);

    static bool dotMatrixVertex(int type, int width, int height, std::vector<float>& out);
    static bool dotMatrixUV(int type, int width, int height, std::vector<float>& out);
    static bool dotMatrixIndex(int type, int width, int height, std::vector<uint16_t>& out);
};

}  // namespace VQE
