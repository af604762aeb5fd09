// The script class "Vector2f": constructors, fields, metamethods and its
// method table of 35 entries.  Writes on a proxy go to the property storage
// directly (the owner's setter does not run), as for every class but
// "Vector3f".
#include "foundation/Math/Vector2f.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

namespace {

using namespace luamath;

int toString(lua_State* L) { return tostring<Vector2f>(L, "Vector2f"); }

// Multiplies self by b component-wise in place and returns self.
int scale(lua_State* L) {
    Vector2f* a = lua_to_primitive<Vector2f>(L, 1);
    const Vector2f* b = lua_to_primitive<Vector2f>(L, 2);
    if (!a || !b) return 0;
    a->x *= b->x;
    a->y *= b->y;
    return pushSelf(L);
}

int angle(lua_State* L) {
    const Vector2f* a = lua_to_primitive<Vector2f>(L, 1);
    const Vector2f* b = lua_to_primitive<Vector2f>(L, 2);
    if (!a || !b) return 0;
    return pushNumber(L, Angle(*a, *b));
}

}  // namespace

void registerLuaVector2() {
    using T = Vector2f;
    registerVectorCommon<T, toString>();
    registerPlanarAndSpatial<T>();
    metamethod<T, mulNumber<T>>("__mul");
    methods<T, setDirect<T>>("Set");
    methods<T, scale>("Scale");
    methods<T, angle>("Angle");
    LuaPrimitive<T>::s_getters["x"] = readField<T, &T::x>;
    LuaPrimitive<T>::s_getters["y"] = readField<T, &T::y>;
    LuaPrimitive<T>::s_setters["x"] = writeFieldDirect<T, &T::x>;
    LuaPrimitive<T>::s_setters["y"] = writeFieldDirect<T, &T::y>;
}

}  // namespace LustrinEngine
