#pragma once
// Ground tracking warps a whole mask every frame; OpenCV's own warp builds
// its maps in double precision on its thread pool, which costs more than the
// sampling on small masks.  This one fills float maps in stack blocks and
// lets cv::remap sample them, staying within one level of OpenCV's result.
#include <opencv2/core.hpp>

namespace cv {

// A drop-in for cv::warpPerspective; the trailing int is ignored.  The tests
// pin down how it treats unusual flags, sizes, matrices and aliasing.
void zv_warpPerspective_optimized(InputArray src, OutputArray dst, InputArray M, Size dsize,
                                  int flags, int borderMode, const Scalar& borderValue, int unused);

}  // namespace cv
