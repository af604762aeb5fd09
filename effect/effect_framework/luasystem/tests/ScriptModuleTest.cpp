#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/binding/CalvorineModule.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/testing/LogCapture.h"

using calv_lua_test::run;
using calv_test::LogCapture;
using namespace VQE::script;

namespace {

// Test classes bound the way the module binds its own.
struct Inner {
    int a = 0;
};

struct Probe : BaseLuaObject {
    const char* getClassName() const override { return "ScriptProbe"; }
    static int alive;
    Probe() { ++alive; }
    Probe(const Probe& o) : BaseLuaObject(), count(o.count) { ++alive; }
    ~Probe() override { --alive; }
    int count = 0;
    unsigned mask = 0;
    float ratio = 0.f;
    double stamp = 0;
    bool flag = false;
    char name[8] = {0};
    float values[3] = {0, 0, 0};
    Inner inner;
    void* opaque = nullptr;
};
int Probe::alive = 0;

struct ProbeChild : Probe {
    const char* getClassName() const override { return "ScriptProbeChild"; }
};

// Answers a class name that a bound class only contains as a substring.
struct Unbound : BaseLuaObject {
    const char* getClassName() const override { return "Probe"; }
};

// Method with the uniform checks: add(self, int) -> int.
int probeAdd(lua_State* L) {
    int n = 0;
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    Probe* self = getSelf<Probe>(L, 1);
    if (!self || !ScriptValue<int>::get(L, 2, n)) return raiseError(L);
    self->count += n;
    lua_pushnumber(L, self->count);
    return 1;
}

void registerProbeClasses() {
    ClassBuilder<Inner>("ScriptTest::Inner", "ScriptInner").constructor().attribute<&Inner::a>("a").done();
    ClassBuilder<Probe>("ScriptTest::ScriptProbe", "ScriptProbe")
        .constructor()
        .base<BaseLuaObject>()
        .method("add", probeAdd)
        .attribute<&Probe::count>("count")
        .attribute<&Probe::mask>("mask")
        .attribute<&Probe::ratio>("ratio")
        .attribute<&Probe::stamp>("stamp")
        .attribute<&Probe::flag>("flag")
        .attribute<&Probe::name>("name")
        .attribute<&Probe::values>("values")
        .attribute<&Probe::inner>("inner")
        .attribute<&Probe::opaque>("opaque")
        .done();
    ClassBuilder<ProbeChild>("ScriptTest::ScriptProbeChild", "ScriptProbeChild").constructor().base<Probe>().done();
}

// The message of the error a snippet raises.
std::string errorOf(lua_State* L, const std::string& code) {
    return run(L, "local ok, e = pcall(function() " + code + " end) return ok and 'no error' or e");
}

class ScriptModuleTest : public calv_lua_test::LuaStateTest<> {
protected:
    static void SetUpTestSuite() { registerProbeClasses(); }
};

TEST_F(ScriptModuleTest, AttributesReadAndWriteEveryFieldKind) {
    EXPECT_EQ(run(L, "p = Calvorine.ScriptProbe() return p.count"), "0");
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"p.count = 7.9 return p.count", "7"},  // truncation
        {"p.count = -7.9 return p.count", "-7"},
        {"p.mask = 4294967295 return p.mask", "4294967295"},
        {"p.ratio = 0.5 return p.ratio", "0.5"},
        {"p.stamp = 1234.125 return p.stamp", "1234.125"},
        {"p.flag = true return tostring(p.flag)", "true"},
        {"p.name = 'abc' return p.name", "abc"},
        {"p.name = 'much too long' return p.name", "much to"},  // 7 characters and the zero
        {"p.values = {1, 2, 3} local v = p.values return v[1] + v[2] + v[3]", "6"},
        {"local v = p.values v[1] = 100 return p.values[1]", "1"},  // a copy, not a view
        {"local i = Calvorine.ScriptInner() i.a = 5 p.inner = i return p.inner.a", "5"},
        {"local i = p.inner i.a = 9 return p.inner.a", "5"},  // read as a copy
        {"return p:add(3)", "-4"},
        {"return tostring(p.opaque)", "nil"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), c.expected) << c.code;
}

