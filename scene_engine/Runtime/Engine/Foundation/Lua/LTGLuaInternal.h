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
auto luaGuarded(F&& body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        return decltype(body())();
    }
}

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
