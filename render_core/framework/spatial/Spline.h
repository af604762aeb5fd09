#pragma once
// Cubic Hermite spline through points with automatic Catmull-Rom tangents.
// A spline whose first and last points are equal is closed.

#include <cstddef>
#include <vector>

#include "render_core/core/Mat4.h"
#include "render_core/core/Vec3.h"

namespace VRC {

class Spline {
public:
    Spline();

    void addPoint(const Vec3& p);
    // Out-of-range indices are logged; getPoint then returns Vec3::ZERO.
    const Vec3& getPoint(size_t i) const;
    void updatePoint(size_t i, const Vec3& p);
    size_t getNumPoints() const { return m_points.size(); }
    const std::vector<Vec3>& getTangents() const { return m_tangents; }

    void reCalcTangents();
    // Position along the whole spline; t is clamped to [0, 1].  With no points
    // the result is Vec3::ZERO.
    Vec3 interpolate(float t) const;
    // Position within segment `segment` (from point segment to segment + 1), t in [0, 1].
    Vec3 interpolate(size_t segment, float t) const;
    void clear();

private:
    bool m_autoCalc = true;
    std::vector<Vec3> m_points;
    std::vector<Vec3> m_tangents;
    Mat4 m_coeffs;
};

}  // namespace VRC
