#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"

#include <lua.hpp>

#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "foundation/Lua/LuaSandbox.h"
#include "foundation/Lua/LuaScriptPath.h"
#include "effect/effect_framework/luasystem/binding/CalvorineModule.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "foundation/log/VQELog.h"

extern "C" {
#include <lua-cjson.h>
// Debian's luasocket.h includes a header it does not ship; the opener is all we need.
int luaopen_socket_core(lua_State* L);
}

std::mutex s_luaopen_lock;

namespace {

// The script function Calvorine.include: runs a package file and returns its results.
// Loading is kept apart so that no C++ object is alive when the chunk runs.
bool includeLoad(lua_State* L) {
    const char* path = lua_tostring(L, 1);
    std::string resolved;
    if (!VQE::LuaSandbox::resolveAllowedPath(L, path, &resolved)) {
        VQE_LOG(6, "script file access refused, %s is outside the package folders", path);
        return false;
    }
    std::string text;
    if (!VQE::LuaScriptPath::readText(resolved, &text)) {
        VQE_LOG(3, "Parser: lua file %s read null !!!!", path);
        return false;
    }
    if (VQE::LuaSandbox::isBinaryChunk(text.data(), text.size())) {
        VQE_LOG(6, "script %s refused: precompiled chunks are not allowed", path);
        return false;
    }
    std::string name = VQE::LuaScriptPath::chunkName(path, false);
    if (luaL_loadbuffer(L, text.data(), text.size(), name.c_str()) != 0) {
        VQE_LOG(6, "Error Load luaStr err: %s", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

int calvInclude(lua_State* L) {
    if (!VQE::script::checkArgCount(L, 1, 1)) return VQE::script::raiseError(L);
    if (lua_type(L, 1) != LUA_TSTRING) {
        VQE::script::pushArgError(L, 1, "char const *");
        return VQE::script::raiseError(L);
    }
    if (!includeLoad(L)) return 0;
    int base = lua_gettop(L) - 1;
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        VQE_LOG(6, "Error Load luaStr err: %s", lua_tostring(L, -1));
        lua_pop(L, 1);
        return 0;
    }
    return lua_gettop(L) - base;
}

// Opens a C module: its table becomes the global `name` and package.loaded[name].
void openCModule(lua_State* L, lua_CFunction opener, const char* name) {
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        VQE_LOG(6, "script module %s failed to open: %s", name, lua_tostring(L, -1));
        lua_pop(L, 1);
        return;
    }
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -1);
        lua_setglobal(L, name);
        lua_getglobal(L, "package");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "loaded");
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, -3);
                lua_setfield(L, -2, name);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

const char* const kOsExecuteChunk = "os.execute = function(cmd) end";

// The message handler of every protected call.  The debug function is captured
// here because the sandbox removes the debug library afterwards.
const char* const kTracebackChunk =
    "local traceback = debug.traceback\n"
    "local calv = Calvorine\n"
    "function __G__TRACKBACK__(msg)\n"
    "  msg = traceback(msg, 3)\n"
    "  calv.LOG_LEVEL(8, tostring(msg))\n"
    "  local panda = rawget(_G, 'LuaPanda')\n"
    "  if not (type(panda) == 'table' and type(panda.BP) == 'function' and panda.BP()) then\n"
    "    print('lua panda error')\n"
    "  end\n"
    "  return msg\n"
    "end\n";

// Releases native objects that handler closures keep in `gcObject` fields of their
// upvalue tables.  Only metatables a script can see are touched: the metatables of
// bound classes are shared by all instances and hidden, so they never lose __gc.
// The debug functions are taken while the chunk runs (the sandbox removes the
// library afterwards); a borrowed state without them gets a helper that does nothing.
const char* const kEventGcChunk =
    "local getinfo, getupvalue\n"
    "if type(debug) == 'table' then getinfo, getupvalue = debug.getinfo, debug.getupvalue end\n"
    "function Effect_event_GC(handles)\n"
    "  if type(handles) ~= 'table' or not getinfo then return end\n"
    "  for _, f in pairs(handles) do\n"
    "    if type(f) == 'function' then\n"
    "      for i = 1, getinfo(f, 'u').nups do\n"
    "        local _, up = getupvalue(f, i)\n"
    "        if type(up) == 'table' and up.gcObject ~= nil then\n"
    "          local mt = getmetatable(up.gcObject)\n"
    "          if type(mt) == 'table' and type(mt.__gc) == 'function' then\n"
    "            mt.__gc(up.gcObject)\n"
    "            mt.__gc = nil\n"
    "            up.gcObject = nil\n"
    "          end\n"
    "        end\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "end\n";

}  // namespace

