// The script class "Color": constructors (four components, three with alpha
// 1, or none), fields, equality, text form and "copy".  Field writes on a
// proxy go to the property storage directly.
#include <lua.hpp>

#include "foundation/Math/Color.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

namespace {

using namespace luamath;

int construct(lua_State* L, int first) {
    const int count = lua_gettop(L) - first + 1;
    if (count == 0) return pushValue(L, Color());
    if (count != 3 && count != 4) return 0;
    const float a = count == 4 ? number(L, first + 3) : 1.0f;
    return pushValue(L, Color(number(L, first), number(L, first + 1), number(L, first + 2), a));
}

int toString(lua_State* L) {
    const Color* c = lua_to_primitive<Color>(L, 1);
    if (!c) return pushBool(L, true);
    char buf[192];
    std::snprintf(buf, sizeof buf, "Color(R: %.3f, G: %.3f, B: %.3f, A: %.3f)", static_cast<double>(c->r),
                  static_cast<double>(c->g), static_cast<double>(c->b), static_cast<double>(c->a));
    lua_pushstring(L, buf);
    return 1;
}

}  // namespace

void registerLuaColor() {
    using T = Color;
    LuaPrimitive<T>::s_construct = construct;
    metamethod<T, eq<T>>("__eq");
    metamethod<T, toString>("__tostring");
    method<T, copy<T>>("copy");
    LuaPrimitive<T>::s_getters["r"] = readField<T, &T::r>;
    LuaPrimitive<T>::s_getters["g"] = readField<T, &T::g>;
    LuaPrimitive<T>::s_getters["b"] = readField<T, &T::b>;
    LuaPrimitive<T>::s_getters["a"] = readField<T, &T::a>;
    LuaPrimitive<T>::s_setters["r"] = writeFieldDirect<T, &T::r>;
    LuaPrimitive<T>::s_setters["g"] = writeFieldDirect<T, &T::g>;
    LuaPrimitive<T>::s_setters["b"] = writeFieldDirect<T, &T::b>;
    LuaPrimitive<T>::s_setters["a"] = writeFieldDirect<T, &T::a>;
}

}  // namespace LustrinEngine
