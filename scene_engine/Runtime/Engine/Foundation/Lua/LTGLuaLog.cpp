// The logging functions of "Quor": LOGE (error) to LOGV (verbose), each
// taking a tag and a message.
#include <lua.hpp>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaInternal.h"

namespace LustrinEngine {

namespace {

// The message is logged as it stands: it is an argument of the line, never
// its format, so no script text is read as a format directive.
template <int Level>
int scriptLog(lua_State* L) {
    return luaGuarded([L] {
        if (lua_gettop(L) != 2) return 0;
        const char* tag = lua_tostring(L, 1);
        const int t = lua_type(L, 2);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) {
            // No message: the engine log reports its own assertion line.
            const char* none = nullptr;
            g_leLogT(__FILE__, __LINE__, Level, tag ? tag : "", none);
            return 0;
        }
        g_leLogT(__FILE__, __LINE__, Level, tag ? tag : "", "%s", lua_tostring(L, 2));
        return 0;
    });
}

}  // namespace

void bindLuaLogFunctions(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "Quor");
    const struct {
        const char* name;
        lua_CFunction f;
    } functions[] = {
        {"LOGE", scriptLog<LE_LOG_ERROR>}, {"LOGW", scriptLog<LE_LOG_WARNING>}, {"LOGS", scriptLog<LE_LOG_SYSTEM>},
        {"LOGI", scriptLog<LE_LOG_INFO>},  {"LOGD", scriptLog<LE_LOG_DEBUG>},   {"LOGV", scriptLog<LE_LOG_VERBOSE>},
    };
    for (const auto& f : functions) {
        lua_pushcfunction(L, f.f);
        lua_setfield(L, -2, f.name);
    }
    lua_settop(L, top);
}

}  // namespace LustrinEngine
