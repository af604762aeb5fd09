#pragma once
// The warp mesh of the keypoint distortion filters: a 50 x 50 grid over
// [0, 1] x [0, 1], two triangles per cell, as 15000 (x, y) vertices drawn
// without indices.  Built once per process.

#include <vector>

namespace VQE {

class FaceDistortionCoords {
public:
    static constexpr int kCells = 50;
    static constexpr int kVertexCount = kCells * kCells * 6;

    // 2 * kVertexCount floats, cell by cell (outer index along x).
    static const std::vector<float>& getFaceDistortionCoords();
};

}  // namespace VQE
