#include "inference/cpu/conv/Im2ColFixed.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brevalto {

namespace {

// One undilated copy per kernel row: an interior row is one run of
// kernel_w * channels elements (an input row's pixels are adjacent), a
// border row copies its inside taps.  The row's tail is zeroed here, so
// nothing past the last row's row_len elements is written.
template <class T>
void CopyRuns(const T* src, T* dst, int in_h, int in_w, int out_h, int out_w, int channels, int row_len, int kernel_h,
              int kernel_w, int stride_h, int stride_w, int pad_top, int pad_left) {
    const int run = kernel_w * channels;
    const int K = kernel_h * run;
    for (int oy = 0; oy < out_h; ++oy)
        for (int ox = 0; ox < out_w; ++ox) {
            T* row = dst + (int64_t{oy} * out_w + ox) * row_len;
            const int x0 = ox * stride_w - pad_left;
            for (int ky = 0; ky < kernel_h; ++ky) {
                T* out = row + ky * run;
                const int y = oy * stride_h - pad_top + ky;
                if (y < 0 || y >= in_h) {
                    std::memset(out, 0, sizeof(T) * run);
                    continue;
                }
                const T* line = src + int64_t{y} * in_w * channels;
                if (x0 >= 0 && x0 + kernel_w <= in_w) {
                    std::memcpy(out, line + int64_t{x0} * channels, sizeof(T) * run);
                    continue;
                }
                for (int kx = 0; kx < kernel_w; ++kx) {
                    const int x = x0 + kx;
                    if (x < 0 || x >= in_w)
                        std::memset(out + kx * channels, 0, sizeof(T) * channels);
                    else
                        std::memcpy(out + kx * channels, line + int64_t{x} * channels, sizeof(T) * channels);
                }
            }
            if (row_len > K) std::memset(row + K, 0, sizeof(T) * (row_len - K));
        }
}

bool Square(int kh, int kw, int k) { return kh == k && kw == k; }

}  // namespace

bool Im2ColInt16Covered(int c, int kh, int kw, int pt, int pb, int sh, int sw) {
    if (pt != pb || sh != sw) return false;
    if (c == 3 && Square(kh, kw, 4) && (sh == 4 || sh == 2) && pt == 0) return true;
    if (c == 3 && Square(kh, kw, 3) && sh == 2 && pt == 1) return true;
    return c > 0 && c % 8 == 0 && Square(kh, kw, 1) && sh == 2 && pt == 0;
}

bool Im2ColInt8Covered(int c, int kh, int kw, int pt, int pb, int sh, int sw) {
    if (pt != pb || sh != sw) return false;
    if (c == 3 && Square(kh, kw, 4) && sh == 4 && pt == 0) return true;
    if (Square(kh, kw, 3) && pt == 1) {
        if (sh == 1 && (c == 16 || c == 8)) return true;
        if (sh == 2 && (c == 3 || c == 8)) return true;
        return false;
    }
    if (pt != 0) return false;
    if (c > 0 && sh == 2 && (Square(kh, kw, 4) || Square(kh, kw, 2))) return true;
    if (c > 0 && c % 16 == 0 && Square(kh, kw, 1) && sh == 2) return true;
    return c == 8 && Square(kh, kw, 3) && sh == 1;
}

template <class T>
void im2col_generic(const T* src, T* dst, int in_h, int in_w, int out_h, int out_w, int channels, int row_len,
                    const ConvParam& p) {
    const int kh = p.kernel_h_, kw = p.kernel_w_;
    std::memset(dst, 0, sizeof(T) * static_cast<size_t>(int64_t{out_h} * out_w * row_len));
    if (p.dilation_h_ == 1 && p.dilation_w_ == 1) {
        CopyRuns(src, dst, in_h, in_w, out_h, out_w, channels, row_len, kh, kw, p.stride_h_, p.stride_w_, p.pad_top_,
                 p.pad_left_);
        return;
    }
    // Dilated taps lie dilation apart: one pixel copy per tap inside the input.
    for (int oy = 0; oy < out_h; ++oy)
        for (int ox = 0; ox < out_w; ++ox) {
            T* row = dst + (int64_t{oy} * out_w + ox) * row_len;
            for (int ky = 0; ky < kh; ++ky) {
                const int y = oy * p.stride_h_ - p.pad_top_ + ky * p.dilation_h_;
                if (y < 0 || y >= in_h) continue;
                for (int kx = 0; kx < kw; ++kx) {
                    const int x = ox * p.stride_w_ - p.pad_left_ + kx * p.dilation_w_;
                    if (x < 0 || x >= in_w) continue;
                    std::memcpy(row + (ky * kw + kx) * channels, src + (int64_t{y} * in_w + x) * channels,
                                sizeof(T) * channels);
                }
            }
        }
}

template void im2col_generic<short>(const short*, short*, int, int, int, int, int, int, const ConvParam&);
template void im2col_generic<signed char>(const signed char*, signed char*, int, int, int, int, int, int,
                                          const ConvParam&);

bool im2colConv_int16(const short* src, int channels, int in_h, int in_w, int kernel_h, int kernel_w, int pad_top,
                      int pad_bottom, int stride_h, int stride_w, int out_h, int out_w, int row_len, short* dst) {
    if (!Im2ColInt16Covered(channels, kernel_h, kernel_w, pad_top, pad_bottom, stride_h, stride_w)) return false;
    CopyRuns(src, dst, in_h, in_w, out_h, out_w, channels, row_len, kernel_h, kernel_w, stride_h, stride_w, pad_top,
             pad_top);
    return true;
}

bool im2colConv_int8(const signed char* src, int channels, int in_h, int in_w, int kernel_h, int kernel_w, int pad_top,
                     int pad_bottom, int stride_h, int stride_w, int out_h, int out_w, int row_len, signed char* dst) {
    if (!Im2ColInt8Covered(channels, kernel_h, kernel_w, pad_top, pad_bottom, stride_h, stride_w)) return false;
    CopyRuns(src, dst, in_h, in_w, out_h, out_w, channels, row_len, kernel_h, kernel_w, stride_h, stride_w, pad_top,
             pad_top);
    return true;
}

}  // namespace brevalto
