#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <string>

#include "foundation/Lua/LuaSandbox.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/testing/LogCapture.h"

namespace fs = std::filesystem;
using calv_lua_test::run;
using calv_test::LogCapture;
using calv_lua_test::writeFile;

namespace {

// One package folder (allowed) beside an outside folder, both with scripts and data.
class LuaSandboxTest : public calv_lua_test::LuaStateTest<::testing::TestWithParam<std::string>> {
protected:
    void SetUp() override {
        LuaStateTest::SetUp();
        root = calv_lua_test::scratchDir("sandbox_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        pkg = root / GetParam();
        outside = root / "outside";
        writeFile(pkg / "data.txt", "inside data");
        writeFile(pkg / "inner.lua", "innerRan = (innerRan or 0) + 1; return 'inner'");
        writeFile(pkg / "lib" / "mod.lua", "return { value = 'mod' }");
        writeFile(pkg / "lib" / "pkg" / "init.lua", "return { value = 'init' }");
        writeFile(outside / "secret.txt", "secret");
        writeFile(outside / "evil.lua", "evilRan = true; return 'evil'");
        writeFile(root / "evil.lua", "evilRan = true; return 'evil'");
        fs::create_symlink(outside / "secret.txt", pkg / "link.txt");
        fs::create_directory_symlink(outside, pkg / "linkdir");

        ASSERT_TRUE(mgr.addPackageFolder(pkg.string()));
        std::string setup = "foloerPath = " + VQE::LuaSandbox::quoteLuaString(pkg.string() + "/") +
                            "\noutsidePath = " + VQE::LuaSandbox::quoteLuaString(outside.string() + "/") +
                            "\nrootPath = " + VQE::LuaSandbox::quoteLuaString(root.string() + "/");
        ASSERT_TRUE(mgr.DoString(setup.c_str()));
    }

    fs::path root, pkg, outside;
};

TEST_P(LuaSandboxTest, LegitimateFileAccessInsideThePackageWorks) {
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"local f = io.open(foloerPath .. 'data.txt') local s = f:read('*a') f:close() return s", "inside data"},
        {"local f = io.open(foloerPath .. 'lib/../data.txt', 'rb') local s = f:read('*a') f:close() return s",
         "inside data"},
        {"for l in io.lines(foloerPath .. 'data.txt') do return l end", "inside data"},
        {"local f = io.open(foloerPath .. 'data.txt', 'r') local s = f:read('*l') f:close() return s", "inside data"},
        {"return require('lib.mod').value", "mod"},
        {"return require('lib.pkg').value", "init"},
        {"return require('cjson').encode({1})", "[1]"},
        {"return dofile(foloerPath .. 'inner.lua')", "inner"},
        {"return loadfile(foloerPath .. 'inner.lua')()", "inner"},
        {"return Calvorine.include(foloerPath .. 'inner.lua')", "inner"},
        {"return loadstring('return 1 + 1')()", "2"},
        {"local parts = {'return ', '3'} local i = 0 "
         "return load(function() i = i + 1 return parts[i] end)()",
         "3"},
        {"return os.time() > 0 and os.clock() >= 0 and os.date('%Y') ~= nil", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), c.expected) << c.code;
    EXPECT_EQ(run(L, "return innerRan"), "3");
}