TEST_F(ScriptModuleTest, ArgumentErrorsUseTheModuleTexts) {
    run(L, "p = Calvorine.ScriptProbe()");
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"p.count = 'x'", "Error in ScriptProbe::count (arg 2), expected 'int' got 'string'"},
        {"p.mask = {}", "Error in ScriptProbe::mask (arg 2), expected 'unsigned int' got 'table'"},
        {"p.flag = 1", "Error in ScriptProbe::flag (arg 2), expected 'bool' got 'number'"},
        {"p.name = 5", "Error in ScriptProbe::name (arg 2), expected 'char const *' got 'number'"},
        {"p.values = {1, 'x'}", "Error in ScriptProbe::values (arg 2), expected 'table of numbers' got 'table'"},
        {"p.inner = p", "Error in ScriptProbe::inner (arg 2), expected 'ScriptTest::Inner' got 'userdata'"},
        {"p.opaque = p", "Error in ScriptProbe: no writable attribute 'opaque'"},
        {"p.nothing = 1", "Error in ScriptProbe: no writable attribute 'nothing'"},
        {"p:add()", "Error in ScriptProbe::add expected 2..2 args, got 1"},
        {"p:add(1, 2)", "Error in ScriptProbe::add expected 2..2 args, got 3"},
        {"p:add('1x')", "Error in ScriptProbe::add (arg 2), expected 'int' got 'string'"},
        {"p.add(Calvorine.ScriptInner(), 1)",
         "Error in ScriptProbe::add (arg 1), expected 'ScriptTest::ScriptProbe' got 'userdata'"},
        {"p.add({}, 1)", "Error in ScriptProbe::add (arg 1), expected 'ScriptTest::ScriptProbe' got 'table'"},
        {"Calvorine.ScriptProbe(1)", "Error in ScriptProbe::ScriptProbe expected 0..0 args, got 1"},
        {"Calvorine.LOG_LEVEL('x', 'y')", "Error in Calvorine::LOG_LEVEL (arg 1), expected 'int' got 'string'"},
        {"Calvorine.LOG_LEVEL(1)", "Error in Calvorine::LOG_LEVEL expected 2..2 args, got 1"},
        {"Calvorine.include()", "Error in Calvorine::include expected 1..1 args, got 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(L, c.code), c.expected) << c.code;
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptModuleTest, InstancesCannotBeForgedOrRetyped) {
    run(L, "p = Calvorine.ScriptProbe()");
    EXPECT_EQ(run(L, "return getmetatable(p)"), "Calvorine");  // the real metatable stays hidden
    // Userdata of other kinds is not accepted as an instance.
    EXPECT_EQ(errorOf(L, "return p.add(io.stdout, 1)"),
              "Error in ScriptProbe::add (arg 1), expected 'ScriptTest::ScriptProbe' got 'userdata'");
    EXPECT_EQ(run(L, "return tostring(newproxy)"), "nil");
    // Numbers never become pointers.
    EXPECT_EQ(errorOf(L, "return p.add(12345678, 1)"),
              "Error in ScriptProbe::add (arg 1), expected 'ScriptTest::ScriptProbe' got 'number'");
    EXPECT_EQ(errorOf(L, "Calvorine.autoCastBaseLuaObject(4096)"),
              "Error in Calvorine::autoCastBaseLuaObject (arg 1), expected 'BaseLuaObject' got 'number'");
}

