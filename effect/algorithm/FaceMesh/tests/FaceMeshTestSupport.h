#pragma once
// Shared checks of the face-mesh tests: synthetic faces and the invariants a
// triangle table over a face layout must hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/Vec2.h"

namespace facemesh_test {

// The standard face scaled to a box of side `size` at (x, y).
inline AIFaceInfoBase standardFace(float x, float y, float size) {
    AIFaceInfoBase f{};
    const VRC::Vec2* s = VQE::FaceZV106::stdFace106();
    for (int i = 0; i < 106; ++i) {
        f.points_array[i].x = x + s[i].x * size;
        f.points_array[i].y = y + s[i].y * size;
    }
    return f;
}

inline double cross(const VRC::Vec2& o, const VRC::Vec2& a, const VRC::Vec2& b) {
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// Indices of the convex hull (monotone chain, collinear points dropped).
inline std::set<int> hullOf(const std::vector<VRC::Vec2>& pts, const std::set<int>& used) {
    std::vector<int> idx(used.begin(), used.end());
    std::sort(idx.begin(), idx.end(), [&](int a, int b) {
        return pts[a].x < pts[b].x || (pts[a].x == pts[b].x && pts[a].y < pts[b].y);
    });
    std::vector<int> h(2 * idx.size());
    size_t k = 0;
    for (size_t i = 0; i < idx.size(); ++i) {
        while (k >= 2 && cross(pts[h[k - 2]], pts[h[k - 1]], pts[idx[i]]) <= 0) --k;
        h[k++] = idx[i];
    }
    for (size_t i = idx.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(pts[h[k - 2]], pts[h[k - 1]], pts[idx[i - 1]]) <= 0) --k;
        h[k++] = idx[i - 1];
    }
    h.resize(k - 1);
    return std::set<int>(h.begin(), h.end());
}

inline double hullArea(const std::vector<VRC::Vec2>& pts, const std::set<int>& used) {
    std::vector<int> idx(used.begin(), used.end());
    std::sort(idx.begin(), idx.end(), [&](int a, int b) {
        return pts[a].x < pts[b].x || (pts[a].x == pts[b].x && pts[a].y < pts[b].y);
    });
    std::vector<int> h(2 * idx.size());
    size_t k = 0;
    for (size_t i = 0; i < idx.size(); ++i) {
        while (k >= 2 && cross(pts[h[k - 2]], pts[h[k - 1]], pts[idx[i]]) <= 0) --k;
        h[k++] = idx[i];
    }
    for (size_t i = idx.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(pts[h[k - 2]], pts[h[k - 1]], pts[idx[i - 1]]) <= 0) --k;
        h[k++] = idx[i - 1];
    }
    double area = 0;
    for (size_t i = 1; i + 1 < k; ++i) area += cross(pts[h[0]], pts[h[i]], pts[h[i + 1]]) / 2.0;
    return std::fabs(area);
}

// A table over `pts` must be a triangulation of its used vertices: the
// Euler count for the given hull size, the hull the expected ring, no
// degenerate triangle and no overlap (areas sum to the hull area).
inline void expectTriangulation(const std::vector<VRC::Vec2>& pts, const std::vector<uint16_t>& tri,
                                const std::set<int>& ring) {
    ASSERT_EQ(tri.size() % 3, 0u);
    std::set<int> used;
    for (uint16_t i : tri) {
        ASSERT_LT(i, pts.size());
        used.insert(i);
    }
    const std::set<int> hull = hullOf(pts, used);
    EXPECT_EQ(hull, ring);
    EXPECT_EQ(tri.size() / 3, 2 * used.size() - 2 - hull.size());
    double sum = 0;
    for (size_t t = 0; t < tri.size(); t += 3) {
        const double a = std::fabs(cross(pts[tri[t]], pts[tri[t + 1]], pts[tri[t + 2]])) / 2.0;
        EXPECT_GT(a, 1e-9) << "degenerate triangle " << t / 3;
        sum += a;
    }
    const double hullA = hullArea(pts, used);
    EXPECT_NEAR(sum, hullA, hullA * 1e-4);
}

}  // namespace facemesh_test
