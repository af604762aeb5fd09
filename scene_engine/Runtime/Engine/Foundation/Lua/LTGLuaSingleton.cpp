// Engine singletons in scripts ("Quor.Input", "Quor.PrefabManager" ...).
// Each is a non-owning full userdata with a metatable of its own, so no
// other native pointer (a light userdata such as cjson.null) reads as one.
#include <lua.hpp>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaInternal.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaType.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"

namespace LustrinEngine {

namespace {

Object* singletonAt(lua_State* L, int idx) {
    if (lua_class_of(L, idx) != LUA_CLASS_SINGLETON) return nullptr;
    return static_cast<Object*>(static_cast<LuaUserData*>(lua_touserdata(L, idx))->pointer);
}

// Upvalues: the singleton userdata and the method name.  Scripts call with
// ".", so every argument is a method argument.
int singletonMethod(lua_State* L) {
    return luaGuarded([L] {
        Object* object = singletonAt(L, lua_upvalueindex(1));
        const char* name = lua_tostring(L, lua_upvalueindex(2));
        if (!object) return 0;
        return callLuaMethod(L, object, name, 1);
    });
}

int singletonReader(lua_State* L) {
    return luaGuarded([L] {
        const char* key = lua_tostring(L, 2);
        Object* object = singletonAt(L, 1);
        if (!object) {
            LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "cannot access '%s' from nullptr", key ? key : "");
            return 0;
        }
        if (!key || lua_type(L, 2) != LUA_TSTRING) return 0;
        if (pushLuaProperty(L, object, key, false)) return 1;
        RTTI* record = object->getRTTI();
        if (!record || !record->getMethod(Name(key), true)) return 0;
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushcclosure(L, singletonMethod, 2);
        return 1;
    });
}

}  // namespace

void LuaManager::bindSingleton(const char* name, Object* object) {
    lua_State* L = m_state;
    if (!L || !name) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "Lua state is null.");
        return;
    }
    const int top = lua_gettop(L);
    auto* ud = static_cast<LuaUserData*>(lua_newuserdata(L, sizeof(LuaUserData)));
    ud->type = nullptr;
    ud->owning = 0;
    ud->pointer = object;
    ud->instanceId = 0;
    lua_newtable(L);
    lua_pushcfunction(L, singletonReader);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, -1);
    lua_register_class_metatable(L, LUA_CLASS_SINGLETON);
    lua_pop(L, 1);
    lua_setmetatable(L, -2);
    lua_getglobal(L, "Quor");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, name);
    }
    lua_settop(L, top);
}

}  // namespace LustrinEngine
