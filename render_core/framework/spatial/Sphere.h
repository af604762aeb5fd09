#pragma once
// A sphere record: radius and centre.

#include "render_core/core/Vec3.h"

namespace VRC {

class Sphere {
public:
    float m_radius = 0.0f;
    Vec3 m_center;

    Sphere() = default;
    Sphere(float radius, const Vec3& center) : m_radius(radius), m_center(center) {}
};

}  // namespace VRC
