#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaPrimitive.h"

#include <lua.hpp>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaInternal.h"
#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Ray.h"
#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ProxyPrimitive.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

template <class T>
LuaFunctionTable LuaPrimitive<T>::s_getters;
template <class T>
LuaFunctionTable LuaPrimitive<T>::s_setters;
template <class T>
LuaFunctionTable LuaPrimitive<T>::s_methods;
template <class T>
LuaFunctionTable LuaPrimitive<T>::s_meta_methods;
template <class T>
int (*LuaPrimitive<T>::s_construct)(lua_State*, int) = nullptr;

namespace {

// Keys are read as text; a key that is neither string nor number names nothing.
bool keyOf(lua_State* L, int idx, std::string* key) {
    const int t = lua_type(L, idx);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return false;
    *key = lua_to<std::string>(L, idx);
    return true;
}

template <class T>
int construct(lua_State* L, int first) {
    if (LuaPrimitive<T>::s_construct) return LuaPrimitive<T>::s_construct(L, first);
    if (lua_gettop(L) >= first) return 0;
    lua_push(L, T());
    return 1;
}

}  // namespace

template <class T>
int LuaPrimitive<T>::newCtor(lua_State* L) {
    return luaGuarded([L] { return construct<T>(L, 1); });
}

template <class T>
int LuaPrimitive<T>::callCtor(lua_State* L) {
    return luaGuarded([L] { return construct<T>(L, 2); });
}

template <class T>
int LuaPrimitive<T>::getter(lua_State* L) {
    LuaFunction f = luaGuarded([L]() -> LuaFunction {
        std::string key;
        if (!keyOf(L, 2, &key)) return nullptr;
        auto g = s_getters.find(key);
        if (g != s_getters.end()) return g->second;
        auto m = s_methods.find(key);
        return m != s_methods.end() ? m->second : nullptr;
    });
    // Called with no C++ object alive: the entry may raise a script error.
    return f ? f(L) : 0;
}

template <class T>
int LuaPrimitive<T>::setter(lua_State* L) {
    LuaFunction f = luaGuarded([L]() -> LuaFunction {
        std::string key;
        if (keyOf(L, 2, &key)) {
            auto s = s_setters.find(key);
            if (s != s_setters.end()) return s->second;
        }
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "error:'%s' is not a property.", key.c_str());
        return nullptr;
    });
    if (f) f(L);
    return 0;
}

template <class T>
int LuaPrimitive<T>::gc(lua_State* L) {
    auto* ud = static_cast<LuaUserData*>(lua_touserdata(L, 1));
    if (!ud || !ud->pointer) return 0;
    delete static_cast<T*>(ud->pointer);
    ud->pointer = nullptr;
    return 1;
}

template <class B>
void bindPrimitive(lua_State* L, int classId, const char* name) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "Quor");
    const int quor = lua_gettop(L);
    lua_newtable(L);
    const int cls = lua_gettop(L);
    lua_pushcfunction(L, B::newCtor);
    lua_setfield(L, cls, "new");
    luaL_newmetatable(L, name);
    const int mt = lua_gettop(L);
    lua_pushinteger(L, classId);
    lua_setfield(L, mt, "_class");
    lua_pushcfunction(L, B::getter);
    lua_setfield(L, mt, "__index");
    lua_pushcfunction(L, B::setter);
    lua_setfield(L, mt, "__newindex");
    lua_pushcfunction(L, B::callCtor);
    lua_setfield(L, mt, "__call");
    lua_pushcfunction(L, B::gc);
    lua_setfield(L, mt, "__gc");
    for (const auto& entry : B::s_meta_methods) {
        if (entry.second(L) != 1) {
            lua_settop(L, mt);
            continue;
        }
        lua_setfield(L, mt, entry.first.c_str());
    }
    lua_pushvalue(L, mt);
    lua_register_class_metatable(L, classId);
    lua_pop(L, 1);
    lua_setmetatable(L, cls);
    if (lua_istable(L, quor)) {
        lua_pushvalue(L, cls);
        lua_setfield(L, quor, name);
    }
    lua_settop(L, top);
}