TEST_F(ScriptModuleTest, DerivedInstancesReachBaseMembersThroughCheckedCasts) {
    EXPECT_EQ(run(L, "c = Calvorine.ScriptProbeChild() c.count = 2 return c:add(5)"), "7");
    EXPECT_EQ(run(L, "return tostring(c.flag)"), "false");
    // autoCast finds the class by the object's own class name.
    EXPECT_EQ(run(L, "local b = Calvorine.autoCastBaseLuaObject(c) return tostring(b):match('^%S+')"),
              "ScriptProbeChild");
    EXPECT_EQ(run(L, "return Calvorine.autoCastBaseLuaObject(c):add(1)"), "8");
    EXPECT_EQ(errorOf(L, "Calvorine.autoCastBaseLuaObject(Calvorine.BaseLuaObject())"), "no error");
    EXPECT_EQ(errorOf(L, "Calvorine.autoCastBaseLuaObject(c, c)"),
              "Error in Calvorine::autoCastBaseLuaObject expected 1..1 args, got 2");
}

TEST_F(ScriptModuleTest, OwnershipDecidesWhoDeletes) {
    int before = Probe::alive;
    run(L, "local p = Calvorine.ScriptProbe() p = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(Probe::alive, before);  // script-created: deleted on collection

    Probe native;
    native.count = 11;
    LuaPlus::LuaObject wrapped = mgr.getLuaObject(&native);
    ASSERT_FALSE(wrapped.IsNil());
    wrapped.Push();
    lua_setglobal(L, "native");
    EXPECT_EQ(run(L, "return native.count"), "11");
    wrapped.Reset();
    run(L, "native = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(native.count, 11);  // not owned by the script: still alive and untouched
    EXPECT_EQ(Probe::alive, before + 1);
}

TEST_F(ScriptModuleTest, WrappingMatchesClassNamesExactly) {
    Unbound unbound;  // "Probe" is only a substring of bound names
    EXPECT_TRUE(mgr.getLuaObject(&unbound).IsNil());
    EXPECT_TRUE(mgr.getLuaObject(nullptr).IsNil());
    ProbeChild child;
    LuaPlus::LuaObject o = mgr.getLuaObject(&child);
    ASSERT_FALSE(o.IsNil());
    EXPECT_TRUE(GetEffectLuaObject(L, "ScriptProbe", &child).IsUserData());
    EXPECT_TRUE(GetEffectLuaObject(L, "Probe", &child).IsNil());
    // The type table is ordered by internal type name.
    auto types = ScriptModule::instance().typeTable();
    for (size_t i = 1; i < types.size(); ++i) EXPECT_LE(types[i - 1]->typeName, types[i]->typeName);
}

TEST_F(ScriptModuleTest, LogLevelHonoursTheThreshold) {
    LogCapture log(5);  // the default threshold
    run(L, "Calvorine.LOG_LEVEL(2, 'quiet line')");
    run(L, "Calvorine.LOG_LEVEL(8, 'loud line')");
    run(L, "Calvorine.print('info line')");
    EXPECT_EQ(log.count("quiet line"), 0);
    EXPECT_EQ(log.count("loud line"), 1);
    EXPECT_EQ(log.count("Calvorine-960 ["), 1);
    EXPECT_EQ(log.count("info line"), 0);  // info is below 5
    LogCapture verbose(0);
    run(L, "Calvorine.print('info line')");
    EXPECT_EQ(verbose.count("info line"), 1);
}

TEST_F(ScriptModuleTest, HandWrittenHelpers) {
    EXPECT_EQ(run(L, "return Calvorine.getSDKVersion()"), "9.6.0");
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"local t = {1, 1, 4, 5} Calvorine.scaleVertex2DfPtr(t, 2, 2, 3) return table.concat(t, ',')", "2,3,8,15"},
        {"local t = {1, 1, 4, 5} Calvorine.translateVertex2DfPtr(t, 1, 2, 3) return table.concat(t, ',')", "3,4,4,5"},
        {"local t = {1, 1} Calvorine.scaleVertex2DfPtr(t, 0, 2, 3) return table.concat(t, ',')", "1,1"},
        {"local t = {1, 1} Calvorine.scaleVertex2DfPtr(t, -4, 2, 3) return table.concat(t, ',')", "1,1"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), c.expected) << c.code;
    EXPECT_EQ(errorOf(L, "Calvorine.scaleVertex2DfPtr({1, 1, 4}, 2, 2, 3)"),
              "Error in Calvorine::scaleVertex2DfPtr: count 2 exceeds the 1 coordinate pairs given");
    EXPECT_EQ(errorOf(L, "Calvorine.scaleVertex2DfPtr(0, 2, 2, 3)"),
              "Error in Calvorine::scaleVertex2DfPtr (arg 1), expected 'float *' got 'number'");
}

