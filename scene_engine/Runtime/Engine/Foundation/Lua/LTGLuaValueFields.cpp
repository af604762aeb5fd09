// The component fields of the quaternion script class (q.x ...), read and
// written on value objects and on proxies alike, and the registration of the
// classes that have their own binding file.
#include <lua.hpp>

#include <mutex>

#include "foundation/Math/Quaternionf.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaInternal.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaPrimitive.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

namespace LustrinEngine {

namespace {

template <class T, float T::*Field>
int readField(lua_State* L) {
    T* value = lua_to_primitive<T>(L, 1);
    if (!value) return 0;
    lua_pushnumber(L, (*value).*Field);
    return 1;
}

// A proxy is written through its owner's setter (the owner notices); a value
// object is changed in place.
template <class T, float T::*Field>
int writeField(lua_State* L) {
    T* value = lua_to_primitive<T>(L, 1);
    if (!value) return 0;
    T changed = *value;
    changed.*Field = lua_to<float>(L, 3);
    if (lua_class_of(L, 1) == LUA_CLASS_OBJECT)
        lua_write_back_primitive(L, 1, changed);
    else
        *value = changed;
    return 0;
}

template <class T, float T::*Field>
void addField(const char* name) {
    LuaPrimitive<T>::s_getters[name] = readField<T, Field>;
    LuaPrimitive<T>::s_setters[name] = writeField<T, Field>;
}

}  // namespace

void registerLuaValueFields() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerLuaVector2();
        registerLuaVector3();
        registerLuaVector4();
        registerLuaColor();
        registerLuaRect();
        registerLuaRay();
        registerLuaAABB();
        registerLuaGuid();
        registerLuaDynamicBitset();
        addField<Quaternionf, &Quaternionf::x>("x");
        addField<Quaternionf, &Quaternionf::y>("y");
        addField<Quaternionf, &Quaternionf::z>("z");
        addField<Quaternionf, &Quaternionf::w>("w");
    });
}

}  // namespace LustrinEngine
