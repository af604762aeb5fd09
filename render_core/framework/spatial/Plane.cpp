#include "render_core/framework/spatial/Plane.h"

#include <cmath>

namespace VRC {

float AbsDotProduct(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x * b.x) + std::fabs(a.y * b.y) + std::fabs(a.z * b.z);
}

Plane::Side Plane::getSide(const Vec3& p) const {
    float d = getDistance(p);
    if (d < 0.0f) return NEGATIVE_SIDE;
    if (d > 0.0f) return POSITIVE_SIDE;
    return NO_SIDE;
}

Plane::Side Plane::getSide(const Vec3& centre, const Vec3& halfSize) const {
    float dist = getDistance(centre);
    float reach = AbsDotProduct(m_normal, halfSize);
    if (dist < -reach) return NEGATIVE_SIDE;
    if (dist > reach) return POSITIVE_SIDE;
    return BOTH_SIDE;
}

}  // namespace VRC
