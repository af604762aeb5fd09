// The script class "Vector4f": constructors, fields, metamethods and its
// method table of 7 entries.  Writes on a proxy go to the property storage
// directly.
#include <lua.hpp>

#include "foundation/Math/Vector4f.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

namespace {

using namespace luamath;

int toString(lua_State* L) { return tostring<Vector4f>(L, "Vector4f"); }

// v * number scales; v * w is the component-wise product; any other right
// operand that is not userdata gives no result.  A userdata of another class
// gives no result too, rather than being read as a Vector4f.
int mul(lua_State* L) {
    const Vector4f* a = lua_to_primitive<Vector4f>(L, 1);
    if (!a) return 0;
    if (isNumber(L, 2)) return pushValue(L, *a * number(L, 2));
    const Vector4f* b = lua_to_primitive<Vector4f>(L, 2);
    if (!b) return 0;
    return pushValue(L, *a * *b);
}

}  // namespace

void registerLuaVector4() {
    using T = Vector4f;
    registerVectorCommon<T, toString>();
    metamethod<T, mul>("__mul");
    methods<T, setDirect<T>>("Set");
    LuaPrimitive<T>::s_getters["x"] = readField<T, &T::x>;
    LuaPrimitive<T>::s_getters["y"] = readField<T, &T::y>;
    LuaPrimitive<T>::s_getters["z"] = readField<T, &T::z>;
    LuaPrimitive<T>::s_getters["w"] = readField<T, &T::w>;
    LuaPrimitive<T>::s_setters["x"] = writeFieldDirect<T, &T::x>;
    LuaPrimitive<T>::s_setters["y"] = writeFieldDirect<T, &T::y>;
    LuaPrimitive<T>::s_setters["z"] = writeFieldDirect<T, &T::z>;
    LuaPrimitive<T>::s_setters["w"] = writeFieldDirect<T, &T::w>;
}

}  // namespace LustrinEngine
