#include "render_core/core/GlobalLists.h"

namespace VRC {

const std::vector<Vec3> globalVertexList = {
    Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(-1, 1, 0), Vec3(1, -1, 0), Vec3(1, 1, 0), Vec3(-1, 1, 0),
};

const std::vector<Vec2> globalUVList = {
    Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1),
};

}  // namespace VRC
