#pragma once
// Records of the single-shot detectors' decoding.

namespace vorpa {
namespace private_utils {
namespace ssd {

// x2 and y2 are inclusive pixel coordinates.
struct Box {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, score = 0;
};

// One decoded cell-and-anchor hit.
struct TargetCandidate {
    float dx = 0, dy = 0, dw = 0, dh = 0;
    float score = 0;
    int column = 0, row = 0, anchor = 0;
};

// 0 scales by the longer side (maximum side length), 1 by the shorter.
enum SideMode { kMaxSide = 0, kMinSide = 1 };

}  // namespace ssd
}  // namespace private_utils
}  // namespace vorpa
