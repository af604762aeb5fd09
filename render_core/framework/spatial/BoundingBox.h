#pragma once
// Axis-aligned 3D box.  The empty ("null") box has its minimum at
// +Math::FLOAT_MAX and its maximum at -Math::FLOAT_MAX, so expanding it by a
// point makes a box of that point.

#include "render_core/core/Vec3.h"

namespace VRC {

class Mat4;
class Sphere;

class BoundingBox {
public:
    Vec3 m_min;
    Vec3 m_max;

    BoundingBox() : m_min(Vec3::POSITIVE_FLOAT_MAX), m_max(Vec3::NEGATIVE_FLOAT_MAX) {}
    // Corners are taken as given.
    BoundingBox(const Vec3& min, const Vec3& max) : m_min(min), m_max(max) {}

    const Vec3& getMin() const { return m_min; }
    const Vec3& getMax() const { return m_max; }
    void set(const Vec3& min, const Vec3& max) { m_min = min; m_max = max; }

    void expandBy(const Vec3& p);
    // b's corners are merged as they are; b is not tested for emptiness.
    void expandBy(const BoundingBox& b);
    Vec3 center() const { return (m_min + m_max) * 0.5f; }
    // Back to the empty box.
    void dirty() { m_min = Vec3::POSITIVE_FLOAT_MAX; m_max = Vec3::NEGATIVE_FLOAT_MAX; }
    bool isNull() const {
        return m_min == Vec3::POSITIVE_FLOAT_MAX && m_max == Vec3::NEGATIVE_FLOAT_MAX;
    }

    // Touching boxes intersect; a null box intersects nothing.
    bool intersects(const BoundingBox& b) const;
    // Distance test of the sphere's centre against the box; ignores emptiness.
    bool intersects(const Sphere& s) const;

    // The box enclosing the eight corners transformed as points by m.
    BoundingBox operator*(const Mat4& m) const;
};

inline BoundingBox operator*(const Mat4& m, const BoundingBox& b) { return b * m; }

}  // namespace VRC
