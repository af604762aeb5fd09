#pragma once
// The script host fixture with helpers for the value classes' tests: tables
// of snippets with their expected text, results read back as engine values,
// and values set as globals.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaPrimitive.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaType.h"
#include "scene_engine/tests/ScriptHostFixture.h"

namespace calv_testing {

struct ScriptCase {
    const char* code;
    const char* expected;
};

// The same bit pattern, so not-a-number and signed zeros count.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class ScriptValueTest : public ScriptHostTest {
protected:
    void expectAll(const std::vector<ScriptCase>& cases) {
        for (const ScriptCase& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
    }
    // Runs `code`; true with its first result in *out when that is a T.
    template <class T>
    bool result(const std::string& code, T* out) {
        const int top = lua_gettop(L);
        const bool ok = luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0;
        const T* v = ok ? lua_to_primitive<T>(L, -1) : nullptr;
        if (v) *out = *v;
        lua_settop(L, top);
        return v != nullptr;
    }
    // The first result as a number, not-a-number when it is none.
    double number(const std::string& code) {
        const int top = lua_gettop(L);
        double v = std::nan("");
        if (luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0 && lua_isnumber(L, -1))
            v = lua_tonumber(L, -1);
        lua_settop(L, top);
        return v;
    }
    template <class T>
    void setGlobal(const char* name, const T& v) {
        lua_push(L, v);
        lua_setglobal(L, name);
    }
    ScriptProbe* makeProbe(const char* global) {
        auto* probe = create<ScriptProbe>();
        lua_push(L, static_cast<Object*>(probe));
        lua_setglobal(L, global);
        return probe;
    }
};

}  // namespace calv_testing
