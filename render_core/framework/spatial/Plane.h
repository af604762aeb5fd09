#pragma once
// The plane normal . p + d = 0.  The normal is used as given (not normalised),
// so distances are true distances only for a unit normal.

#include "render_core/core/Vec3.h"

namespace VRC {

// |a.x b.x| + |a.y b.y| + |a.z b.z|
float AbsDotProduct(const Vec3& a, const Vec3& b);

class Plane {
public:
    enum Side { NO_SIDE = 0, POSITIVE_SIDE = 1, NEGATIVE_SIDE = 2, BOTH_SIDE = 3 };

    Vec3 m_normal;
    float m_d = 0.0f;

    Plane() = default;
    Plane(const Vec3& normal, float d) : m_normal(normal), m_d(d) {}

    float getDistance(const Vec3& p) const { return m_normal.dotProduct(p) + m_d; }
    Side getSide(const Vec3& p) const;
    // Side of the box with the given centre and half extents; BOTH_SIDE when it straddles.
    Side getSide(const Vec3& centre, const Vec3& halfSize) const;
};

}  // namespace VRC
