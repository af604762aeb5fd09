// A package script's bundle calls: one million SetFloat / GetFloat pairs from
// Lua through the bound "CBundle" class, against the same pairs through bare
// lua_CFunctions that check nothing (the yardstick): their object is a plain
// userdata holding the bundle pointer, with a metatable whose __index is the
// table of the two functions, so the method dispatch is the same and the
// difference is what the binding adds: the checked self, argument checks,
// the view resolution.  Both run in the same sandboxed state, in the same
// iteration.
//
// BM_ScriptBundleFloat: the time is the bound form's thread CPU time;
// counters bound_ms and bare_ms per million pairs and bound_per_bare, their
// ratio.

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/Lua/LuaBudget.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "render_core/core/CBundle.h"

namespace {

constexpr int kPairs = 1000000;

VRC::CBundle* bareSelf(lua_State* L) { return *static_cast<VRC::CBundle**>(lua_touserdata(L, 1)); }

int bareSetFloat(lua_State* L) {
    VRC::CBundle* bundle = bareSelf(L);
    size_t size = 0;
    const char* key = lua_tolstring(L, 2, &size);
    bundle->SetFloat(std::string(key, size), static_cast<float>(lua_tonumber(L, 3)));
    return 0;
}

int bareGetFloat(lua_State* L) {
    VRC::CBundle* bundle = bareSelf(L);
    size_t size = 0;
    const char* key = lua_tolstring(L, 2, &size);
    lua_pushnumber(L, bundle->GetFloat(std::string(key, size)));
    return 1;
}

const char* kLoop =
    "local b, n = ...\n"
    "local sum = 0\n"
    "for i = 1, n do\n"
    "  b:SetFloat('value', i)\n"
    "  sum = sum + b:GetFloat('value')\n"
    "end\n"
    "return sum\n";

// The thread's CPU time: on a loaded machine wall time would count the time
// other processes held the core.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the loop over `object` (the global of that name) and answers its CPU seconds.
double timeLoop(lua_State* L, const char* object) {
    luaL_loadstring(L, kLoop);
    lua_getglobal(L, object);
    lua_pushinteger(L, kPairs);
    const double start = cpuSeconds();
    if (VQE::LuaBudget::pcall(L, 2, 1, 0) != 0) {
        std::fprintf(stderr, "bench_script_bundle: %s\n", lua_tostring(L, -1));
        std::abort();
    }
    const double seconds = cpuSeconds() - start;
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return seconds;
}

void BM_ScriptBundleFloat(benchmark::State& state) {
    // The loops run far past a frame's instruction budget; both forms pay the
    // same count hook.
    VQE::LuaBudget::setDefaults(VQE::LuaBudget::kDefaultMemoryBytes, 1000000000000LL);
    LuaScriptsMgr scripts;
    if (!scripts.Init()) {
        state.SkipWithError("no script state");
        return;
    }
    lua_State* L = scripts.getState();
    scripts.DoString("bound = Calvorine.CBundle()");

    VRC::CBundle bareBundle;
    *static_cast<VRC::CBundle**>(lua_newuserdata(L, sizeof(VRC::CBundle*))) = &bareBundle;
    lua_newtable(L);  // metatable
    lua_newtable(L);  // methods
    lua_pushcfunction(L, bareSetFloat);
    lua_setfield(L, -2, "SetFloat");
    lua_pushcfunction(L, bareGetFloat);
    lua_setfield(L, -2, "GetFloat");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "bare");

    timeLoop(L, "bound");  // warm-up of both
    timeLoop(L, "bare");
    double bound = 0.0, bare = 0.0;
    for (auto _ : state) {
        const double b = timeLoop(L, "bound");
        state.SetIterationTime(b);
        bound += b;
        bare += timeLoop(L, "bare");
    }
    const double n = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kPairs);
    state.counters["bound_ms"] = benchmark::Counter(bound * 1e3 / n);
    state.counters["bare_ms"] = benchmark::Counter(bare * 1e3 / n);
    state.counters["bound_per_bare"] = benchmark::Counter(bound / bare);
}
BENCHMARK(BM_ScriptBundleFloat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
