#pragma once
// Plane of the points x with Dot(normal, x) + d = 0; zero by default.

#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"

namespace LustrinEngine {

// |a.x b.x| + |a.y b.y| + |a.z b.z|: the reach of a box of half size b along a.
float AbsDotProduct(const Vector3f& a, const Vector3f& b);

struct Plane {
    Vector3f normal;
    float d = 0.0f;

    Plane() = default;
    Plane(const Vector3f& n, float d_) : normal(n), d(d_) {}

    float getDistance(const Vector3f& p) const { return Dot(normal, p) + d; }
    // w plays no part.
    float getDistance(const Vector4f& p) const { return Dot(normal, Vector3f(p.x, p.y, p.z)) + d; }
    // 2 behind, 1 in front, 0 on the plane.
    int getSide(const Vector3f& p) const;
    // For a box: 2 entirely behind, 3 crossing, 1 entirely in front.
    int getSide(const Vector3f& center, const Vector3f& halfSize) const;
};

}  // namespace LustrinEngine
