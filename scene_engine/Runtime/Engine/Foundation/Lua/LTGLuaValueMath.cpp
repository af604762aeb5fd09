#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaValueMath.h"

#include <lua.hpp>

namespace LustrinEngine {
namespace luamath {

int argumentCount(lua_State* L) { return lua_gettop(L); }

int pushSelf(lua_State* L) {
    lua_pushvalue(L, 1);
    return 1;
}

void pushFunction(lua_State* L, LuaFunction f) { lua_pushcfunction(L, f); }

bool isNumber(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }

}  // namespace luamath
}  // namespace LustrinEngine
