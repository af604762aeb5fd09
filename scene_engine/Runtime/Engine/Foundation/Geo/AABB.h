#pragma once
// Axis-aligned box: minimum then maximum corner.  The default is the empty
// box, inverted at the float limits, so any point expands it to itself.

#include <cfloat>

#include "foundation/Math/Vector3f.h"

namespace LustrinEngine {

constexpr Vector3f VEC3_MAX{FLT_MAX, FLT_MAX, FLT_MAX};
constexpr Vector3f VEC3_MIN{-FLT_MAX, -FLT_MAX, -FLT_MAX};

struct Sphere;
class Matrix4x4f;

struct AABB {
    Vector3f min = VEC3_MAX;
    Vector3f max = VEC3_MIN;

    AABB() = default;
    AABB(const Vector3f& mn, const Vector3f& mx) : min(mn), max(mx) {}

    // Back to the empty box.
    void dirty() {
        min = VEC3_MAX;
        max = VEC3_MIN;
    }
    bool isNull() const { return min == VEC3_MAX && max == VEC3_MIN; }
    void expandBy(const Vector3f& p);
    void expandBy(const AABB& other);
    Vector3f center() const { return (min + max) * 0.5f; }
    // Half size.
    Vector3f GetExtent() const { return center() - min; }

    // Touching boxes intersect; an empty box intersects nothing.
    bool intersects(const AABB& other) const;
    bool intersects(const Sphere& sphere) const;

    // Squared distance from the point to the box (0 inside).
    static float CalculateSqrDistance(const Vector3f& p, const AABB& box);
};

// The box around the eight transformed corners; an empty box stays empty.
AABB operator*(const AABB& box, const Matrix4x4f& m);

}  // namespace LustrinEngine
