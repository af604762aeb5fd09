#pragma once
// Test helpers for triangle tables: ranges, areas and pairwise overlap of
// the triangles laid on a standard layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "render_core/core/Vec2.h"

namespace makeup_test {

using Tri = std::array<int, 3>;

inline std::vector<Tri> triangles(const std::vector<uint16_t>& t) {
    std::vector<Tri> out;
    for (size_t i = 0; i + 2 < t.size(); i += 3) out.push_back({t[i], t[i + 1], t[i + 2]});
    return out;
}

inline double area2(const std::vector<VRC::Vec2>& p, const Tri& t) {
    const VRC::Vec2 &a = p[static_cast<size_t>(t[0])], &b = p[static_cast<size_t>(t[1])], &c = p[static_cast<size_t>(t[2])];
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// Interiors of two triangles meet (separating-axis test; touching along an
// edge or at a corner is not overlap).
inline bool overlap(const std::vector<VRC::Vec2>& p, const Tri& s, const Tri& t, double eps) {
    const Tri* tris[2] = {&s, &t};
    for (int k = 0; k < 2; ++k) {
        for (int e = 0; e < 3; ++e) {
            const VRC::Vec2& a = p[static_cast<size_t>((*tris[k])[e])];
            const VRC::Vec2& b = p[static_cast<size_t>((*tris[k])[(e + 1) % 3])];
            const double nx = -(static_cast<double>(b.y) - a.y), ny = static_cast<double>(b.x) - a.x;
            const double len = std::hypot(nx, ny);
            if (len == 0.0) continue;
            double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
            for (int m = 0; m < 2; ++m)
                for (int v : *tris[m]) {
                    const double d = (nx * p[static_cast<size_t>(v)].x + ny * p[static_cast<size_t>(v)].y) / len;
                    lo[m] = std::min(lo[m], d);
                    hi[m] = std::max(hi[m], d);
                }
            if (hi[0] <= lo[1] + eps || hi[1] <= lo[0] + eps) return false;
        }
    }
    return true;
}

// Every index below `vertices`, no repeated triangle, no zero-area triangle
// (unless allowed), and no two triangles overlapping on the layout.
inline void expectTriangulation(const std::string& name, const std::vector<uint16_t>& table,
                                const std::vector<VRC::Vec2>& layout, double eps,
                                bool (*zeroAllowed)(const Tri&) = nullptr) {
    ASSERT_EQ(table.size() % 3, 0u) << name;
    for (uint16_t i : table) ASSERT_LT(i, layout.size()) << name;
    const std::vector<Tri> tris = triangles(table);
    std::set<Tri> seen;
    int zero = 0, overlaps = 0;
    for (const Tri& t : tris) {
        Tri s = t;
        std::sort(s.begin(), s.end());
        EXPECT_TRUE(seen.insert(s).second) << name << " repeats " << t[0] << " " << t[1] << " " << t[2];
        if (std::fabs(area2(layout, t)) <= eps * eps && !(zeroAllowed && zeroAllowed(t))) ++zero;
    }
    for (size_t i = 0; i < tris.size(); ++i)
        for (size_t j = i + 1; j < tris.size(); ++j)
            if (std::fabs(area2(layout, tris[i])) > eps * eps && std::fabs(area2(layout, tris[j])) > eps * eps &&
                overlap(layout, tris[i], tris[j], eps)) {
                if (++overlaps <= 5)
                    ADD_FAILURE() << name << " overlap " << tris[i][0] << " " << tris[i][1] << " " << tris[i][2]
                                  << " / " << tris[j][0] << " " << tris[j][1] << " " << tris[j][2];
            }
    EXPECT_EQ(zero, 0) << name << " zero-area triangles";
    EXPECT_EQ(overlaps, 0) << name;
}

inline bool startsWith(const std::vector<uint16_t>& t, const std::vector<uint16_t>& rows) {
    return t.size() >= rows.size() && std::equal(rows.begin(), rows.end(), t.begin());
}

inline bool endsWith(const std::vector<uint16_t>& t, const std::vector<uint16_t>& rows) {
    return t.size() >= rows.size() && std::equal(rows.rbegin(), rows.rend(), t.rbegin());
}

}  // namespace makeup_test
