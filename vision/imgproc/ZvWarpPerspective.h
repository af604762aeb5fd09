#pragma once
// Ground tracking warps a whole mask every frame; OpenCV's own warp builds
// its maps in double precision on its thread pool, which costs more than the
// sampling on small masks.  This one fills float maps in stack blocks and
// lets cv::remap sample them, staying within one level of OpenCV's result.
#include <opencv2/core.hpp>

namespace cv {

// Called like cv::warpPerspective (the last int is unused).  Differences a
// caller may notice: area interpolation samples bilinearly, an empty source
// or a matrix other than 3 x 3 float/double throws cv::Exception, and an
// empty dsize keeps the source's size.  In-place calls are safe.
void zv_warpPerspective_optimized(InputArray src, OutputArray dst, InputArray M, Size dsize,
                                  int flags, int borderMode, const Scalar& borderValue, int unused);

}  // namespace cv
