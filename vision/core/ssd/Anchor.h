#pragma once
// Anchor shapes of one scale level, box overlap and greedy suppression.

#include <vector>

#include "vision/core/ssd/SsdTypes.h"

namespace vorpa {
namespace private_utils {
namespace ssd {

struct Anchor {
    // Ratio by ratio, and within a ratio scale by scale (anchor index = ratio
    // index * scales + scale index); w = round(sqrt(base^2 / r)), h =
    // round(w r), halves away from zero.  Centred on the origin.  0.
    static int GenerateAnchors(int base, const std::vector<float>& scales, const std::vector<float>& ratios,
                               std::vector<Box>& out);
    // The same centred on the middle of the first cell of a `stride` grid.
    static int GenerateAnchors_pytorch(int base, int stride, const std::vector<float>& scales,
                                       const std::vector<float>& ratios, std::vector<Box>& out);
};

struct DetectHelper {
    // Overlap of two x1, y1, x2, y2 boxes, both edge pixels counted.
    static float IoU(const float* a, const float* b);
    // Greedy suppression over boxes sorted by descending score: among the
    // first top_n, keep a box unless an earlier kept one overlaps it by more
    // than `threshold`; at most max_kept boxes.  The kept boxes replace the
    // list in score order.
    static void NMS(std::vector<Box>& boxes, int top_n, int max_kept, float threshold);
};

}  // namespace ssd
}  // namespace private_utils
}  // namespace vorpa
