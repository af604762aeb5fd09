#pragma once
// Sphere of radius and center; the unit sphere at the origin by default.

#include "foundation/Math/Vector3f.h"

namespace LustrinEngine {

struct Sphere {
    float radius = 1.0f;
    Vector3f center;

    Sphere() = default;
    Sphere(const Vector3f& c, float r) : radius(r), center(c) {}

    // Grows to the smallest sphere holding both.
    void merge(const Sphere& other);
};

}  // namespace LustrinEngine
