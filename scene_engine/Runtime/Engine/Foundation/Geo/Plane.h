#pragma once
// Plane of the points x with Dot(normal, x) + d = 0; zero by default.

#include "foundation/Math/Vector3f.h"

namespace LustrinEngine {

struct Plane {
    Vector3f normal;
    float d = 0.0f;

    Plane() = default;
    Plane(const Vector3f& n, float d_) : normal(n), d(d_) {}
};

}  // namespace LustrinEngine
