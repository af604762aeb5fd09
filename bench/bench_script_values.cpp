// Script math values against the same arithmetic in plain Lua tables, in one
// run on one interpreter with the same iteration count: a Vector3f loop of
// a + b * s and a Quaternionf product loop against {x=, y=, z=(, w=)} tables
// and Lua arithmetic.  "ratio" is values / tables.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "bench/BenchSceneEngine.h"
#include "bench/BenchTiming.h"
#include "foundation/Lua/LuaBudget.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaManager.h"

namespace {

using namespace LustrinEngine;

const char* const kLoops = R"LUA(
local V, Q = Quor.Vector3f, Quor.Quaternionf
function valueVectors(n)
    local a, b = V(1, 2, 3), V(0.5, -0.25, 0.125)
    for i = 1, n do a = a + b * 0.999 end
    return a.x
end
function tableVectors(n)
    local a, b = { x = 1, y = 2, z = 3 }, { x = 0.5, y = -0.25, z = 0.125 }
    for i = 1, n do
        local s = 0.999
        a = { x = a.x + b.x * s, y = a.y + b.y * s, z = a.z + b.z * s }
    end
    return a.x
end
function valueQuaternions(n)
    local a, b = Q(0, 0, 0, 1), Q(0.0499792, 0, 0, 0.9987503)
    for i = 1, n do a = a * b end
    return a.w
end
function tableQuaternions(n)
    local a, b = { x = 0, y = 0, z = 0, w = 1 }, { x = 0.0499792, y = 0, z = 0, w = 0.9987503 }
    for i = 1, n do
        a = { x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
              y = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
              z = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
              w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z }
    end
    return a.w
end
)LUA";

constexpr int kLoop = 1000;

void runLoop(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    lua_pushinteger(L, kLoop);
    if (VQE::LuaBudget::pcall(L, 1, 1, 0) == 0) benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_settop(L, 0);
}

void compare(benchmark::State& state, const char* values, const char* tables) {
    static Quorer* engine = bench::startSceneEngine(nullptr);
    (void)engine;
    SharePtr<LuaManager> host(new LuaManager());
    host->init();
    lua_State* L = host->getState();
    if (luaL_dostring(L, kLoops) != 0) {
        state.SkipWithError("the loops did not load");
        host->deinit();
        return;
    }
    const bench::SideBySide times =
        bench::timeSideBySide(state, [&] { runLoop(L, values); }, [&] { runLoop(L, tables); });
    bench::reportSideBySide(state, times, "values_ms", "tables_ms");
    state.SetItemsProcessed(state.iterations() * kLoop);
    host->deinit();
}

void BM_ScriptVector3fAddScaled(benchmark::State& state) { compare(state, "valueVectors", "tableVectors"); }
BENCHMARK(BM_ScriptVector3fAddScaled)->UseManualTime();

void BM_ScriptQuaternionProduct(benchmark::State& state) { compare(state, "valueQuaternions", "tableQuaternions"); }
BENCHMARK(BM_ScriptQuaternionProduct)->UseManualTime();

}  // namespace
