#pragma once
// The two triangles of a full-screen quad, as positions ("attPosition") and
// texture coordinates ("attUV") for drawing without an index array.

#include <vector>

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

namespace VRC {

extern const std::vector<Vec3> globalVertexList;
extern const std::vector<Vec2> globalUVList;

}  // namespace VRC
