#pragma once
// Row kernels of the NV12/NV21 conversion: one row of `width` pixels from a
// luma row and its chroma row.  Both forms give the same bytes.
#include <cstdint>

namespace cv {
namespace nv12 {

// Byte order of the output pixel: B, G, R, A or R, G, B, A.
struct RowArgs {
    const unsigned char* y;
    const unsigned char* uv;
    unsigned char* dst;
    int width;
    bool nv21;  // chroma pairs are V, U
    bool rgba;  // output R, G, B, A
};

inline unsigned char Clamp8(int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One pixel: the arithmetic every form is measured against.
inline void Pixel(int Y, int U, int V, bool rgba, unsigned char* out) {
    const int y1 = static_cast<int>((static_cast<uint32_t>(Y) * 4194240u) >> 16);
    const unsigned char b = Clamp8((y1 + 111 * U - 14176) >> 6);
    const unsigned char g = Clamp8((y1 - 22 * U - 45 * V + 8608) >> 6);
    const unsigned char r = Clamp8((y1 + 88 * V - 11232) >> 6);
    out[0] = rgba ? r : b;
    out[1] = g;
    out[2] = rgba ? b : r;
    out[3] = 255;
}

// Pixels [from, width) of a row, one at a time.
inline void RowTail(const RowArgs& a, int from) {
    for (int x = from; x < a.width; ++x) {
        const unsigned char* pair = a.uv + 2 * (x / 2);
        const int U = a.nv21 ? pair[1] : pair[0];
        const int V = a.nv21 ? pair[0] : pair[1];
        Pixel(a.y[x], U, V, a.rgba, a.dst + 4 * x);
    }
}

void RowPortable(const RowArgs& a);
void RowAvx2(const RowArgs& a);

}  // namespace nv12
}  // namespace cv
