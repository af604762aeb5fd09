#pragma once
// The Lua state of one effect handle and the uniform way scripts are run in it.
//
// Every script object of an effect handle reaches the one LuaScriptsMgr embedded
// in its effect manager; it owns a sandboxed state (see LuaSandbox.h) or borrows
// the scene engine's prepared state when an engine instance is current on the
// calling thread at Init.  All script work happens on the frame thread; the only
// lock is the process-wide one taken while the script module is opened into a
// state.  Compile and run errors are logged and answered with false; they never
// propagate and the state stays usable.

#include <mutex>
#include <string>

#include "effect/effect_framework/luasystem/LuaPlus.h"

class BaseLuaObject;
struct lua_State;

// Serialises opening the script module into any state (shared with the scene engine).
extern std::mutex s_luaopen_lock;

// Opens the script module "Calvorine" (with Calvorine.include), cjson and, when the
// app enabled it, LuaSocket's core into a state.  Returns 0.
extern "C" int openCalvorineLuaLib(lua_State* L);

class LuaScriptsMgr {
public:
    LuaScriptsMgr() = default;
    ~LuaScriptsMgr();
    LuaScriptsMgr(const LuaScriptsMgr&) = delete;
    LuaScriptsMgr& operator=(const LuaScriptsMgr&) = delete;

    // Always true.  Does nothing when a state is held.
    bool Init();

    bool DoString(const char* text);
    bool DoBuffer(const char* data, size_t length, const char* chunkName);
    bool LoadScript(const char* path);

    // The script object standing for a native object (nil handle when its class is not bound).
    LuaPlus::LuaObject getLuaObject(BaseLuaObject* object);

    // Allows scripts of this state to read files below `folder` (a package folder).
    bool addPackageFolder(const std::string& folder);

    lua_State* getState() const { return m_state.Get(); }
    bool isBorrowed() const { return m_state.IsBorrowed(); }

    // Defines the global Effect_event_GC(handles) in `L`, which releases the
    // native objects that handler closures keep in `gcObject` fields of their
    // upvalue tables.  Owned states get it at Init; a borrowed state may lack it.
    static bool installEventGc(lua_State* L);

    // The socket module is offered to package scripts only when enabled (off by default).
    static void setSocketModuleEnabled(bool enabled);
    static bool socketModuleEnabled();

private:
    LuaPlus::LuaStateAuto m_state;
};
