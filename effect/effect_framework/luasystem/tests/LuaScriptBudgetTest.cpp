// Hostile package scripts in one script host: a script that loops, hogs memory,
// reads the standard input, changes the locale or writes into another package
// is refused or ended and stays disabled, while a healthy script beside it
// keeps running its frame callback.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <clocale>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Lua/LuaBudget.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "foundation/Lua/LuaScriptPath.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/testing/LogCapture.h"

namespace fs = std::filesystem;
using calv_lua_test::threadCpuSeconds;
using calv_lua_test::writeFile;
using VQE::LuaEventBase;

namespace {

struct BudgetTestHost : LuaEventBase {
    const char* getClassName() const override { return "BudgetTestHost"; }
};
struct BudgetTestScript : LuaEventBase {
    const char* getClassName() const override { return "BudgetTestScript"; }
    int getClassType() const override { return kClassTypeFeature; }
};

constexpr size_t kMemoryBudget = size_t{24} << 20;
constexpr long long kInstructionBudget = 2000000;

// A healthy package: counts its frame callbacks in a global.
const char* const kHealthy = R"(
EventHandles = { onUpdate = function(self, t) healthyFrames = (healthyFrames or 0) + 1 end }
)";

class LuaScriptBudget : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        using VQE::script::ClassBuilder;
        ClassBuilder<BudgetTestScript>("Test::BudgetTestScript", "BudgetTestScript").base<LuaEventBase>().done();
    }
    void SetUp() override {
        VQE::LuaBudget::setDefaults(kMemoryBudget, kInstructionBudget);
        host = std::make_unique<BudgetTestHost>();
        host->scriptsMgr().Init();
        VQE::LuaBudget::setDefaults(VQE::LuaBudget::kDefaultMemoryBytes, VQE::LuaBudget::kDefaultInstructions);
        root = calv_lua_test::scratchDir("budget");
    }
    void TearDown() override {
        scripts.clear();  // script objects go before the state they use
        host.reset();
    }
    // A package folder with `script` as its event.lua, loaded into a new script object.
    BudgetTestScript* load(const std::string& name, const std::string& script) {
        const fs::path folder = root / name;
        writeFile(folder / "event.lua", script);
        writeFile(folder / "data.txt", "own data");
        scripts.push_back(std::make_unique<BudgetTestScript>());
        scripts.back()->initWithlua(host.get(), folder.string() + "/");
        return scripts.back().get();
    }
    // One frame's callbacks of every loaded script.
    void frame() {
        for (auto& s : scripts) s->scriptUpdate(nullptr, 0.033);
    }
    std::string global(const char* name) {
        return calv_lua_test::run(host->scriptsMgr().getState(), std::string("return ") + name);
    }

    std::unique_ptr<BudgetTestHost> host;
    std::vector<std::unique_ptr<BudgetTestScript>> scripts;
    fs::path root;
};