extern "C" int openCalvorineLuaLib(lua_State* L) {
    if (!L) return 0;
    std::lock_guard<std::mutex> guard(s_luaopen_lock);
    int top = lua_gettop(L);
    VQE::LuaSandbox::installPolicy(L);

    luaopen_Calvorine(L);  // global Calvorine, left on the stack
    lua_pushstring(L, "Calvorine::include");
    lua_pushcclosure(L, calvInclude, 1);
    lua_setfield(L, -2, "include");
    lua_pop(L, 1);

    openCModule(L, luaopen_cjson, "cjson");
    if (VQE::LuaSandbox::socketModuleEnabled()) openCModule(L, luaopen_socket_core, "socket");
    lua_settop(L, top);
    return 0;
}

LuaScriptsMgr::~LuaScriptsMgr() { m_state.Assign(nullptr); }

bool LuaScriptsMgr::Init() {
    if (m_state.Get()) return true;
    const LuaPlus::LuaStateLender& lender = LuaPlus::luaStateLender();
    if (lender.currentState) {
        if (lua_State* shared = lender.currentState()) {
            m_state.Borrow(shared);
            return true;
        }
    }
    lua_State* L = LuaPlus::LuaState::Create(true);
    if (!L) {
        VQE_LOG(6, "LuaScriptsMgr: cannot create a Lua state");
        return true;
    }
    m_state.Assign(L);
    openCalvorineLuaLib(L);
    DoString(kOsExecuteChunk);
    DoString(kTracebackChunk);
    installEventGc(L);
    VQE::LuaSandbox::apply(L);
    return true;
}

bool LuaScriptsMgr::installEventGc(lua_State* L) {
    if (!L) return false;
    if (luaL_dostring(L, kEventGcChunk) != 0) {
        VQE_LOG(6, "Error DoString Load luaStr err: %s", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool LuaScriptsMgr::DoString(const char* text) {
    lua_State* L = m_state.Get();
    if (!L || !text) return false;
    LuaPlus::LuaAutoBlock block(L);  // results are not kept
    if (LuaPlus::LuaState::DoString(L, text) != 0) {
        VQE_LOG(6, "Error DoString Load luaStr err: %s", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool LuaScriptsMgr::DoBuffer(const char* data, size_t length, const char* chunkName) {
    lua_State* L = m_state.Get();
    if (!L || !data) return false;
    LuaPlus::LuaAutoBlock block(L);
    if (VQE::LuaSandbox::isBinaryChunk(data, length)) {
        VQE_LOG(6, "Error Load luaStr err: %s", "precompiled chunks are not allowed");
        return false;
    }
    if (LuaPlus::LuaState::DoBuffer(L, data, length, chunkName) != 0) {
        VQE_LOG(6, "Error Load luaStr err: %s", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool LuaScriptsMgr::LoadScript(const char* path) {
    lua_State* L = m_state.Get();
    if (!L || !path) return false;
    std::string text;
    if (!VQE::LuaScriptPath::readText(path, &text)) {
        VQE_LOG(3, "Parser: lua file %s read null !!!!", path);
        return false;
    }
    if (VQE::LuaSandbox::isBinaryChunk(text.data(), text.size())) {
        VQE_LOG(6, "Load luaFile err: %s", "precompiled chunks are not allowed");
        return false;
    }
    LuaPlus::LuaAutoBlock block(L);
    if (LuaPlus::LuaState::DoString(L, text.c_str()) != 0) {
        VQE_LOG(6, "Load luaFile err: %s", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

LuaPlus::LuaObject LuaScriptsMgr::getLuaObject(BaseLuaObject* object) {
    lua_State* L = m_state.Get();
    if (!L || !object) return LuaPlus::LuaObject();
    LuaPlus::LuaAutoBlock block(L);
    VQE::script::pushBaseLuaObject(L, object);
    if (lua_isnil(L, -1)) return LuaPlus::LuaObject();
    return LuaPlus::LuaObject(L, -1);
}

bool LuaScriptsMgr::addPackageFolder(const std::string& folder) {
    lua_State* L = m_state.Get();
    return L && VQE::LuaSandbox::addAllowedFolder(L, folder);
}

void LuaScriptsMgr::setSocketModuleEnabled(bool enabled) { VQE::LuaSandbox::setSocketModuleEnabled(enabled); }
bool LuaScriptsMgr::socketModuleEnabled() { return VQE::LuaSandbox::socketModuleEnabled(); }
