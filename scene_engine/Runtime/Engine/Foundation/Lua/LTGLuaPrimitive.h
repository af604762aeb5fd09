#pragma once
// The binding of value types, containers and typed arrays to scripts.
//
// One class template serves every such type: a script value of type T is a
// userdata owning a heap copy (or a container handle), its class metatable
// dispatches field reads, field writes and methods through four per-type
// tables of named functions, and its collector frees the copy.  The tables are
// filled once, by an explicit registration function of each type's binding
// file (run before the first interpreter is made), and only read afterwards.
// Every function runs on the interpreter's thread and takes no lock.

#include <string>
#include <unordered_map>

#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaType.h"

namespace LustrinEngine {

using LuaFunction = int (*)(lua_State*);
using LuaFunctionTable = std::unordered_map<std::string, LuaFunction>;

template <class T>
class LuaPrimitive {
public:
    using Type = T;
    // The class table's "new" and "__call" (which receives the class table first).
    static int newCtor(lua_State* L);
    static int callCtor(lua_State* L);
    // "__index": fields first, then methods; anything else reads nil.
    static int getter(lua_State* L);
    // "__newindex": only names of the field-writer table; others are logged.
    static int setter(lua_State* L);
    // "__gc": frees the copy or handle once.
    static int gc(lua_State* L);

    // Field readers (value object, key) and writers (value object, key, value).
    static LuaFunctionTable s_getters;
    static LuaFunctionTable s_setters;
    // Pushers of method functions and of extra metamethods ("__add", ...).
    static LuaFunctionTable s_methods;
    static LuaFunctionTable s_meta_methods;
    // Builds a value from the script arguments from `first` on and pushes it;
    // returns 0 (no result) for argument forms the type does not take.  Unset,
    // only the empty argument list is taken (T's default value).
    static int (*s_construct)(lua_State* L, int first);
};

// Binds the class of B (a LuaPrimitive<T>) under `name` in "Quor" with its
// class id: class table with "new", registry metatable with "_class",
// "__index", "__newindex", "__call", "__gc" and the extra metamethods.
template <class B>
void bindPrimitive(lua_State* L, int classId, const char* name);

// The value a value function works on: the copy of a value object of T's own
// class, the current value of a proxy of a T property, or null.
template <class T>
T* lua_to_primitive(lua_State* L, int idx);

// Writes a changed value back when the slot is a proxy (through the owner's
// property setter, so the owner notices); a value object was changed in place.
template <class T>
void lua_write_back_primitive(lua_State* L, int idx, const T& value);

}  // namespace LustrinEngine
