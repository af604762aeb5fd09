// The tween module run in a bare Lua 5.1 state, with small stand-ins for the
// script host's linear easing, Quor.split and a value type's copy.  Each case
// is plain script text over `inst` (a started module instance), `sys` (the
// module's view of the scene) and `system` (the switchable system), so the
// same table runs under the real script host as well.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <string>

#include "scene_engine/Runtime/Engine/LustrinFramework/TweenSystem.h"
#include "scene_engine/tests/TweenCases.h"

namespace calv_testing {
namespace {

const char* const kPrelude = R"LUA(
Quor = {
    Ease = { linear = function(t, b, c, d) return c * t / d + b end },
    split = function(text, sep)
        local out = {}
        for part in string.gmatch(text, "[^" .. sep .. "]+") do out[#out + 1] = part end
        return out
    end,
}
local M = ...
module_exports = M
system = { enabled = true, setEnable = function(self, on) self.enabled = on end }
sys = { scene = { getSystem = function(_, name) assert(name == "TweenSystem"); return system end } }
inst = M.TweenSystem.new(true)
inst:onStart(sys)
)LUA";

// Runs one case in a fresh state; "" when it passed, else the error.
std::string runCase(const char* script) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string error;
    const std::string module = LustrinEngine::TweenSystem::moduleText();
    if (luaL_loadbuffer(L, module.data(), module.size(), "TweenSystem") || lua_pcall(L, 0, 1, 0)) {
        error = std::string("module: ") + lua_tostring(L, -1);
    } else if (luaL_loadbuffer(L, kPrelude, std::strlen(kPrelude), "prelude")) {
        error = std::string("prelude: ") + lua_tostring(L, -1);
    } else {
        lua_insert(L, -2);  // the prelude takes the module's exports
        if (lua_pcall(L, 1, 0, 0)) {
            error = std::string("prelude: ") + lua_tostring(L, -1);
        } else if (luaL_loadstring(L, script) || lua_pcall(L, 0, 0, 0)) {
            error = lua_tostring(L, -1);
        }
    }
    lua_close(L);
    return error;
}

TEST(TweenModuleTest, CasesRunInABareState) {
    for (const TweenCase& c : kTweenCases) {
        EXPECT_EQ(runCase(c.script), "") << c.name;
    }
}

}  // namespace
}  // namespace calv_testing
