#pragma once
// Test support: what a triangulation of a point set must be, checked in
// double precision.  Used by the triangulator's own tests and by the meshes
// built on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace calv_testing {

struct TriPoint {
    double x, y;
};

inline double orient2(const TriPoint& a, const TriPoint& b, const TriPoint& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Area of the convex hull of the points (monotone chain).
inline double hullArea(std::vector<TriPoint> pts, size_t* hullCount = nullptr) {
    std::sort(pts.begin(), pts.end(), [](const TriPoint& a, const TriPoint& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    pts.erase(std::unique(pts.begin(), pts.end(),
                          [](const TriPoint& a, const TriPoint& b) { return a.x == b.x && a.y == b.y; }),
              pts.end());
    if (pts.size() < 3) return 0.0;
    std::vector<TriPoint> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && orient2(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && orient2(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k - 1);
    if (hullCount) *hullCount = hull.size();
    double area = 0.0;
    for (size_t i = 0; i < hull.size(); ++i) {
        const TriPoint& a = hull[i];
        const TriPoint& b = hull[(i + 1) % hull.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return std::fabs(area) / 2;
}

// The triangles cover the points' convex hull exactly once: each has area
// and one turning sense, no directed edge is used twice (two triangles on the
// same side of an edge overlap), and the areas add up to the hull's.  With
// `delaunay`, no point lies inside a triangle's circumcircle beyond a
// rounding margin relative to the triangle's size.
inline void expectTriangulation(const std::vector<TriPoint>& pts, const std::vector<std::array<int, 3>>& tris,
                                bool delaunay) {
    ASSERT_FALSE(tris.empty());
    const double sense = orient2(pts[static_cast<size_t>(tris[0][0])], pts[static_cast<size_t>(tris[0][1])],
                                 pts[static_cast<size_t>(tris[0][2])]) > 0 ? 1.0 : -1.0;
    std::set<std::pair<int, int>> edges;
    double area = 0.0;
    int flat = 0, turned = 0, twice = 0;
    for (const auto& t : tris) {
        const double o = orient2(pts[static_cast<size_t>(t[0])], pts[static_cast<size_t>(t[1])],
                                 pts[static_cast<size_t>(t[2])]);
        if (o == 0.0) ++flat;
        if (o * sense < 0.0) ++turned;
        area += std::fabs(o) / 2;
        for (int k = 0; k < 3; ++k) {
            if (!edges.insert({t[static_cast<size_t>(k)], t[static_cast<size_t>((k + 1) % 3)]}).second) ++twice;
        }
    }
    EXPECT_EQ(flat, 0) << "triangles without area";
    EXPECT_EQ(turned, 0) << "triangles turned the other way";
    EXPECT_EQ(twice, 0) << "directed edges used twice (overlapping triangles)";
    const double hull = hullArea(pts);
    EXPECT_NEAR(area, hull, hull * 1e-6) << "the triangles do not cover the hull exactly once";
    if (!delaunay) return;
    int inside = 0;
    for (const auto& t : tris) {
        const TriPoint& a = pts[static_cast<size_t>(t[0])];
        const TriPoint& b = pts[static_cast<size_t>(t[1])];
        const TriPoint& c = pts[static_cast<size_t>(t[2])];
        const double o = orient2(a, b, c);
        const double scale = std::max({std::fabs(b.x - a.x), std::fabs(b.y - a.y), std::fabs(c.x - a.x),
                                       std::fabs(c.y - a.y)});
        for (size_t i = 0; i < pts.size(); ++i) {
            const TriPoint& p = pts[i];
            const double adx = a.x - p.x, ady = a.y - p.y, bdx = b.x - p.x, bdy = b.y - p.y, cdx = c.x - p.x,
                         cdy = c.y - p.y;
            const double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
                               (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
                               (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
            // Positive: p inside the circle of the counter-clockwise corners.
            if ((o > 0 ? det : -det) > 1e-9 * scale * scale * scale * scale) ++inside;
        }
    }
    EXPECT_EQ(inside, 0) << "points inside circumcircles";
}

}  // namespace calv_testing
