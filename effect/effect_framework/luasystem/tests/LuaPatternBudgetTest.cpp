// The sandbox's pattern functions: they answer exactly what the string library
// answers, and a pattern whose matching would run past the script's budget
// (or nest past the library's stack) raises a script error at once.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "foundation/Lua/LuaBudget.h"
#include "foundation/Lua/LuaPatternCost.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"

namespace {

using calv_lua_test::run;

class LuaPatternBudget : public calv_lua_test::LuaStateTest<> {};

// Results of the sandboxed functions against the plain library in a state of its own.
TEST_F(LuaPatternBudget, MatchingAnswersWhatTheLibraryAnswers) {
    lua_State* plain = luaL_newstate();
    ASSERT_NE(plain, nullptr);
    luaL_openlibs(plain);
    const char* const snippets[] = {
        "return table.concat({string.find('hello world', 'o w')}, ',')",
        "return table.concat({string.find('hello world', '(o)(r?)', 6)}, ',')",
        "return table.concat({string.find('hello world', 'l+', -4)}, ',')",
        "return table.concat({string.find('a.b', '.', 1, true)}, ',')",
        "return string.find('abc', 'x') == nil",
        "return string.match('key = value', '^(%w+)%s*=%s*(%w+)$')",
        "return select(2, string.match('key = value', '^(%w+)%s*=%s*(%w+)$'))",
        "return string.match('  trim  ', '^%s*(.-)%s*$')",
        "return string.match('f(a(b)c)d', '%b()')",
        "return string.match('THE (quick) fox', '%f[%a]%a+', 5)",
        "return table.concat({string.match('hello', '()ll()')}, ',')",
        "return string.match('abcabc', '(abc)%1')",
        "return string.match('x = [[long]]', '%[(=*)%[(.-)%]%1%]')",
        "return (('one two  three'):gsub('%s+', '_'))",
        "return select(2, ('one two three'):gsub('%w+', '%0%0', 2))",
        "return (string.gsub('hello world', '(%w+) (%w+)', '%2 %1'))",
        "return (string.gsub('abc', '', '-'))",
        "return (string.gsub('abc', '^', '>'))",
        "return (string.gsub('$x$y', '%$(%w)', {x = 'X'}))",
        "return (string.gsub('a1b2', '%d', function(d) return d * 2 end))",
        "local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t+1] = k .. v end "
        "return table.concat(t, ';')",
        "local t = {} for w in ('^a^b'):gmatch('^%a') do t[#t+1] = w end return table.concat(t, ';')",
        "local t = {} for w in ('abc'):gmatch('') do t[#t+1] = 'e' end return #t",
        "return string.match('[]]', '[]]+')",
        "return string.match('a-b', '[%a-]+')",
        "return string.match(12345, '3(%d)')",
        "return string.find('abc', '[a')",
        "return string.find('abc', '%')",
        "return string.find('abc', '(a')",
        "return string.find('abc', 'a)')",
        "return string.find('abc', '%1')",
        "return string.find(nil, 'a')",
    };
    for (const char* snippet : snippets) EXPECT_EQ(run(L, snippet), run(plain, snippet)) << snippet;
    lua_close(plain);
}

// Patterns that backtrack past any budget, through each function and through
// method calls: each ends in well under a second of the thread's CPU time
// (what the budget counts) with the budget's error.
TEST_F(LuaPatternBudget, BacktrackingPatternsEndWithTheBudgetError) {
    const char* const snippets[] = {
        "return string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')",
        "return (string.rep('a', 60)):match(string.rep('a?', 60) .. string.rep('a', 60))",
        "return string.gsub(string.rep('a', 20000), '.-.-.-b', '')",
        "for x in string.gmatch(string.rep('a', 20000), 'a-a-a-b') do end",
        "return string.find(string.rep('a', 1000000), string.rep('a', 100000) .. 'b', 1, true)",
    };
    for (const char* snippet : snippets) {
        const double start = calv_lua_test::threadCpuSeconds();
        ASSERT_EQ(luaL_loadstring(L, snippet), 0);
        ASSERT_NE(VQE::LuaBudget::pcall(L, 0, 0, 0), 0) << snippet;
        const std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        const double seconds = calv_lua_test::threadCpuSeconds() - start;
        EXPECT_NE(message.find("instruction budget"), std::string::npos) << snippet << ": " << message;
        EXPECT_LT(seconds, 1.0) << snippet;
        std::string why;
        EXPECT_TRUE(VQE::LuaBudget::takeOverBudget(L, &why)) << snippet;
    }
    EXPECT_EQ(run(L, "return (string.rep('a', 50)):find('b')"), "nil") << "the state keeps matching";
}

// A pattern nesting deeper than the library's recursion can go is refused, not run off the stack.
TEST_F(LuaPatternBudget, PatternsNestedPastTheStackAreRefused) {
    const std::string refused = run(L, "return string.find('aaa', string.rep('x*', 100000) .. 'a')");
    EXPECT_NE(refused.find("pattern too complex"), std::string::npos) << refused;
    EXPECT_EQ(run(L, "return string.find('aaa', string.rep('x*', 150) .. 'a')"), "1");
}

// The counted work follows the library's search: linear patterns stay linear.
TEST(LuaPatternCost, LinearPatternsCountLinearWork) {
    using VQE::LuaPatternCost::Scan;
    const std::string text(100000, 'x');
    const auto r = VQE::LuaPatternCost::count(text.data(), text.size(), "%s+", 3, 0, Scan::kAll, 1LL << 40);
    EXPECT_FALSE(r.overLimit);
    EXPECT_LT(r.steps, 10LL * static_cast<long long>(text.size()));
    const std::string run(3000, 'a');
    const std::string bad = "a*a*a*a*b";
    const auto over = VQE::LuaPatternCost::count(run.data(), run.size(), bad.data(), bad.size(), 0, Scan::kFirst, 1000000);
    EXPECT_TRUE(over.overLimit);
}

}  // namespace