TEST_F(LuaScriptBudget, OffendingScriptsAreEndedAndStayDisabledWhileOthersRun) {
    struct Row {
        const char* what;
        std::string script;
        bool loads;  // the script survives its load (the offence is in its handler)
        // The offence disables the script (budgets, refused file access);
        // refusals that only fail the call (a missing function, an empty
        // input) leave it running, as any script error does.
        bool disables = true;
        // The offence stalls inside C (matching, string interning): the frame
        // that meets it must still end within a second.
        bool stallsInC = false;
    };
    // Another package loaded into the same state: its folder is on the
    // state's list, yet no other script may reach it.
    const std::string other = (root / "healthy").string() + "/";
    const std::vector<Row> rows = {
        {"loop at load", "while true do end", false},
        {"loop caught by pcall at load", "while true do pcall(function() while true do end end) end", false},
        {"loop in a handler",
         "EventHandles = { onUpdate = function(self) hits = (hits or 0) + 1 while true do end end }", true},
        {"allocation past the budget",
         "EventHandles = { onUpdate = function(self) hits = (hits or 0) + 1 local t = {} "
         "for i = 1, 1e9 do t[i] = string.rep('x', 4096) .. i end end }",
         true},
        {"one huge string", "EventHandles = { onUpdate = function(self) hits = (hits or 0) + 1 "
                            "local s = string.rep('x', 1e9) end }",
         true},
        {"io.read of standard input",
         "EventHandles = { onUpdate = function(self) hits = (hits or 0) + 1 "
         "assert(io.read() ~= nil, 'no input') end }",
         true, false},
        {"io.lines of standard input",
         "EventHandles = { onUpdate = function(self) hits = (hits or 0) + 1 "
         "for l in io.lines() do error('read a line') end end }",
         true, false},
        {"os.setlocale", "EventHandles = { onUpdate = function(self) hits = (hits or 0) + 1 "
                         "os.setlocale('C', 'all') end }",
         true, false},
        {"write into another package",
         "EventHandles = { onUpdate = function(self) hits = (hits or 0) + 1 "
         "assert(io.open('" + other + "event.lua', 'w'), 'refused') end }",
         true},
        {"read of another package",
         "EventHandles = { onUpdate = function(self) hits = (hits or 0) + 1 "
         "assert(io.open('" + other + "event.lua'), 'refused') end }",
         true},
        {"backtracking pattern",
         "EventHandles = { onUpdate = function(self) hits = (hits or 0) + 1 "
         "string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b') end }",
         true, true, true},
        {"backtracking gsub caught by pcall",
         "EventHandles = { onUpdate = function(self) hits = (hits or 0) + 1 "
         "while true do pcall(string.gsub, string.rep('a', 20000), '.-.-.-b', '') end end }",
         true, true, true},
        // Strings this long hash only every 33rd character: these differ
        // elsewhere, so all land in one chain of the state's string table.
        {"colliding string keys",
         "EventHandles = { onUpdate = function(self) hits = (hits or 0) + 1 "
         "local head, t = string.rep('x', 1000), {} "
         "for i = 1, 1e9 do t[head .. string.format('%08d', i) .. string.rep('y', 16)] = i end end }",
         true, true, true},
    };
    BudgetTestScript* healthy = load("healthy", kHealthy);
    ASSERT_TRUE(healthy->hasScript());
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    int frames = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        calv_test::LogCapture log;
        // Each offender counts its calls in a global of its own ("hits" renamed):
        // those that stay enabled keep counting in later rows.
        const std::string hits = "hits" + std::to_string(scripts.size());
        std::string script = row.script;
        for (size_t at = script.find("hits"); at != std::string::npos; at = script.find("hits", at + hits.size()))
            script.replace(at, 4, hits);
        BudgetTestScript* bad = load(std::string("bad_") + std::to_string(scripts.size()), script);
        EXPECT_EQ(bad->hasScript(), row.loads);
        // The budget counts this thread's CPU time, so the bound does too: a
        // loaded machine stretches wall time without the script running longer.
        const double start = threadCpuSeconds();
        frame();
        ++frames;
        if (row.stallsInC) {
            EXPECT_LT(threadCpuSeconds() - start, 1.0);
        }
        if (row.loads) {
            EXPECT_EQ(global(hits.c_str()), "1") << log.text();
        }
        frame();  // the next frame: the offender is not called again, the healthy script is
        ++frames;
        if (row.loads) {
            EXPECT_EQ(global(hits.c_str()), row.disables ? "1" : "2") << "the offending handler ran again";
            EXPECT_EQ(bad->hasScript(), !row.disables);
        }
        EXPECT_EQ(global("healthyFrames"), std::to_string(frames));
        EXPECT_LT(VQE::LuaBudget::memoryInUse(host->scriptsMgr().getState()), kMemoryBudget);
    }
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
    std::string text;
    ASSERT_TRUE(VQE::LuaScriptPath::readText(other + "event.lua", &text));
    EXPECT_EQ(text, kHealthy) << "the other package's script was not written";
    EXPECT_EQ(calv_lua_test::run(host->scriptsMgr().getState(), "return 1 + 1"), "2") << "the state stays usable";
}

TEST_F(LuaScriptBudget, OverBudgetScriptsAreLoggedAndDisabled) {
    calv_test::LogCapture log;
    BudgetTestScript* looping = load("looping", "EventHandles = { onUpdate = function(self) while true do end end }");
    ASSERT_TRUE(looping->hasScript());
    frame();
    EXPECT_FALSE(looping->hasScript());
    EXPECT_TRUE(log.contains("instruction budget")) << log.text();
    EXPECT_TRUE(log.contains("disabled")) << log.text();
    BudgetTestScript* hog =
        load("hog", "EventHandles = { onUpdate = function(self) local s = string.rep('x', 1e9) end }");
    frame();
    EXPECT_FALSE(hog->hasScript());
    EXPECT_TRUE(log.contains("memory past its budget")) << log.text();
}

// A script's own folder stays readable (and only readable) to its calls.
TEST_F(LuaScriptBudget, EachScriptReadsItsOwnFolderOnly) {
    BudgetTestScript* a = load("a", R"(
EventHandles = { onUpdate = function(self)
  local f = io.open(foloerPath .. 'data.txt') ownRead = f and f:read('*a') if f then f:close() end
end })");
    frame();
    EXPECT_TRUE(a->hasScript());
    EXPECT_EQ(global("ownRead"), "own data");
}

}  // namespace
