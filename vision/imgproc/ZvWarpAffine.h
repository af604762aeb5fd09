#pragma once
// A fast nearest-neighbour affine warp for 8-bit images of three or four
// channels, beside the image library's own functions.  It is the warp that
// cuts canonical crops (faces, pets) out of frames.
#include <opencv2/core.hpp>

namespace cv {

// dst becomes `size` with src's type, each pixel the nearest source pixel
// under the inverse of M (2 x 3, mapping source to destination; read as
// 32-bit floats), in fixed point with 10 fractional bits; pixels whose
// source falls outside are 0.  Rows run in parallel.
//   - an empty src raises the library's assertion error ("src.data");
//   - one or two channels leave dst untouched;
//   - a singular M samples source pixel (0, 0) everywhere;
//   - five or more channels give a destination of zeros;
//   - M must hold 2 x 3 values (else the assertion error).
// M itself is not changed.
void zv_warpAffine(const Mat& src, Mat& dst, const Mat& M, const Size& size);

}  // namespace cv
