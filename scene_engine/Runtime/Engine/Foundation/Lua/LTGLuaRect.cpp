// The script class "Rect": constructors (x, y, width, height, or none),
// fields, equality and text form.  Field writes on a proxy go to the property
// storage directly.
#include "foundation/Math/Rect.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

namespace {

using namespace luamath;

int toString(lua_State* L) { return tostring<Rect>(L, "Rect"); }

}  // namespace

void registerLuaRect() {
    using T = Rect;
    LuaPrimitive<T>::s_construct = construct<T>;
    metamethod<T, eq<T>>("__eq");
    metamethod<T, toString>("__tostring");
    LuaPrimitive<T>::s_getters["x"] = readField<T, &T::x>;
    LuaPrimitive<T>::s_getters["y"] = readField<T, &T::y>;
    LuaPrimitive<T>::s_getters["width"] = readField<T, &T::width>;
    LuaPrimitive<T>::s_getters["height"] = readField<T, &T::height>;
    LuaPrimitive<T>::s_setters["x"] = writeFieldDirect<T, &T::x>;
    LuaPrimitive<T>::s_setters["y"] = writeFieldDirect<T, &T::y>;
    LuaPrimitive<T>::s_setters["width"] = writeFieldDirect<T, &T::width>;
    LuaPrimitive<T>::s_setters["height"] = writeFieldDirect<T, &T::height>;
}

}  // namespace LustrinEngine
