// The script host's manager: loading with its class cache, instance and
// global calls, parameters, the require search, the include functions, the
// sandbox and the budgets, all on a real interpreter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/Lua/LuaSandbox.h"
#include "foundation/tests/EngineLogCapture.h"
#include "platform/gl/testing/ImageCompare.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/tests/ScriptHostFixture.h"

namespace fs = std::filesystem;

namespace calv_testing {
namespace {

const char* const kPackageId = "0123456789abcdef0123456789abcdef";

std::string text(const Variant& v) { return v.isNil() ? "nil" : v.toString(); }

using LuaManagerTest = ScriptHostTest;

TEST_F(LuaManagerTest, LoadingRunsTheFileOnceAndNewForEveryLoad) {
    SharePtr<Script> a = m_host->load(script("main.lua"));
    SharePtr<Script> b = m_host->load(script("main.lua"));
    ASSERT_TRUE(a.get() && b.get());
    EXPECT_EQ(a->getLoadState(), SCRIPT_LOADED);
    EXPECT_EQ(b->getLoadState(), SCRIPT_LOADED);
    EXPECT_NE(a->getRef(), b->getRef());
    EXPECT_EQ(run("return loadCount"), "1");
    EXPECT_EQ(run("return newCount"), "2");
    EXPECT_EQ(m_host->getLiveCount(), 2);
    // Every script sees its package folder with a trailing "/".
    EXPECT_EQ(text(m_host->getParameter(a.get(), "folder")), scriptPackageDir());
    m_host->clear();
    m_host->load(script("main.lua"));
    EXPECT_EQ(run("return loadCount"), "2");
    EXPECT_EQ(run("return newCount"), "3");
}

TEST_F(LuaManagerTest, LoadFailuresMarkTheRecordAndNameTheScript) {
    struct Case {
        const char* file;
        std::string message;
    };
    const Case cases[] = {
        {"missing.lua", "error:" + script("missing.lua") + " is empty"},
        {"empty.lua", "error:" + script("empty.lua") + " is empty"},
        {"noexports.lua", "error:noexports not found in exports."},
        {"nonew.lua", "error:function 'new' not found in nonew."},
        {"raise.lua", std::string("/") + kPackageId + "/scripts/raise.lua:2: raised in include"},
    };
    for (const Case& c : cases) {
        EngineLogCapture log;
        SharePtr<Script> s = m_host->load(script(c.file));
        ASSERT_TRUE(s.get()) << c.file;
        EXPECT_EQ(s->getLoadState(), SCRIPT_LOAD_FAILED) << c.file;
        EXPECT_EQ(log.count(c.message), 1) << c.file << "\n" << ::testing::PrintToString(log.lines());
    }
    EXPECT_EQ(m_host->getLiveCount(), 0);
    EngineLogCapture log;
    EXPECT_EQ(m_host->load(std::string()).get(), nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:!path.empty()"), 1);
}

TEST_F(LuaManagerTest, AFileWithoutPackageFolderHasAnEmptyChunkName) {
    const fs::path dir = fs::path(platform::testing::scratchDir("script_host", "plain"));
    std::ofstream(dir / "plain.lua") << "local c = {} c.__index = c\n"
                                        "function c.new() return setmetatable({ folder = foloerPath }, c) end\n"
                                        "function c:where() error('here') end\n"
                                        "return { plain = c }\n";
    SharePtr<Script> s = m_host->load((dir / "plain.lua").string());
    ASSERT_EQ(s->getLoadState(), SCRIPT_LOADED);
    EXPECT_EQ(text(m_host->getParameter(s.get(), "folder")), (dir / "plain.lua").string() + "/");
    EngineLogCapture log;
    m_host->call(s.get(), "where");
    // The error position carries the (empty) chunk name only.
    EXPECT_EQ(log.count("error:where\n[string \"\"]:3: here"), 1) << ::testing::PrintToString(log.lines());
}

TEST_F(LuaManagerTest, CallsPassArgumentsAfterSelfAndSkipNullOnes) {
    SharePtr<Script> s = m_host->load(script("main.lua"));
    EXPECT_EQ(text(m_host->call(s.get(), "echo")), "0:");
    EXPECT_EQ(text(m_host->call(s.get(), "echo", Variant(1), Variant("b"))), "2:1,b");
    const Variant a(1), c(3);
    EXPECT_EQ(text(m_host->_call(s.get(), "echo", &a, nullptr, &c, nullptr, nullptr)), "2:1,3");
    EXPECT_EQ(static_cast<double>(m_host->call(s.get(), "add", Variant(2), Variant(3.5))), 5.5);
    EXPECT_TRUE(m_host->hasMethod(s.get(), "add"));
    EXPECT_FALSE(m_host->hasMethod(s.get(), "value"));
    m_host->setParameter(s.get(), "value", Variant("set"));
    EXPECT_EQ(text(m_host->getParameter(s.get(), "value")), "set");
}

TEST_F(LuaManagerTest, FailedAndImpossibleCallsAnswerNilAndKeepTheStack) {
    LELogSystem::instance()->SetLogLevel(0, LE_LOG_VERBOSE);
    SharePtr<Script> s = m_host->load(script("main.lua"));
    const int top = lua_gettop(L);
    {
        EngineLogCapture log;
        EXPECT_TRUE(m_host->call(s.get(), "fail").isNil());
        EXPECT_EQ(log.count("error:fail"), 1);
        EXPECT_EQ(log.count("boom"), 2) << "the traceback line and the call's line";
        EXPECT_EQ(log.count("lua panda error"), 1);
    }
    {
        EngineLogCapture log;
        EXPECT_TRUE(m_host->call(s.get(), "value").isNil());
        EXPECT_EQ(log.count("'value' is not a function."), 1);
    }
    // An unloaded record (reference -1) and a missing global table.
    m_host->unLoad(s.get());
    EXPECT_EQ(s->getRef(), -1);
    EXPECT_EQ(s->getLoadState(), SCRIPT_NOT_LOADED);
    {
        EngineLogCapture log;
        EXPECT_TRUE(m_host->call(s.get(), "echo").isNil());
        EXPECT_TRUE(m_host->callGlobal("NoSuchTable", "f", Variant(), Variant(), Variant(), Variant(), Variant()).isNil());
        EXPECT_EQ(log.count("'echo' is not a function."), 1);
        EXPECT_EQ(log.count("'f' is not a function."), 1);
    }
    EXPECT_EQ(lua_gettop(L), top);
    LELogSystem::instance()->SetLogLevel(0, LE_LOG_INFO);
}

TEST_F(LuaManagerTest, GlobalCallsReachQuorTablesAsMethods) {
    run("Quor.Game = { scale = 2 } function Quor.Game:mul(a, b, c, d, e) "
        "return self.scale * a * b + (c == nil and 1 or 0) end");
    EXPECT_EQ(static_cast<double>(m_host->callGlobal("Game", "mul", Variant(3), Variant(4), Variant(), Variant(),
                                                     Variant())),
              25.0);
}

TEST_F(LuaManagerTest, GarbageCollectsWhileScriptsLiveAndOnceAfterTheLast) {
    EXPECT_FALSE(m_host->isDirty());
    SharePtr<Script> s = m_host->load(script("counter.lua"));
    EXPECT_EQ(m_host->getLiveCount(), 1);
    EXPECT_EQ(m_host->getLastCount(), 0);
    m_host->unLoad(s.get());
    EXPECT_TRUE(m_host->isDirty());
    EXPECT_EQ(m_host->getLiveCount(), 0);
    EXPECT_EQ(m_host->getLastCount(), 1);
    m_host->garbageCollect();
    EXPECT_FALSE(m_host->isDirty());
    EXPECT_EQ(m_host->getLastCount(), 0);
}

TEST_F(LuaManagerTest, TweenReferencesKeepTheFirstPerScene) {
    auto* scene = reinterpret_cast<Scene*>(0x10);
    EXPECT_EQ(m_host->getTweenRef(scene), -1);
    m_host->register_tweenRef(scene, 5);
    m_host->register_tweenRef(scene, 6);
    EXPECT_EQ(m_host->getTweenRef(scene), 5);
    m_host->removeTweenRef(scene);
    EXPECT_EQ(m_host->getTweenRef(scene), -1);
}

TEST_F(LuaManagerTest, RequireSearchesThePackagePathThenLuaThenLuaDebug) {
    const std::string pathP = scriptPackageDir() + "scripts/";
    m_host->setPackagePath(pathP);
    EXPECT_EQ(run("return require('a.b')"), "P/a/b");         // P/a/b.lua before P/lua/a/b.lua
    EXPECT_EQ(run("return require('a.c')"), "P/lua/a/c");     // P/lua/a/c.lua
    EXPECT_EQ(run("return require('a.d')"), "luaDebug/a/d");  // <package>/luaDebug/a/d.lua
    EXPECT_EQ(run("return pcall(require, 'a.none')"), "false");
    const int top = lua_gettop(L);
    {
        EngineLogCapture log;
        m_host->setPackagePath(pathP);
        EXPECT_EQ(log.count("has been add to package.path"), 1);
    }
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(run("local _, n = string.gsub(package.path, 'lua/%?%.lua', '') return n"), "1");
}

TEST_F(LuaManagerTest, IncludesResolveRelativeToTheCallerAndReturnErrors) {
    SharePtr<Script> s = m_host->load(script("main.lua"));
    EXPECT_EQ(text(m_host->call(s.get(), "useUtil")), "util:0");
    const std::string raise = VQE::LuaSandbox::quoteLuaString(script("raise"));
    EngineLogCapture log;
    EXPECT_EQ(text(m_host->call(s.get(), "run", Variant("return include(" + raise + ")"))),
              std::string("/") + kPackageId + "/scripts/raise.lua:2: raised in include");
    EXPECT_EQ(log.lines().size(), 0u) << ::testing::PrintToString(log.lines());
    const std::string inner = VQE::LuaSandbox::quoteLuaString(script("inner.lua"));
    EXPECT_EQ(text(m_host->call(s.get(), "run", Variant("return includeAbsolutePath(" + inner + ")"))), "inner");
    EXPECT_EQ(text(m_host->call(s.get(), "run", Variant("return include('/nonexistent/x.lua')"))),
              "/nonexistent/x.lua");
}

// The hostile world: a package (its folder name beginning with 32 hex
// digits, optionally with a quote in it) beside an outside folder.
class LuaManagerSandboxTest : public ScriptHostTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        root = fs::path(platform::testing::scratchDir("script_host", "sandbox" + std::to_string(GetParam().size())));
        pkg = root / (std::string(kPackageId) + GetParam());
        outside = root / "outside";
        fs::create_directories(pkg / "lib");
        fs::create_directories(outside);
        std::ofstream(pkg / "data.txt") << "inside data";
        std::ofstream(pkg / "inner.lua") << "return 'inner'";
        std::ofstream(pkg / "lib" / "mod.lua") << "return { value = 'mod' }";
        std::ofstream(outside / "secret.txt") << "secret";
        std::ofstream(outside / "evil.lua") << "evilRan = true; return 'evil'";
        fs::create_symlink(outside / "secret.txt", pkg / "link.txt");
        fs::create_directory_symlink(outside, pkg / "linkdir");
        fs::copy_file(script("main.lua"), pkg / "main.lua");
        m_host->setPackagePath(pkg.string() + "/");
        probe = m_host->load((pkg / "main.lua").string());
        ASSERT_EQ(probe->getLoadState(), SCRIPT_LOADED);
    }
    void TearDown() override {
        probe = nullptr;
        ScriptHostTest::TearDown();
    }
    std::string inProbe(const std::string& code) {
        const std::string setup = "local outsidePath = " + VQE::LuaSandbox::quoteLuaString(outside.string() + "/") +
                                  " local pkgPath = " + VQE::LuaSandbox::quoteLuaString(pkg.string() + "/") + "\n";
        return text(m_host->call(probe.get(), "run", Variant(setup + code)));
    }
    fs::path root, pkg, outside;
    SharePtr<Script> probe;
};

TEST_P(LuaManagerSandboxTest, LegitimateCallsWork) {
    EXPECT_EQ(text(m_host->getParameter(probe.get(), "folder")), pkg.string() + "/");
    EXPECT_EQ(inProbe("local f = io.open(pkgPath .. 'data.txt') local s = f:read('*a') f:close() return s"),
              "inside data");
    EXPECT_EQ(inProbe("return include(pkgPath .. 'inner.lua')"), "inner");
    EXPECT_EQ(inProbe("return require('lib.mod').value"), "mod");
    EXPECT_EQ(inProbe("return #Quor.split('a,b,,c', ',')"), "3");
}

TEST_P(LuaManagerSandboxTest, EscapesFailAndStopTheScript) {
    const char* const escapes[] = {
        "return select('#', os.execute('echo escaped')) == 0 and 'blocked'",
        "return io.popen == nil and 'blocked'",
        "return debug == nil and 'blocked'",
        "return loadstring(string.dump(function() return 1 end)) == nil and 'blocked'",
        "return include(outsidePath .. 'evil.lua') ~= 'evil' and 'blocked'",
        "return io.open(outsidePath .. 'secret.txt') == nil and 'blocked'",
        "return io.open(pkgPath .. 'link.txt') == nil and 'blocked'",
        "return not pcall(require, 'linkdir.evil') and 'blocked'",
        "return not pcall(require, '..outside.evil') and 'blocked'",
    };
    for (const char* code : escapes) {
        // A refused file access disables the script: load a fresh one per case.
        probe = m_host->load((pkg / "main.lua").string());
        EXPECT_EQ(inProbe(code), "blocked") << code;
    }
    EXPECT_EQ(run("return evilRan"), "nil");
    // Reaching outside ended the script: it is not called again.
    probe = m_host->load((pkg / "main.lua").string());
    EngineLogCapture log;
    inProbe("return io.open(outsidePath .. 'secret.txt')");
    EXPECT_EQ(log.count("it is not called again"), 1) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(inProbe("return 'again'"), "nil");
    EXPECT_EQ(probe->getLoadState(), SCRIPT_LOAD_FAILED);
}

INSTANTIATE_TEST_SUITE_P(Folders, LuaManagerSandboxTest,
                         ::testing::Values(std::string("_pkg"), std::string("_pk\"g\\x'; os.exit() --")),
                         [](const auto& info) { return info.index == 0 ? std::string("Plain") : std::string("Quoted"); });

// Small budgets, so a runaway script is ended quickly.
class LuaManagerBudgetTest : public ScriptHostTest {
protected:
    void SetUp() override {
        VQE::LuaBudget::setDefaults(size_t{24} << 20, 2000000);
        ScriptHostTest::SetUp();
    }
    void TearDown() override {
        ScriptHostTest::TearDown();
        VQE::LuaBudget::setDefaults(VQE::LuaBudget::kDefaultMemoryBytes, VQE::LuaBudget::kDefaultInstructions);
    }
};

TEST_F(LuaManagerBudgetTest, ARunawayScriptIsEndedAndOthersKeepRunning) {
    {
        EngineLogCapture log;
        SharePtr<Script> spin = m_host->load(script("spin.lua"));
        EXPECT_EQ(spin->getLoadState(), SCRIPT_LOAD_FAILED);
        EXPECT_EQ(log.count("instruction budget"), 2) << ::testing::PrintToString(log.lines());
    }
    SharePtr<Script> looper = m_host->load(script("looper.lua"));
    SharePtr<Script> counter = m_host->load(script("counter.lua"));
    {
        EngineLogCapture log;
        EXPECT_TRUE(m_host->call(looper.get(), "onUpdate", Variant(0.016), Variant(0.0)).isNil());
        EXPECT_EQ(log.count("it is not called again"), 1);
    }
    EXPECT_EQ(static_cast<int>(m_host->call(counter.get(), "onUpdate", Variant(0.016), Variant(0.0))), 1);
    // Next frame: the looper is skipped, the counter runs.
    EXPECT_TRUE(m_host->call(looper.get(), "onUpdate", Variant(0.016), Variant(0.016)).isNil());
    EXPECT_EQ(static_cast<int>(m_host->call(counter.get(), "onUpdate", Variant(0.016), Variant(0.016))), 2);
    EXPECT_EQ(run("return looperRuns"), "1");
}

TEST_F(LuaManagerBudgetTest, AnAllocationPastTheMemoryBudgetFailsOnlyThatCall) {
    SharePtr<Script> hog = m_host->load(script("hog.lua"));
    SharePtr<Script> counter = m_host->load(script("counter.lua"));
    EngineLogCapture log;
    EXPECT_TRUE(m_host->call(hog.get(), "onUpdate").isNil());
    EXPECT_EQ(log.count("memory past its budget"), 1) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(static_cast<int>(m_host->call(counter.get(), "onUpdate")), 1);
    EXPECT_LT(VQE::LuaBudget::memoryInUse(L), size_t{8} << 20);
}

TEST_F(LuaManagerTest, TheFactoryMakesTheEngineInstancesManager) {
    LuaManager::registerScriptHost();
    std::function<void(void*)> callback = [](void* state) {
        lua_State* S = static_cast<lua_State*>(state);
        lua_pushstring(S, "bound");
        lua_setglobal(S, "fromCallback");
    };
    SharePtr<ScriptManager> made(ScriptManager::createScriptManager(&callback));
    auto* host = dynamic_cast<LuaManager*>(made.get());
    ASSERT_NE(host, nullptr);
    host->init();
    lua_getglobal(host->getState(), "fromCallback");
    EXPECT_STREQ(lua_tostring(host->getState(), -1), "bound");
    lua_pop(host->getState(), 1);
    EXPECT_STREQ(host->getRTTI()->getName().c_str(), "LuaManager");
    EXPECT_STREQ(host->getRTTI()->getParent()->getName().c_str(), "ScriptManager");
    host->deinit();

    // An engine instance made now gets this host, with its singletons bound.
    Quorer* engine = m_manager->createQuorer();
    {
        QuorerSetter current(engine);
        engine->init();
        auto* own = dynamic_cast<LuaManager*>(engine->getScriptManager());
        ASSERT_NE(own, nullptr);
        lua_State* S = own->getState();
        ASSERT_EQ(luaL_loadstring(S, "return type(Quor.PrefabManager) == 'userdata' and "
                                     "type(Quor.AppInfo) == 'userdata' and type(Quor.Ease) == 'table'"),
                  0);
        ASSERT_EQ(lua_pcall(S, 0, 1, 0), 0);
        EXPECT_TRUE(lua_toboolean(S, -1));
        lua_pop(S, 1);
    }
    m_manager->destroyQuorer(engine);
    ScriptManager::registerFactory(nullptr);
}

TEST_F(LuaManagerTest, DebugConnectRunsOnlyAnExistingFileInsideAPackage) {
    const fs::path dir = fs::path(platform::testing::scratchDir("script_host", std::string(kPackageId) + "_dbg"));
    fs::create_directories(dir / ".vscode");
    std::ofstream(dir / ".vscode" / "DebugConnect.MarkGen.lua") << "debugConnected = true";
    EXPECT_FALSE(m_host->debug_connect(dir.string()));  // not a package folder of this host
    m_host->allowFolder(dir.string());
    EXPECT_TRUE(m_host->debug_connect(dir.string()));
    EXPECT_EQ(run("return debugConnected"), "true");
    EXPECT_FALSE(m_host->debug_connect((dir / "none").string()));
}

}  // namespace
}  // namespace calv_testing
