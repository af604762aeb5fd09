#pragma once
// The indirection fill of every indirect convolution, over any element type:
// tiles of `tile` output pixels in row-major order (the last tile's missing
// pixels repeat the last pixel), per tile and tap `tile` addresses, each the
// input pixel the tap reads or `zero` where it falls outside the input.
#include <algorithm>
#include <cstddef>

namespace brevalto::indirect {

template <class T>
inline void FillIndirection(const T** indirection, const T* input, const T* zero, size_t in_h, size_t in_w,
                            size_t pixel_stride, size_t out_h, size_t out_w, size_t kernel_h, size_t kernel_w,
                            size_t stride_h, size_t stride_w, size_t dilation_h, size_t dilation_w, size_t pad_top,
                            size_t pad_left, size_t tile) {
    const size_t P = out_h * out_w, KS = kernel_h * kernel_w;
    if (P == 0 || tile == 0) return;
    const size_t tiles = (P + tile - 1) / tile;
    const char* base = reinterpret_cast<const char*>(input);
    for (size_t s = 0; s < tiles * tile; s += tile)
        for (size_t o = 0; o < tile; ++o) {
            const size_t p = std::min(s + o, P - 1);
            const size_t oy = p / out_w, ox = p % out_w;
            for (size_t ky = 0; ky < kernel_h; ++ky) {
                // Unsigned: rows above the input wrap to large values and fail too.
                const size_t iy = oy * stride_h + ky * dilation_h - pad_top;
                for (size_t kx = 0; kx < kernel_w; ++kx) {
                    const size_t ix = ox * stride_w + kx * dilation_w - pad_left;
                    const T* at = zero;
                    if (iy < in_h && ix < in_w) at = reinterpret_cast<const T*>(base + (iy * in_w + ix) * pixel_stride);
                    indirection[s * KS + (ky * kernel_w + kx) * tile + o] = at;
                }
            }
        }
}

}  // namespace brevalto::indirect