TEST_P(LuaSandboxTest, EscapesFailCleanly) {
    LogCapture log;
    // Each snippet answers "blocked" when the attempt failed as it should.
    struct Case {
        const char* what;
        const char* code;
    };
    const Case cases[] = {
        {"io.popen", "return io.popen == nil and 'blocked'"},
        {"os.exit", "return os.exit == nil and 'blocked'"},
        {"os.remove", "return os.remove == nil and 'blocked'"},
        {"os.rename", "return os.rename == nil and 'blocked'"},
        {"os.tmpname", "return os.tmpname == nil and 'blocked'"},
        {"os.getenv", "return os.getenv == nil and 'blocked'"},
        {"os.execute", "return select('#', os.execute('echo escaped')) == 0 and 'blocked'"},
        {"package.loadlib", "return package.loadlib == nil and 'blocked'"},
        {"debug library", "return debug == nil and package.loaded.debug == nil and 'blocked'"},
        {"newproxy", "return newproxy == nil and 'blocked'"},
        {"C module", "return not pcall(require, 'socket.core') and 'blocked'"},
        {"C module after cpath change",
         "package.cpath = '/usr/lib/x86_64-linux-gnu/lua/5.1/?.so' return not pcall(require, 'mime.core') and 'blocked'"},
        {"Lua module after path change",
         "package.path = outsidePath .. '?.lua' return not pcall(require, 'evil') and 'blocked'"},
        {"require of a relative path outside", "return not pcall(require, '../outside/evil') and 'blocked'"},
        {"require of an absolute path outside",
         "return not pcall(require, (outsidePath .. 'evil'):gsub('%.lua$', '')) and 'blocked'"},
        {"io.open ../x", "return io.open('../x') == nil and 'blocked'"},
        {"io.open up from the package", "return io.open(foloerPath .. '../outside/secret.txt') == nil and 'blocked'"},
        {"io.open absolute outside", "return io.open(outsidePath .. 'secret.txt') == nil and 'blocked'"},
        {"io.open for writing outside",
         "return io.open(outsidePath .. 'new.txt', 'w') == nil and 'blocked'"},
        {"io.open for writing inside", "return io.open(foloerPath .. 'out.txt', 'w') == nil and 'blocked'"},
        {"io.open for appending inside", "return io.open(foloerPath .. 'data.txt', 'a') == nil and 'blocked'"},
        {"io.open for updating inside", "return io.open(foloerPath .. 'data.txt', 'r+') == nil and 'blocked'"},
        {"io.output inside", "return not pcall(io.output, foloerPath .. 'made.txt') and 'blocked'"},
        {"io.read of standard input", "return io.read() == nil and io.read('*a') == '' and 'blocked'"},
        {"io.lines of standard input", "for l in io.lines() do return l end return 'blocked'"},
        {"io.stdin", "return io.stdin == nil and 'blocked'"},
        {"os.setlocale", "return os.setlocale == nil and 'blocked'"},
        {"io.open through a file link", "return io.open(foloerPath .. 'link.txt') == nil and 'blocked'"},
        {"io.open through a folder link", "return io.open(foloerPath .. 'linkdir/secret.txt') == nil and 'blocked'"},
        {"io.lines outside", "return not pcall(io.lines, outsidePath .. 'secret.txt') and 'blocked'"},
        {"io.input outside", "return not pcall(io.input, outsidePath .. 'secret.txt') and 'blocked'"},
        {"io.output outside", "return not pcall(io.output, outsidePath .. 'made.txt') and 'blocked'"},
        {"dofile outside", "return not pcall(dofile, outsidePath .. 'evil.lua') and 'blocked'"},
        {"dofile of standard input", "return not pcall(dofile) and 'blocked'"},
        {"loadfile outside", "return loadfile(foloerPath .. '../evil.lua') == nil and 'blocked'"},
        {"include outside", "return select('#', Calvorine.include(outsidePath .. 'evil.lua')) == 0 and 'blocked'"},
        {"bytecode through loadstring",
         "return loadstring(string.dump(function() return 1 end)) == nil and 'blocked'"},
        {"bytecode through load",
         "local s = string.dump(function() return 1 end) local done = false "
         "return load(function() if done then return nil end done = true return s end) == nil and 'blocked'"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(L, c.code), "blocked") << c.what;
    EXPECT_EQ(run(L, "return evilRan"), "nil");
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_FALSE(fs::exists(outside / "made.txt"));
    EXPECT_FALSE(fs::exists(pkg / "out.txt"));
    EXPECT_FALSE(fs::exists(pkg / "made.txt"));
    EXPECT_GE(log.count("script file access refused"), 10) << log.text();
    // The state is still fully usable afterwards.
    EXPECT_EQ(run(L, "return require('lib.mod').value"), "mod");
}

TEST_P(LuaSandboxTest, NothingIsAllowedBeforeAFolderIsAdded) {
    LuaScriptsMgr fresh;
    fresh.Init();
    std::string code = "return io.open(" + VQE::LuaSandbox::quoteLuaString((pkg / "data.txt").string()) + ") == nil";
    EXPECT_EQ(run(fresh.getState(), code), "true");
    EXPECT_FALSE(VQE::LuaSandbox::addAllowedFolder(nullptr, pkg.string()));
}

// Plain folder names and one holding a quote, a backslash and Lua syntax.
INSTANTIATE_TEST_SUITE_P(LuaSandbox, LuaSandboxTest,
                         ::testing::Values(std::string("pkg"), std::string("pk\"g\\x'; os.exit() --")),
                         [](const auto& info) { return info.index == 0 ? std::string("Plain") : std::string("Quoted"); });

}  // namespace
