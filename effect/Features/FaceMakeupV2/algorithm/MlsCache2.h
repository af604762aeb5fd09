#pragma once
// What the cached moving-least-squares warp keeps per warped point (one row
// per point, counted from the first warped index).  Everything except the
// weighted target sums depends only on the standard face, so it is built once
// per package and only the target sums change from frame to frame.

#include <cstddef>
#include <vector>

namespace VQE {

// Row-major 32-bit float matrix.
class MlsMatrix {
public:
    void resize(int rows, int cols) {
        m_rows = rows;
        m_cols = cols;
        m_data.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0.0f);
    }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    float& at(int r, int c) { return m_data[static_cast<size_t>(r) * static_cast<size_t>(m_cols) + static_cast<size_t>(c)]; }
    float at(int r, int c) const {
        return m_data[static_cast<size_t>(r) * static_cast<size_t>(m_cols) + static_cast<size_t>(c)];
    }
    const float* row(int r) const { return m_data.data() + static_cast<size_t>(r) * static_cast<size_t>(m_cols); }

private:
    int m_rows = 0;
    int m_cols = 0;
    std::vector<float> m_data;
};

struct MlsCache2 {
    bool m_valid = false;
    MlsMatrix m_weights;            // rows x anchors
    MlsMatrix m_inverseWeightSum;   // rows x 2, 1 / sum of the row's weights in both columns
    MlsMatrix m_pStar;              // rows x 2, weighted centroid of the source anchors
    MlsMatrix m_qStarSum;           // rows x 2, weighted sum of the target anchors (per call)
    // Inverse of the row's moment matrix [[a, b], [b, c]]; all three 0 marks a
    // row whose source anchors are collinear (it warps by translation).
    std::vector<float> m_a, m_b, m_c;
    // Point index of row 0.
    int m_first = 0;
    // With the standard face's point fixed, the affine part of a row's warp
    // is linear in the targets: out = q* (1 - sum K) + sum_j K_j q_j with
    // K_j = w_j ((a dx + b dy) p'x_j + (b dx + c dy) p'y_j), d = v - p*.
    // Rows x anchors, and the per-row sums.
    MlsMatrix m_affine;
    std::vector<float> m_affineSum;
};

}  // namespace VQE
