#pragma once
// Pieces of the script host shared by its own source files only.

#include <string>

struct lua_State;

namespace LustrinEngine {

class Object;

// Every C function scripts reach runs its body through this guard: no C++
// exception may unwind through the interpreter, so one that escapes the body
// ends the function with no result.
template <class F>
int luaGuarded(F&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

// The package folder of a script path: the path from the root through its
// first package folder (a component beginning with 32 hexadecimal digits),
// with a trailing "/"; without one, every component of the path.
std::string luaPackageFolder(const std::string& path);
// The 32 digits of the first package folder of a path ("" without one).
std::string luaPackageId(const std::string& path);

// Binding pieces run by LuaManager::bind.
void bindLuaObjectClasses(lua_State* L);
void bindLuaLogFunctions(lua_State* L);
void bindLuaScriptUtils(lua_State* L);
const char* luaPreludeText();

// Pushes a method closure of an engine object's class (upvalue: the name).
void pushLuaMethodClosure(lua_State* L, const char* name);
// Calls a reflected method of `object` with the script arguments from
// `first` on, as the object method closure does; pushes one result (0 when
// the method does not exist).
int callLuaMethod(lua_State* L, Object* object, const char* name, int first);
// Pushes a property read of `object` (nil for unknown names); `weakTest`
// pushes non-owning references weak.  Returns whether the property exists.
bool pushLuaProperty(lua_State* L, Object* object, const char* key, bool weakTest);

// Registers the script functions of the value types' fields; idempotent.
void registerLuaValueFields();

}  // namespace LustrinEngine
