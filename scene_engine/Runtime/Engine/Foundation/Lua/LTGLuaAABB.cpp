// The script class "AABB": constructors (min and max vectors, kept unordered,
// or none for the empty box), the six number fields, equality and text form.
#include <lua.hpp>

#include "foundation/Math/Vector3f.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

namespace {

using namespace luamath;

int construct(lua_State* L, int first) {
    const int count = lua_gettop(L) - first + 1;
    if (count == 0) return pushValue(L, AABB());
    if (count != 2) return 0;
    const Vector3f* mn = lua_to_primitive<Vector3f>(L, first);
    const Vector3f* mx = lua_to_primitive<Vector3f>(L, first + 1);
    if (!mn || !mx) return 0;
    return pushValue(L, AABB(*mn, *mx));
}

int equal(lua_State* L) {
    const AABB* a = lua_to_primitive<AABB>(L, 1);
    const AABB* b = lua_to_primitive<AABB>(L, 2);
    if (!a || !b) return pushBool(L, false);
    for (int i = 0; i < 3; ++i)
        if (!(a->min[i] == b->min[i]) || !(a->max[i] == b->max[i])) return pushBool(L, false);
    return pushBool(L, true);
}

// The empty box prints its float-limit bounds in full (39 digits each).
int toString(lua_State* L) {
    const AABB* a = lua_to_primitive<AABB>(L, 1);
    if (!a) return pushBool(L, true);
    char buf[512];
    std::snprintf(buf, sizeof buf, "AABB(min: %.5f, %.5f, %.5f,\n     max: %.5f, %.5f, %.5f)",
                  static_cast<double>(a->min.x), static_cast<double>(a->min.y), static_cast<double>(a->min.z),
                  static_cast<double>(a->max.x), static_cast<double>(a->max.y), static_cast<double>(a->max.z));
    lua_pushstring(L, buf);
    return 1;
}

template <Vector3f AABB::*Corner, int I>
int readBound(lua_State* L) {
    const AABB* a = lua_to_primitive<AABB>(L, 1);
    return a ? pushNumber(L, ((*a).*Corner)[I]) : 0;
}
template <Vector3f AABB::*Corner, int I>
int writeBound(lua_State* L) {
    if (AABB* a = lua_to_primitive<AABB>(L, 1)) ((*a).*Corner)[I] = number(L, 3);
    return 0;
}
template <Vector3f AABB::*Corner, int I>
void field(const char* name) {
    LuaPrimitive<AABB>::s_getters[name] = readBound<Corner, I>;
    LuaPrimitive<AABB>::s_setters[name] = writeBound<Corner, I>;
}

}  // namespace

void registerLuaAABB() {
    using T = AABB;
    LuaPrimitive<T>::s_construct = construct;
    metamethod<T, equal>("__eq");
    metamethod<T, toString>("__tostring");
    field<&AABB::min, 0>("min_x");
    field<&AABB::min, 1>("min_y");
    field<&AABB::min, 2>("min_z");
    field<&AABB::max, 0>("max_x");
    field<&AABB::max, 1>("max_y");
    field<&AABB::max, 2>("max_z");
}

}  // namespace LustrinEngine
