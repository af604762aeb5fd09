#pragma once
// Ray of origin and direction, both zero by default; the direction is not normalised.

#include "foundation/Math/Vector3f.h"

namespace LustrinEngine {

struct Ray {
    Vector3f origin;
    Vector3f direction;

    Ray() = default;
    Ray(const Vector3f& o, const Vector3f& dir) : origin(o), direction(dir) {}
    Vector3f getPoint(float t) const { return origin + direction * t; }
};

}  // namespace LustrinEngine
