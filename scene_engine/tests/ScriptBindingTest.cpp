// Engine objects, values and conversions in scripts, the logging functions
// and the prelude, on a real interpreter of the script host.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaPrimitive.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaType.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Plane.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/TweenSystem.h"
#include "scene_engine/tests/ScriptHostFixture.h"
#include "scene_engine/tests/TweenCases.h"

namespace calv_testing {
namespace {

class ScriptBindingTest : public ScriptHostTest {
protected:
    // A probe with an instance id, reachable from scripts as the global `probe`.
    ScriptProbe* makeProbe(const char* global) {
        auto* probe = create<ScriptProbe>();
        lua_push(L, static_cast<Object*>(probe));
        lua_setglobal(L, global);
        return probe;
    }
};

TEST_F(ScriptBindingTest, BothConstructorFormsMakeStrongObjects) {
    EXPECT_EQ(run("local a, b = Quor.ScriptProbe.new(1, 2), Quor.ScriptProbe(3) "
                  "return getmetatable(a) == getmetatable(b) and a.count == 0 and b.count == 0"),
              "true");
    EXPECT_EQ(run("return Quor.ScriptProbe.new() == Quor.ScriptProbe.new()"), "false");
    // Collecting the last userdata releases the object.
    auto* probe = create<ScriptProbe>();
    probe->retain();
    lua_push(L, static_cast<Object*>(probe));
    EXPECT_EQ(probe->getRefCount(), 2);
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(probe->getRefCount(), 1);
    probe->release();
}

TEST_F(ScriptBindingTest, PropertiesOfEveryKindReadAndWrite) {
    ScriptProbe* probe = makeProbe("probe");
    EXPECT_EQ(run("probe.count = 4 probe.speed = 1.5 probe.on = true probe.label = 'x\\0y' "
                  "probe.mode = 1 return probe.count + probe.speed"),
              "5.5");
    EXPECT_EQ(probe->m_count, 4);
    EXPECT_FLOAT_EQ(probe->m_speed, 1.5f);
    EXPECT_TRUE(probe->m_on);
    EXPECT_EQ(probe->m_label, std::string("x\0y", 3));
    EXPECT_EQ(probe->m_mode, TEST_MODE_4X);
    EXPECT_EQ(run("return probe.label == 'x\\0y' and probe.on and probe.mode"), "1");
    EXPECT_EQ(run("probe.child = Quor.ScriptProbe.new() probe.child.count = 9 return probe.child.count"), "9");
    EXPECT_EQ(probe->m_child->m_count, 9);
    EngineLogCapture log;
    EXPECT_EQ(run("probe.nothing = 1 return probe.nothing"), "nil");
    EXPECT_EQ(log.count("error:'nothing' is not a property of ScriptProbe."), 1);
}

TEST_F(ScriptBindingTest, NonOwningReferencesAreWeakAndReadNilOnceReleased) {
    ScriptProbe* probe = makeProbe("probe");
    auto* owner = create<ScriptProbe>();
    owner->retain();
    probe->m_owner = owner;
    EXPECT_EQ(run("heldOwner = probe.owner return heldOwner ~= nil"), "true");
    EXPECT_EQ(owner->getRefCount(), 1);  // the weak userdata holds no reference
    EXPECT_EQ(run("heldChildOfOwner = heldOwner.count return heldChildOfOwner"), "0");
    probe->m_owner = nullptr;
    owner->release();  // gone
    EXPECT_EQ(run("return heldOwner.count"), "nil");
    EXPECT_EQ(run("return heldOwner.combine"), "nil");
    EXPECT_EQ(run("heldOwner.count = 3 return 'no crash'"), "no crash");
}

TEST_F(ScriptBindingTest, MethodsFillDefaultsAndDropExtraArguments) {
    ScriptProbe* probe = makeProbe("probe");
    EXPECT_EQ(run("return probe:combine(1)"), "701");  // a = 1, b empty, c the default 7
    EXPECT_EQ(run("return probe:combine(1, 2, 3)"), "321");
    EngineLogCapture log;
    LELogSystem::instance()->SetLogLevel(0, LE_LOG_DEBUG);
    EXPECT_EQ(run("probe:setVisible(false) probe:setVisible(true, 'extra') return 'ok'"), "ok");
    LELogSystem::instance()->SetLogLevel(0, LE_LOG_INFO);
    EXPECT_TRUE(probe->isVisible());
    EXPECT_EQ(log.count(" setVisible args need 1 but 2 provided"), 1);
    EXPECT_EQ(run("return type(probe.combine)"), "function");
    // A method closure called on something that is not an engine object.
    EXPECT_EQ(run("return probe.combine(Quor.Vector3f(), 1)"), "nil");
    EXPECT_EQ(run("return probe.combine({}, 1)"), "nil");
}

TEST_F(ScriptBindingTest, EqualityEnumsAndClassTables) {
    makeProbe("probe");
    EXPECT_EQ(run("local a = probe.child ; probe.child = Quor.ScriptProbe() "
                  "return probe.child == probe.child and rawequal(probe.child, probe.child) == false"),
              "true");
    EXPECT_EQ(run("return Quor.TestMode.MSAA_4X"), "1");
    EXPECT_EQ(run("return Quor.TestMode.NOPE"), "nil");
    // Classes breadth first from the root record ("AObject").
    EXPECT_EQ(run("return type(Quor.AObject) .. type(Quor.Script) .. type(Quor.LuaScript)"), "tabletabletable");
    EXPECT_EQ(run("return type(Quor.ScriptUtils.getLuaObj) == 'function' and next(Quor.Macros) == nil"), "true");
    // Script code cannot make a value read as an engine object.
    EXPECT_EQ(run("local t = setmetatable({}, { _class = 1 }) return probe.combine(t, 1)"), "nil");
}

TEST_F(ScriptBindingTest, GetLuaObjAnswersOnlyOneScriptRecord) {
    SharePtr<Script> s = m_host->load(script("main.lua"));
    lua_push(L, static_cast<Object*>(s.get()));
    lua_setglobal(L, "record");
    EXPECT_EQ(run("return Quor.ScriptUtils.getLuaObj(record).value"), "5");
    EXPECT_EQ(run("return Quor.ScriptUtils.getLuaObj()"), "nil");
    EXPECT_EQ(run("return Quor.ScriptUtils.getLuaObj(record, record)"), "nil");
    EXPECT_EQ(run("return Quor.ScriptUtils.getLuaObj(Quor.ScriptProbe())"), "nil");
}

TEST_F(ScriptBindingTest, ProxiesReadLikeValuesAndOutliveTheirOwnerSafely) {
    ScriptProbe* probe = makeProbe("probe");
    probe->m_position = Vector3f(1, 2, 3);
    EXPECT_EQ(run("p = probe.positionProxy return p.x + p.y + p.z"), "6");
    EXPECT_EQ(run("p.y = 5 return probe.position.y"), "5");
    EXPECT_EQ(probe->m_positionSets, 1);  // written through the owner's setter
    EXPECT_EQ(run("return getmetatable(p)._class"), "1");
    // The owner goes; the proxy kept by the script reads T's default.
    lua_pushnil(L);
    lua_setglobal(L, "probe");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(run("return p.x + p.y + p.z"), "0");
    EXPECT_EQ(run("p.x = 4 return p.x"), "0");
    // A proxy is refused where an engine object of another class is expected.
    ScriptProbe* other = makeProbe("other");
    EXPECT_EQ(run("other.child = p return other.child"), "nil");
    EXPECT_EQ(other->m_child.get(), nullptr);
    // The value accessor: a proxy gives its value, an entity and a number give null.
    lua_getglobal(L, "p");
    EXPECT_NE(lua_to_primitive<Vector3f>(L, -1), nullptr);
    EXPECT_EQ(lua_to_primitive<Vector4f>(L, -1), nullptr);
    lua_getglobal(L, "other");
    EXPECT_EQ(lua_to_primitive<Vector3f>(L, -1), nullptr);
    lua_pushnumber(L, 1);
    EXPECT_EQ(lua_to_primitive<Vector3f>(L, -1), nullptr);
    lua_pop(L, 3);
}

TEST_F(ScriptBindingTest, AValuePassedAsAnObjectIsRefused) {
    ScriptProbe* probe = makeProbe("probe");
    EXPECT_EQ(run("probe.child = Quor.Vector3f() return probe.child"), "nil");
    EXPECT_EQ(probe->m_child.get(), nullptr);
    lua_push(L, Vector3f(1, 2, 3));
    EXPECT_EQ(lua_to_ptr<Object>(L, -1), nullptr);
    EXPECT_NE(lua_to_ptr<Vector3f>(L, -1), nullptr);
    EXPECT_EQ(lua_to_ptr<Vector4f>(L, -1), nullptr);
    lua_pop(L, 1);
}

TEST_F(ScriptBindingTest, SingletonsAreTheirOwnKind) {
    auto* probe = create<ScriptProbe>();
    probe->retain();
    probe->m_count = 8;
    m_host->bindSingleton("Probe", probe);
    EXPECT_EQ(run("return Quor.Probe.count"), "8");
    EXPECT_EQ(run("return Quor.Probe.combine(1, 1)"), "711");
    // Another native pointer does not read as an engine singleton.
    lua_pushlightuserdata(L, probe);
    lua_setglobal(L, "raw");
    EXPECT_EQ(run("return raw.count"), "<error: [string \"return raw.count\"]:1: attempt to index global 'raw' (a userdata value)>");
    m_host->deinit();
    probe->release();
}

// Conversion cases of values between the engine and scripts.
TEST_F(ScriptBindingTest, ConversionsFollowTheTable) {
    lua_pushnumber(L, 3);
    Variant three = lua_to<Variant>(L, -1);
    EXPECT_EQ(three.getType(), VT_DOUBLE);
    lua_pop(L, 1);
    run("t1 = {1, 2, x = 3} t2 = {x = 3} t3 = {}");
    lua_getglobal(L, "t1");
    Variant v1 = lua_to<Variant>(L, -1);
    lua_getglobal(L, "t2");
    Variant v2 = lua_to<Variant>(L, -1);
    lua_getglobal(L, "t3");
    Variant v3 = lua_to<Variant>(L, -1);
    lua_pop(L, 3);
    ASSERT_EQ(v1.getType(), VT_VECTOR);
    EXPECT_EQ(static_cast<Vector>(v1).size(), 2);
    ASSERT_EQ(v2.getType(), VT_MAP);
    EXPECT_EQ(static_cast<Map>(v2).size(), 1);
    ASSERT_EQ(v3.getType(), VT_MAP);
    EXPECT_EQ(static_cast<Map>(v3).size(), 0);

    lua_push(L, Variant(static_cast<long long>(1) << 40));
    EXPECT_EQ(lua_tonumber(L, -1), 1099511627776.0);
    lua_push(L, static_cast<long long>(1) << 40);
    EXPECT_EQ(lua_tonumber(L, -1), 1099511627776.0);
    lua_pop(L, 2);

    // A value round trip copies; a Map round trip shares.
    lua_push(L, Vector3f(1, 2, 3));
    Variant vec = lua_to<Variant>(L, -1);
    lua_push(L, vec);
    auto* a = lua_to_ptr<Vector3f>(L, -2);
    auto* b = lua_to_ptr<Vector3f>(L, -1);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    a->x = 9;
    EXPECT_EQ(b->x, 1);
    lua_pop(L, 2);
    Map map;
    lua_push(L, map);
    Variant mv = lua_to<Variant>(L, -1);
    lua_push(L, mv);
    lua_to_ptr<Map>(L, -1)->set(Variant("k"), Variant(1));
    EXPECT_EQ(lua_to_ptr<Map>(L, -2)->size(), 1);
    EXPECT_EQ(map.size(), 1);
    lua_pop(L, 2);

    lua_push(L, Variant(Plane()));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    run("tbl = {} num = 1.5");
    lua_getglobal(L, "tbl");
    EXPECT_EQ(lua_to<std::string>(L, -1), "");
    lua_getglobal(L, "num");
    EXPECT_EQ(lua_to<std::string>(L, -1), "1.5");
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);  // read through a copy
    lua_pop(L, 2);
    // Matrix arrays reach scripts as opaque userdata that are still collected.
    lua_push(L, PrimitiveVector<Matrix3x3f>{Matrix3x3f()});
    EXPECT_TRUE(lua_to<Variant>(L, -1).isNil());
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

TEST_F(ScriptBindingTest, ASelfContainingTableDoesNotHang) {
    run("loop = {} loop.self = loop loop[1] = loop deep = {} local t = deep "
        "for i = 1, 300 do t.next = {} t = t.next end");
    EngineLogCapture log;
    lua_getglobal(L, "loop");
    Variant v = lua_to<Variant>(L, -1);
    ASSERT_EQ(v.getType(), VT_VECTOR);
    EXPECT_TRUE(static_cast<Vector>(v).get(0).isNil());
    lua_getglobal(L, "deep");
    lua_to<Variant>(L, -1);
    lua_pop(L, 2);
    EXPECT_GE(log.count("table nested too deep or containing itself read as nil"), 2);
}

TEST_F(ScriptBindingTest, ValueClassesCollectAndRejectUnknownFields) {
    EXPECT_EQ(run("local v = Quor.Vector3f() v.x = 2 return v.x + v.y"), "2");
    EXPECT_EQ(run("return Quor.Vector3f.new().nothing"), "nil");
    EngineLogCapture log;
    run("local v = Quor.Vector3f() v.nothing = 1");
    EXPECT_EQ(log.count("error:'nothing' is not a property."), 1);
    EXPECT_EQ(run("return getmetatable(Quor.Color())._class"), "9");
    EXPECT_EQ(run("return getmetatable(Quor.Map())._class"), "12");
    EXPECT_EQ(run("return Quor.Vector3f(1, 2)"), "nil");  // forms the type does not take
}

TEST_F(ScriptBindingTest, LoggingWritesTheMessageAsItStands) {
    EngineLogCapture log;
    run("Quor.LOGE('T', '50% done %s %d') Quor.LOGI('only one')");
    ASSERT_EQ(log.count("50% done %s %d"), 1) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(log.count("only one"), 0);
    for (const std::string& line : log.lines()) {
        if (line.find("50% done") == std::string::npos) continue;
        EXPECT_NE(line.find("T"), std::string::npos);
        EXPECT_NE(line.find(LELogSystem::LevelName(LE_LOG_ERROR)), std::string::npos) << line;
    }
}

TEST_F(ScriptBindingTest, EveryEasingRunsFromStartToEnd) {
    // linear ... BounceOutIn: each gives b at 0 and b + c at d.
    EXPECT_EQ(run("local n, bad = 0, {} "
                  "for name, f in pairs(Quor.Ease) do "
                  "  if name ~= 'linearFunc' then n = n + 1 "
                  "    if math.abs(f(0, 3, 4, 2) - 3) > 1e-6 or math.abs(f(2, 3, 4, 2) - 7) > 1e-6 then "
                  "      bad[#bad + 1] = name end end end "
                  "return n .. ':' .. table.concat(bad, ',')"),
              "43:");
    EXPECT_EQ(run("local e = Quor.Ease.BounceInOut return math.abs(e(1, 0, 1, 2) - 0.5) < 1e-9 and "
                  "math.abs(e(1 - 1e-9, 0, 1, 2) - e(1 + 1e-9, 0, 1, 2)) < 1e-6"),
              "true");
    EXPECT_EQ(run("return Quor.Ease.linearFunc(2, 3, 1)"), "7");
    EXPECT_EQ(run("return Quor.Ease.ExponentitalIn ~= nil and Quor.Ease.ExponentialIn == nil"), "true");
    EXPECT_EQ(run("local p = Quor.split('a,b,,c', ',') return #p .. p[1] .. p[2] .. p[3]"), "3abc");
    EXPECT_EQ(run("return select('#', os.execute('x'))"), "0");
}

TEST_F(ScriptBindingTest, TheTracebackHandlerLogsAndReturnsTheTrace) {
    EngineLogCapture log;
    EXPECT_NE(run("return select(2, xpcall(function() error('deep') end, __G__TRACKBACK__))").find("stack traceback"),
              std::string::npos);
    ASSERT_EQ(log.count("lua panda error"), 1);
    const auto lines = log.lines();
    size_t trace = lines.size(), panda = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("stack traceback") != std::string::npos) trace = i;
        if (lines[i].find("lua panda error") != std::string::npos) panda = i;
    }
    EXPECT_LT(trace, panda);
    EXPECT_NE(lines[panda].find("LTGLuaDebug"), std::string::npos);
}

