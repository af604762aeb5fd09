#pragma once
// Helpers for the script tests: a fixture with a fresh script state, running a
// snippet for its result, the calls scripts recorded, scratch package folders.

#include <gtest/gtest.h>
#include <lua.hpp>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "platform/gl/testing/ImageCompare.h"

namespace calv_lua_test {

// CPU time of the calling thread: what the script budgets measure, so a
// bound on it holds on a loaded machine where wall time does not.
inline double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A test with its own sandboxed script state, made before each test.
template <class Base = ::testing::Test>
class LuaStateTest : public Base {
protected:
    void SetUp() override {
        ASSERT_TRUE(mgr.Init());
        L = mgr.getState();
        ASSERT_NE(L, nullptr);
    }
    LuaScriptsMgr mgr;
    lua_State* L = nullptr;
};

// Runs a snippet and gives its first result as text: "nil", "true"/"false",
// the string or number, else the type name; "<error: message>" when it fails.
// The stack is left as it was.
inline std::string run(lua_State* L, const std::string& code) {
    const int top = lua_gettop(L);
    std::string out;
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        out = std::string("<error: ") + lua_tostring(L, -1) + ">";
    else
        out = lua_isnil(L, -1)       ? "nil"
              : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
              : lua_tostring(L, -1)  ? lua_tostring(L, -1)
                                     : luaL_typename(L, -1);
    lua_settop(L, top);
    return out;
}

// The native object of the global `name` when it is an instance of T's class
// (or of a class derived from it), else null.
template <class T>
T* globalObject(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    VQE::script::ScriptInstance* inst = VQE::script::toInstance(L, -1);
    void* p = nullptr;
    const bool ok = inst && VQE::script::castInstance(inst, VQE::script::scriptClassOf<T>(), &p);
    lua_pop(L, 1);
    return ok ? static_cast<T*>(p) : nullptr;
}

// The strings scripts appended to the global table `calls`, which is emptied.
inline std::vector<std::string> takeCalls(LuaScriptsMgr& scripts) {
    lua_State* L = scripts.getState();
    std::vector<std::string> out;
    lua_getglobal(L, "calls");
    if (lua_istable(L, -1)) {
        for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    scripts.DoString("calls = {}");
    return out;
}

// A fresh folder under the test output directory.
inline std::filesystem::path scratchDir(const std::string& name) {
    return platform::testing::scratchDir("lua", name);
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string fixtureDir() { return std::string(CALV_SOURCE_DIR) + "/effect/effect_framework/luasystem/tests/data/"; }

}  // namespace calv_lua_test
