// The script class "Ray": constructors (origin and direction vectors, or
// none), the vector fields "origin" and "direction", equality and text form.
// The constructor keeps the direction as given; assigning "direction"
// normalises it (a zero vector stays zero).
#include <lua.hpp>

#include "foundation/Math/Vector3f.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Ray.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

namespace {

using namespace luamath;

int construct(lua_State* L, int first) {
    const int count = lua_gettop(L) - first + 1;
    if (count == 0) return pushValue(L, Ray());
    if (count != 2) return 0;
    const Vector3f* origin = lua_to_primitive<Vector3f>(L, first);
    const Vector3f* direction = lua_to_primitive<Vector3f>(L, first + 1);
    if (!origin || !direction) return 0;
    return pushValue(L, Ray(*origin, *direction));
}

bool same(const Vector3f& a, const Vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

int equal(lua_State* L) {
    const Ray* a = lua_to_primitive<Ray>(L, 1);
    const Ray* b = lua_to_primitive<Ray>(L, 2);
    return pushBool(L, a && b && same(a->origin, b->origin) && same(a->direction, b->direction));
}

int toString(lua_State* L) {
    const Ray* r = lua_to_primitive<Ray>(L, 1);
    if (!r) return pushBool(L, true);
    char buf[512];
    std::snprintf(buf, sizeof buf, "Ray(origin: %.5f, %.5f, %.5f,\n     dir: %.5f, %.5f, %.5f)",
                  static_cast<double>(r->origin.x), static_cast<double>(r->origin.y),
                  static_cast<double>(r->origin.z), static_cast<double>(r->direction.x),
                  static_cast<double>(r->direction.y), static_cast<double>(r->direction.z));
    lua_pushstring(L, buf);
    return 1;
}

template <Vector3f Ray::*Field>
int readVector(lua_State* L) {
    const Ray* r = lua_to_primitive<Ray>(L, 1);
    return r ? pushValue(L, (*r).*Field) : 0;
}

int writeOrigin(lua_State* L) {
    Ray* r = lua_to_primitive<Ray>(L, 1);
    const Vector3f* v = lua_to_primitive<Vector3f>(L, 3);
    if (r && v) r->origin = *v;
    return 0;
}

int writeDirection(lua_State* L) {
    Ray* r = lua_to_primitive<Ray>(L, 1);
    const Vector3f* v = lua_to_primitive<Vector3f>(L, 3);
    if (r && v) r->direction = NormalizeFast(*v);
    return 0;
}

}  // namespace

void registerLuaRay() {
    using T = Ray;
    LuaPrimitive<T>::s_construct = construct;
    metamethod<T, equal>("__eq");
    metamethod<T, toString>("__tostring");
    LuaPrimitive<T>::s_getters["origin"] = readVector<&Ray::origin>;
    LuaPrimitive<T>::s_getters["direction"] = readVector<&Ray::direction>;
    LuaPrimitive<T>::s_setters["origin"] = writeOrigin;
    LuaPrimitive<T>::s_setters["direction"] = writeDirection;
}

}  // namespace LustrinEngine
