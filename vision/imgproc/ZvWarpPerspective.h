#pragma once
// The image library's perspective warp with its coordinate maps computed in
// single precision, on the calling thread.  Blocks of at most 4096
// destination pixels get fixed-point maps (5 fractional bits per axis) that
// cv::remap then samples, so results match cv::warpPerspective to within one
// level of interpolation rounding.
#include <opencv2/core.hpp>

namespace cv {

// Same arguments and meaning as cv::warpPerspective; the trailing int is
// accepted and ignored.
//   - an empty src raises the library's assertion error ("_src.total() > 0");
//   - dsize of zero area means src's size;
//   - M must be 3 x 3 of 32- or 64-bit floats (else the assertion error);
//   - without WARP_INVERSE_MAP, M (source to destination) is inverted by LU;
//   - INTER_AREA is taken as INTER_LINEAR;
//   - src and dst may be the same matrix.
void zv_warpPerspective_optimized(InputArray src, OutputArray dst, InputArray M, Size dsize,
                                  int flags, int borderMode, const Scalar& borderValue, int unused);

}  // namespace cv
