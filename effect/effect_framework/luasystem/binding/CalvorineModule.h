#pragma once
// The script module "Calvorine": opening it and the native helpers other code uses.

#include "effect/effect_framework/luasystem/LuaPlus.h"

struct lua_State;

// Builds the global table Calvorine (functions, constants, classes) in the state
// and leaves it on the stack.  Registers this module's own classes on first use.
extern "C" int luaopen_Calvorine(lua_State* L);

namespace VQE {
namespace script {
// Registers the module's hand-written functions and built-in classes; runs once.
void registerCalvorineBuiltins();
}  // namespace script
}  // namespace VQE

// Wraps a native pointer as a non-owning instance of the bound class with that
// exact name; nil handle when none matches.  Native code only: the caller
// vouches that the pointer is an object of that class.
LuaPlus::LuaObject GetEffectLuaObject(lua_State* L, const char* className, void* object);