TEST(ScriptRefTest, KeptReferencesSurviveAndClear) {
    LuaScriptsMgr mgr;
    mgr.Init();
    lua_State* L = mgr.getState();
    lua_newtable(L);
    lua_pushnumber(L, 3);
    lua_setfield(L, -2, "v");
    SWIGLUA_REF ref{nullptr, 0};
    swiglua_ref_set(&ref, L, -1);
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    swiglua_ref_get(&ref);
    lua_getfield(L, -1, "v");
    EXPECT_EQ(lua_tonumber(L, -1), 3);
    lua_settop(L, 0);
    swiglua_ref_clear(&ref);
    EXPECT_EQ(ref.L, nullptr);
    EXPECT_EQ(ref.ref, 0);
    swiglua_ref_get(&ref);  // pushes nothing without a state
    EXPECT_EQ(lua_gettop(L), 0);
    SWIGLUA_REF nilRef{L, LUA_REFNIL};
    swiglua_ref_clear(&nilRef);  // special references are not released
    EXPECT_EQ(nilRef.L, nullptr);
}

}  // namespace

#include "effect/effect_framework/luasystem/binding/LuaScheduleCallbacks.h"

namespace {

TEST(LuaScheduleCallbacksTest, FiresKeptFunctionsAndLogsMissingKeys) {
    LuaScriptsMgr mgr;
    mgr.Init();
    lua_State* L = mgr.getState();
    ASSERT_TRUE(mgr.DoString("ticks = {} function tick(dt) ticks[#ticks + 1] = dt end "
                             "function selfRemoving(dt) removeMe() end function broken(dt) error('tick failed') end"));
    LuaScheduleCallbacks callbacks;
    EXPECT_TRUE(callbacks.keep("spin", LuaPlus::LuaState::GetGlobal(L, "tick")));
    EXPECT_FALSE(callbacks.keep("bad", LuaPlus::LuaState::GetGlobal(L, "ticks")));  // not a function
    callbacks.fire("spin", 0.5f);
    callbacks.fire("spin", 0.25f);
    EXPECT_EQ(run(L, "return table.concat(ticks, ',')"), "0.5,0.25");

    LogCapture log(5);
    EXPECT_TRUE(callbacks.remove("spin"));
    callbacks.fire("spin", 1.0f);
    EXPECT_EQ(log.count("there is no lua function of key: spin \n"), 1) << log.text();
    EXPECT_EQ(run(L, "return #ticks"), "2");

    // An error in a scheduled function is logged; the next tick still runs.
    callbacks.keep("broken", LuaPlus::LuaState::GetGlobal(L, "broken"));
    callbacks.fire("broken", 0.1f);
    EXPECT_EQ(log.count("tick failed"), 1) << log.text();
    callbacks.fire("broken", 0.1f);
    EXPECT_EQ(log.count("tick failed"), 2);

    // A function may drop its own schedule while running.
    static LuaScheduleCallbacks* current = nullptr;
    current = &callbacks;
    lua_pushcfunction(L, [](lua_State*) -> int {
        current->remove("self");
        return 0;
    });
    lua_setglobal(L, "removeMe");
    callbacks.keep("self", LuaPlus::LuaState::GetGlobal(L, "selfRemoving"));
    callbacks.fire("self", 0.1f);
    EXPECT_FALSE(callbacks.contains("self"));
    callbacks.clear();
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
