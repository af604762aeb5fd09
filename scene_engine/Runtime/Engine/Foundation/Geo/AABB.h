#pragma once
// Axis-aligned box: minimum then maximum corner.  The default is the empty
// box, inverted at the float limits, so any point expands it to itself.

#include <cfloat>

#include "foundation/Math/Vector3f.h"

namespace LustrinEngine {

constexpr Vector3f VEC3_MAX{FLT_MAX, FLT_MAX, FLT_MAX};
constexpr Vector3f VEC3_MIN{-FLT_MAX, -FLT_MAX, -FLT_MAX};

struct AABB {
    Vector3f min = VEC3_MAX;
    Vector3f max = VEC3_MIN;

    AABB() = default;
    AABB(const Vector3f& mn, const Vector3f& mx) : min(mn), max(mx) {}
};

}  // namespace LustrinEngine
