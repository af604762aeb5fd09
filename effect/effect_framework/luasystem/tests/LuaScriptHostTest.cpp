#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "effect/effect_framework/luasystem/LuaPlus.h"
#include "foundation/Lua/LuaSandbox.h"
#include "foundation/Lua/LuaScriptPath.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/testing/LogCapture.h"

using calv_test::LogCapture;
using LuaPlus::LuaFunction;
using LuaPlus::LuaObject;

namespace {

// Runs `return <expr>` and answers tostring of the result ("<error: ...>" on failure).
std::string eval(lua_State* L, const std::string& expr) {
    int top = lua_gettop(L);
    std::string code = "return tostring(" + expr + ")";
    std::string out;
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        out = std::string("<error: ") + lua_tostring(L, -1) + ">";
    else
        out = lua_tostring(L, -1);
    lua_settop(L, top);
    return out;
}

class LuaScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mgr.Init()); }
    lua_State* L() { return mgr.getState(); }
    LuaScriptsMgr mgr;
};

TEST_F(LuaScriptHostTest, InitPreparesOneStateOnce) {
    lua_State* first = L();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(mgr.isBorrowed());
    EXPECT_TRUE(mgr.Init());
    EXPECT_EQ(L(), first);
    EXPECT_EQ(eval(L(), "type(Calvorine)"), "table");
    EXPECT_EQ(eval(L(), "type(Calvorine.include)"), "function");
    EXPECT_EQ(eval(L(), "type(cjson)"), "table");
    EXPECT_EQ(eval(L(), "cjson.encode({a = 1})"), "{\"a\":1}");
    EXPECT_EQ(eval(L(), "type(__G__TRACKBACK__)"), "function");
    for (const char* lib : {"string", "table", "math", "io", "os", "coroutine", "package"})
        EXPECT_EQ(eval(L(), std::string("type(") + lib + ")"), "table") << lib;
    // The socket module is off unless the app enables it.
    EXPECT_EQ(eval(L(), "type(socket)"), "nil");
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST(LuaScriptHostSocket, OfferedOnlyWhenEnabled) {
    LuaScriptsMgr::setSocketModuleEnabled(true);
    LuaScriptsMgr on;
    on.Init();
    LuaScriptsMgr::setSocketModuleEnabled(false);
    LuaScriptsMgr off;
    off.Init();
    EXPECT_EQ(eval(on.getState(), "type(socket)"), "table");
    EXPECT_EQ(eval(on.getState(), "socket._VERSION:sub(1, 12)"), "LuaSocket 3.");
    EXPECT_EQ(eval(on.getState(), "type(require('socket'))"), "table");
    EXPECT_EQ(eval(off.getState(), "type(socket)"), "nil");
    EXPECT_EQ(eval(off.getState(), "pcall(require, 'socket')"), "false");
}

TEST_F(LuaScriptHostTest, OsExecuteDoesNothing) {
    auto dir = calv_lua_test::scratchDir("os_execute");
    std::string marker = (dir / "ran").string();
    EXPECT_TRUE(mgr.DoString(("ok = os.execute('touch " + marker + "')").c_str()));
    EXPECT_EQ(eval(L(), "ok"), "nil");
    EXPECT_EQ(eval(L(), "select('#', os.execute())"), "0");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(LuaScriptHostTest, CompileAndRunErrorsAreLoggedAndLeaveTheStack) {
    LogCapture log;
    struct Case {
        const char* code;
        bool viaBuffer;
        const char* expectedLine;
    };
    const Case cases[] = {
        {"x = = 1", false, "Error DoString Load luaStr err: [string \"x = = 1\"]:1:"},
        {"error('boom')", false, "Error DoString Load luaStr err: [string \"error('boom')\"]:1: boom"},
        {"x = = 1", true, "Error Load luaStr err: [string \"/pkg/chunk.lua\"]:1:"},
        {"local t = nil; t.x = 1", true, "Error Load luaStr err: [string \"/pkg/chunk.lua\"]:1: attempt to index"},
    };
    for (const Case& c : cases) {
        log.clear();
        lua_pushinteger(L(), 7);  // something already on the stack
        bool ok = c.viaBuffer ? mgr.DoBuffer(c.code, strlen(c.code), "/pkg/chunk.lua") : mgr.DoString(c.code);
        EXPECT_FALSE(ok) << c.code;
        EXPECT_EQ(log.count(c.expectedLine), 1) << log.text();
        EXPECT_EQ(lua_gettop(L()), 1);
        lua_settop(L(), 0);
    }
    // The state stays usable and results of successful chunks are not kept.
    EXPECT_TRUE(mgr.DoString("return 1, 2, 3"));
    EXPECT_EQ(lua_gettop(L()), 0);
    // DoBuffer compiles exactly `length` bytes.
    EXPECT_TRUE(mgr.DoBuffer("y = 5; z = 6", 5, "/pkg/part.lua"));
    EXPECT_EQ(eval(L(), "y"), "5");
    EXPECT_EQ(eval(L(), "z"), "nil");
}

TEST_F(LuaScriptHostTest, LoadScriptRunsFilesAndRefusesEmptyOrMissingOnes) {
    LogCapture log;
    auto dir = calv_lua_test::scratchDir("load_script");
    calv_lua_test::writeFile(dir / "ok.lua", "loaded = 42");
    calv_lua_test::writeFile(dir / "empty.lua", "");
    calv_lua_test::writeFile(dir / "bad.lua", "loaded = ");
    calv_lua_test::writeFile(dir / "zero.lua", std::string("loaded2 = 1\0loaded2 = 2", 23));
    EXPECT_TRUE(mgr.LoadScript((dir / "ok.lua").c_str()));
    EXPECT_EQ(eval(L(), "loaded"), "42");
    EXPECT_FALSE(mgr.LoadScript((dir / "missing.lua").c_str()));
    EXPECT_FALSE(mgr.LoadScript((dir / "empty.lua").c_str()));
    EXPECT_FALSE(mgr.LoadScript((dir / "bad.lua").c_str()));
    EXPECT_EQ(log.count("Load luaFile err: "), 1);
    EXPECT_TRUE(mgr.LoadScript((dir / "zero.lua").c_str()));  // text ends at the zero byte
    EXPECT_EQ(eval(L(), "loaded2"), "1");
}

TEST_F(LuaScriptHostTest, ValueHandlesKeepCopyAndReleaseReferences) {
    ASSERT_TRUE(mgr.DoString("t = {name = 'calv', n = 3, sub = {x = 1}}; setmetatable(t.sub, {tag = 'm'})"));
    LuaObject t = LuaPlus::LuaState::GetGlobal(L(), "t");
    EXPECT_TRUE(t.IsTable());
    EXPECT_EQ(t.Get("name").ToString(), "calv");
    EXPECT_EQ(t.Get("n").ToNumber(), 3);
    EXPECT_TRUE(t.Get("absent").IsNil());
    EXPECT_EQ(t.GetMetatable().GetRef(), -1);
    EXPECT_EQ(t.Get("sub").GetMetatable().Get("tag").ToString(), "m");

    LuaObject copy = t;
    EXPECT_NE(copy.GetRef(), t.GetRef());
    ASSERT_TRUE(mgr.DoString("t = nil; collectgarbage()"));
    EXPECT_EQ(copy.Get("name").ToString(), "calv");  // the handles keep the table alive
    t.Reset();
    EXPECT_EQ(t.GetState(), nullptr);
    EXPECT_EQ(t.GetRef(), -1);
    EXPECT_TRUE(t.IsNil());

    LuaObject nil;
    nil.AssignNil(L());
    EXPECT_TRUE(nil.IsNil());
    EXPECT_EQ(nil.GetState(), L());

    // Assignment releases the old reference and takes a new one.
    LuaObject other = LuaPlus::LuaState::GetGlobal(L(), "string");
    other = copy;
    EXPECT_EQ(other.Get("name").ToString(), "calv");
    LuaObject mt = LuaPlus::LuaState::GetGlobal(L(), "Calvorine");
    EXPECT_TRUE(copy.SetMetatable(mt));
    EXPECT_TRUE(copy.GetMetatable().Get("include").IsFunction());
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaScriptHostTest, TableIteratorVisitsEveryField) {
    ASSERT_TRUE(mgr.DoString("t = {a = 1, b = 2, c = 3}"));
    LuaPlus::LuaTableIterator it(LuaPlus::LuaState::GetGlobal(L(), "t"));
    double sum = 0;
    int count = 0;
    for (; it.IsValid(); it.Next()) {
        sum += it.GetValue().ToNumber();
        ++count;
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(sum, 6);
    EXPECT_TRUE(it.GetKey().IsNil());
    it.Reset();
    EXPECT_TRUE(it.IsValid());
    LuaPlus::LuaTableIterator none(LuaPlus::LuaState::GetGlobal(L(), "print"));
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaScriptHostTest, ProtectedCallsConvertArgumentsAndAnswerTruth) {
    ASSERT_TRUE(mgr.DoString(
        "function describe(...) local t = {} for i = 1, select('#', ...) do local v = select(i, ...) "
        "t[#t + 1] = type(v) .. ':' .. tostring(v) end last = table.concat(t, ',') return true end\n"
        "function answer(v) return v end"));
    LuaFunction describe(LuaPlus::LuaState::GetGlobal(L(), "describe"));
    LuaObject tbl = LuaPlus::LuaState::GetGlobal(L(), "string");
    EXPECT_TRUE(describe(-3, 4u, 1.5f, 2.25, true, "txt", std::string("s2")));
    EXPECT_EQ(eval(L(), "last"), "number:-3,number:4,number:1.5,number:2.25,boolean:true,string:txt,string:s2");
    EXPECT_TRUE(describe(tbl, static_cast<void*>(nullptr)));
    EXPECT_EQ(eval(L(), "last:sub(1, 6)"), "table:");

    LuaFunction answer(LuaPlus::LuaState::GetGlobal(L(), "answer"));
    EXPECT_TRUE(answer(1));
    EXPECT_FALSE(answer(false));
    EXPECT_FALSE(answer(nullptr));
    EXPECT_EQ(answer.callForValue("back").ToString(), "back");
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaScriptHostTest, CallingANonFunctionIsLoggedAndFalse) {
    LogCapture log;
    LuaFunction notFn(LuaPlus::LuaState::GetGlobal(L(), "string"));
    EXPECT_FALSE(notFn(1, 2));
    EXPECT_EQ(log.count("value at stack [-3] is not function"), 1) << log.text();
    EXPECT_TRUE(notFn.callForValue().IsNil());
    LuaFunction empty{LuaObject()};
    EXPECT_FALSE(empty());
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaScriptHostTest, ScriptErrorInACallIsLoggedTwice) {
    LogCapture log;
    ASSERT_TRUE(mgr.DoString("function fails() local x = nil; return x.y end"));
    LuaFunction fails(LuaPlus::LuaState::GetGlobal(L(), "fails"));
    EXPECT_FALSE(fails());
    // Once as the traceback through Calvorine.LOG_LEVEL, once as "lua: ...".
    EXPECT_EQ(log.count("stack traceback:"), 2) << log.text();
    EXPECT_EQ(log.count("lua: [string \"function fails()"), 1) << log.text();
    EXPECT_EQ(log.count("[LUA ERROR]"), 0);
    EXPECT_EQ(lua_gettop(L()), 0);

    // Without a handler the error is logged as "[LUA ERROR]" too.
    ASSERT_TRUE(mgr.DoString("__G__TRACKBACK__ = nil"));
    log.clear();
    EXPECT_FALSE(fails());
    EXPECT_EQ(log.count("[LUA ERROR] [string"), 1) << log.text();
    EXPECT_EQ(log.count("lua: [string"), 1);
    EXPECT_FALSE(fails.callForValue().GetState() == nullptr);  // nil handle in the state
}

TEST_F(LuaScriptHostTest, IncludeReturnsTheFileResultsUnderAPortableChunkName) {
    LogCapture log;
    const std::string hex = "0123456789abcdef0123456789abcdef";
    const std::string pkg = calv_lua_test::fixtureDir() + hex + "_1.0/";
    ASSERT_TRUE(mgr.addPackageFolder(pkg));
    auto includeOf = [&](const std::string& rel) {
        return "Calvorine.include(" + VQE::LuaSandbox::quoteLuaString(pkg + rel) + ")";
    };
    EXPECT_EQ(eval(L(), "select('#', " + includeOf("scripts/two.lua") + ")"), "2");
    EXPECT_EQ(eval(L(), "(function() local a, b = " + includeOf("scripts/two.lua") + " return a .. b end)()"),
              "first2");
    EXPECT_EQ(eval(L(), "includedCount"), "2");

    EXPECT_EQ(eval(L(), "select('#', " + includeOf("scripts/missing.lua") + ")"), "0");
    EXPECT_EQ(log.count("Parser: lua file " + pkg + "scripts/missing.lua read null !!!!"), 1) << log.text();

    // Run and compile errors are logged with the chunk name that starts at the package folder.
    EXPECT_EQ(eval(L(), "select('#', " + includeOf("scripts/fails.lua") + ")"), "0");
    // (Lua shortens long chunk names in run-time messages.)
    EXPECT_EQ(log.count("Error Load luaStr err: [string \"/" + hex + "/scripts/f"), 1) << log.text();
    EXPECT_EQ(log.count(":2: attempt to index local 't'"), 1) << log.text();
    EXPECT_EQ(eval(L(), "select('#', " + includeOf("scripts/broken.lua") + ")"), "0");
    EXPECT_EQ(log.count("Error Load luaStr err: [string \"/" + hex + "/scripts/broken.lua\"]:1:"), 1) << log.text();
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST(LuaScriptPathTest, ChunkNamesIgnoreWhereThePackageWasUnpacked) {
    const std::string hex = "0123456789abcdefABCDEF0123456789";
    struct Case {
        std::string path;
        bool keepSlash;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/app/" + hex + "_2.1/scripts/a.lua", false, "/" + hex + "/scripts/a.lua"},
        {"/other/root//" + hex + "/scripts/a.lua", false, "/" + hex + "/scripts/a.lua"},
        {"/data/" + hex + "_suffix/", true, "/" + hex + "/"},
        {"/data/" + hex + "x/b/" + hex + "/c.lua", false, "/" + hex + "/b/" + hex + "/c.lua"},
        {"/data/app/scripts/a.lua", false, ""},
        {"/data/app/", true, "/"},
        {"/data/0123456789abcdef0123456789abcde/a.lua", false, ""},  // 31 digits
    };
    for (const Case& c : cases) EXPECT_EQ(VQE::LuaScriptPath::chunkName(c.path, c.keepSlash), c.expected) << c.path;
}

TEST(LuaSandboxQuoteTest, QuotedTextRoundTripsThroughLua) {
    LuaScriptsMgr mgr;
    mgr.Init();
    for (std::string text : {std::string("/plain/path/"), std::string("/a\"b/c\\d/"), std::string("x\ny\rz"),
                             std::string("end\"; os.exit() --"), std::string("nul\0in", 6)}) {
        std::string code = "quoted = " + VQE::LuaSandbox::quoteLuaString(text);
        ASSERT_TRUE(mgr.DoString(code.c_str())) << code;
        lua_getglobal(mgr.getState(), "quoted");
        size_t len = 0;
        const char* s = lua_tolstring(mgr.getState(), -1, &len);
        EXPECT_EQ(std::string(s, len), text);
        lua_pop(mgr.getState(), 1);
    }
}

// A stand-in for the scene engine's script manager.
lua_State* g_engineState = nullptr;
int g_engineReleases = 0;

TEST(LuaScriptHostBorrow, UsesTheCurrentEngineStateAndHandsItBack) {
    lua_State* engine = LuaPlus::LuaState::Create(true);
    luaL_dostring(engine, "engineGlobal = 'scene'");
    g_engineState = engine;
    g_engineReleases = 0;
    LuaPlus::LuaStateLender lender;
    lender.currentState = [] { return g_engineState; };
    lender.release = [] { ++g_engineReleases; };
    LuaPlus::setLuaStateLender(lender);
    {
        LuaScriptsMgr mgr;
        mgr.Init();
        EXPECT_EQ(mgr.getState(), engine);
        EXPECT_TRUE(mgr.isBorrowed());
        EXPECT_EQ(eval(mgr.getState(), "engineGlobal"), "scene");
    }
    EXPECT_EQ(g_engineReleases, 1);
    {
        LuaScriptsMgr mgr;
        mgr.Init();
        g_engineState = nullptr;  // no instance current any more: left alone
    }
    EXPECT_EQ(g_engineReleases, 1);
    {
        LuaScriptsMgr mgr;  // no instance current at Init: an own state
        mgr.Init();
        EXPECT_NE(mgr.getState(), engine);
        EXPECT_FALSE(mgr.isBorrowed());
    }
    LuaPlus::setLuaStateLender(LuaPlus::LuaStateLender());
    LuaPlus::LuaState::Close(engine);
}

}  // namespace

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Effect handles on different threads open their states at the same time; the
// module opening is serialised and every state comes out complete.
TEST(LuaScriptHostThreads, StatesOpenConcurrently) {
    constexpr int kThreads = 4;
    std::mutex lock;
    std::condition_variable go;
    bool started = false;
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            {
                std::unique_lock<std::mutex> l(lock);
                go.wait(l, [&] { return started; });
            }
            LuaScriptsMgr mgr;
            mgr.Init();
            results[i] = eval(mgr.getState(), "type(Calvorine.TouchEvent) .. type(cjson) .. Calvorine.getSDKVersion()");
        });
    }
    {
        std::lock_guard<std::mutex> l(lock);
        started = true;
    }
    go.notify_all();
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, "tabletable9.6.0");
}

}  // namespace