TEST_F(ScriptBindingTest, ComputeShaderNeedsAPipelineThatCompiles) {
    EXPECT_EQ(run("return Quor.ComputeShader('bad source')"), "nil");
    EXPECT_EQ(run("local e = Quor.ComputeShader('good source') return e ~= nil and e.count"), "0");
    EXPECT_EQ(run("Quor.LTGComputePipeline = nil return Quor.ComputeShader('good source')"), "nil");
}

// The tween module's own case table, run on this host with the real prelude;
// each case gets a fresh module instance.
TEST_F(ScriptBindingTest, TheTweenCaseTablePassesOnThisHost) {
    for (const TweenCase& c : kTweenCases) {
        SharePtr<Script> tween = m_host->load("TweenSystem", TweenSystem::moduleText());
        ASSERT_EQ(tween->getLoadState(), SCRIPT_LOADED);
        lua_rawgeti(L, LUA_REGISTRYINDEX, tween->getRef());
        lua_setglobal(L, "inst");
        ASSERT_EQ(run("module_exports = { TweenSystem = getmetatable(inst) } "
                      "system = { enabled = true, setEnable = function(self, on) self.enabled = on end } "
                      "sys = { scene = { getSystem = function(_, name) assert(name == 'TweenSystem') "
                      "return system end } } inst:onStart(sys) return 'ready'"),
                  "ready");
        EXPECT_EQ(run(std::string(c.script) + "\nreturn 'passed'"), "passed") << c.name;
        m_host->unLoad(tween.get());
    }
}

}  // namespace
}  // namespace calv_testing
