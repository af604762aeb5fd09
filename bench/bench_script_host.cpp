// The script host's instance call against the same call made through the raw
// Lua C API on the same budgeted interpreter, in one run: what the host adds
// per lifecycle call (protection, argument conversion, the error handler and
// the budget check).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "bench/BenchSceneEngine.h"
#include "bench/BenchTiming.h"
#include "foundation/Lua/LuaBudget.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaManager.h"

namespace {

using namespace LustrinEngine;

// A typical per-frame script: a little arithmetic on its own fields.
const char* const kScript = R"LUA(
local mover = {}
mover.__index = mover
function mover.new() return setmetatable({ x = 0, y = 0, elapsed = 0 }, mover) end
function mover:onUpdate(dt, t)
    self.elapsed = self.elapsed + dt
    self.x = math.sin(t) * 10
    self.y = self.y + dt * 2
    return self.x
end
return { mover = mover }
)LUA";

void BM_ScriptHostCall(benchmark::State& state) {
    static Quorer* engine = bench::startSceneEngine(nullptr);
    (void)engine;
    SharePtr<LuaManager> host(new LuaManager());
    host->init();
    SharePtr<Script> script = host->load("mover", kScript);
    lua_State* L = host->getState();
    // The raw call's function, looked up once.
    lua_rawgeti(L, LUA_REGISTRYINDEX, script->getRef());
    lua_getfield(L, -1, "onUpdate");
    const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    const int self = luaL_ref(L, LUA_REGISTRYINDEX);
    double t = 0;
    const Variant dt(0.016);
    const bench::SideBySide times = bench::timeSideBySide(
        state,
        [&] {
            t += 0.016;
            benchmark::DoNotOptimize(host->call(script.get(), "onUpdate", dt, Variant(t)));
        },
        [&] {
            t += 0.016;
            lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
            lua_rawgeti(L, LUA_REGISTRYINDEX, self);
            lua_pushnumber(L, 0.016);
            lua_pushnumber(L, t);
            if (VQE::LuaBudget::pcall(L, 3, 1, 0) == 0) benchmark::DoNotOptimize(lua_tonumber(L, -1));
            lua_settop(L, 0);
        });
    bench::reportSideBySide(state, times, "host_ms", "raw_ms");
    state.SetItemsProcessed(state.iterations());
    host->deinit();
}
BENCHMARK(BM_ScriptHostCall)->UseManualTime();

}  // namespace
