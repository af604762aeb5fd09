#pragma once
// Points placed in the frame of two landmarks: the axis from `origin` to
// `point` is one unit along, and its left normal one unit across.

#include "effect/algorithm/FaceMesh/FacePointOperation.h"
#include "render_core/core/Vec2.h"

namespace VQE {

struct FaceMaskUtils {
    // origin + u d + v (-d.y, d.x), d = point - origin.  When the two points
    // coincide every (u, v) gives the origin.
    static VRC::Vec2 pointAsAxis(const VRC::Vec2& origin, const VRC::Vec2& point, float u, float v) {
        return FacePointOperation::pointAsAxis(origin, point, u, v);
    }
};

}  // namespace VQE