namespace {
// The proxy classes stand for properties of these types only.
template <class T>
constexpr bool kHasProxy = std::is_same<T, Vector2f>::value || std::is_same<T, Vector3f>::value ||
                           std::is_same<T, Vector4f>::value || std::is_same<T, Quaternionf>::value ||
                           std::is_same<T, Color>::value || std::is_same<T, Rect>::value ||
                           std::is_same<T, Matrix3x3f>::value || std::is_same<T, Matrix4x4f>::value;

template <class T>
ProxyPrimitive<T>* proxyAt(lua_State* L, int idx) {
    Object* object = lua_to_object(L, idx);
    auto* proxy = dynamic_cast<ProxyBase*>(object);
    if (!proxy || proxy->getProxyRTTI() != RTTIOf<T>()) return nullptr;
    return static_cast<ProxyPrimitive<T>*>(proxy);
}
}  // namespace

template <class T>
T* lua_to_primitive(lua_State* L, int idx) {
    const int id = lua_class_of(L, idx);
    if (id == LuaClassOf<T>::id) return static_cast<T*>(static_cast<LuaUserData*>(lua_touserdata(L, idx))->pointer);
    if constexpr (kHasProxy<T>) {
        if (id == LUA_CLASS_OBJECT) {
            ProxyPrimitive<T>* proxy = proxyAt<T>(L, idx);
            return proxy ? proxy->getValuePointer() : nullptr;
        }
    }
    return nullptr;
}

template <class T>
void lua_write_back_primitive(lua_State* L, int idx, const T& value) {
    if constexpr (kHasProxy<T>) {
        if (ProxyPrimitive<T>* proxy = proxyAt<T>(L, idx)) proxy->set(value);
    } else {
        (void)L;
        (void)idx;
        (void)value;
    }
}

#define LTG_INSTANTIATE_LUA_PRIMITIVE(T)                                       \
    template class LuaPrimitive<T>;                                            \
    template void bindPrimitive<LuaPrimitive<T>>(lua_State*, int, const char*); \
    template T* lua_to_primitive<T>(lua_State*, int);                          \
    template void lua_write_back_primitive<T>(lua_State*, int, const T&);
LTG_INSTANTIATE_LUA_PRIMITIVE(Vector2f)
LTG_INSTANTIATE_LUA_PRIMITIVE(Vector3f)
LTG_INSTANTIATE_LUA_PRIMITIVE(Vector4f)
LTG_INSTANTIATE_LUA_PRIMITIVE(Quaternionf)
LTG_INSTANTIATE_LUA_PRIMITIVE(Matrix3x3f)
LTG_INSTANTIATE_LUA_PRIMITIVE(Matrix4x4f)
LTG_INSTANTIATE_LUA_PRIMITIVE(Rect)
LTG_INSTANTIATE_LUA_PRIMITIVE(Color)
LTG_INSTANTIATE_LUA_PRIMITIVE(AABB)
LTG_INSTANTIATE_LUA_PRIMITIVE(Guid)
LTG_INSTANTIATE_LUA_PRIMITIVE(DynamicBitset)
LTG_INSTANTIATE_LUA_PRIMITIVE(Ray)
LTG_INSTANTIATE_LUA_PRIMITIVE(Map)
LTG_INSTANTIATE_LUA_PRIMITIVE(Vector)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<signed char>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<short>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<int>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<long long>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<unsigned char>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<unsigned short>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<unsigned int>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<float>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<double>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<std::string>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<Vector2f>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<Vector3f>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<Vector4f>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<Quaternionf>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<Matrix3x3f>)
LTG_INSTANTIATE_LUA_PRIMITIVE(PrimitiveVector<Matrix4x4f>)
#undef LTG_INSTANTIATE_LUA_PRIMITIVE

}  // namespace LustrinEngine
