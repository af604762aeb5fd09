#pragma once
// The work a Lua string pattern takes on a subject.
//
// Lua's pattern functions (string.find, match, gmatch, gsub) run inside one C
// call: the count hook never sees them, so a backtracking pattern ("a*a*a*b"
// on a long run of "a") could hold the frame thread for minutes.  Before the
// library matches, the sandbox walks the same search here, counting a step for
// every match attempt and every character an item consumes, and stops counting
// at a limit; the script pays the steps from its instruction budget.  The
// walk explores the same alternatives in the same order as the library, so
// the count is the library's own work within a constant.

#include <cstddef>

namespace VQE {
namespace LuaPatternCost {

enum class Scan {
    kFirst,  // string.find / string.match: the first match from `init` ("^" anchors)
    kAll,    // string.gsub: every match ("^" anchors)
    kEach,   // string.gmatch: every match ("^" is an ordinary character)
};

// Recursion the library's matcher may take: a pattern nesting deeper is
// refused rather than run (the library itself has no limit and would run off
// the C stack).  Real patterns nest a handful of items deep.
constexpr int kMaxDepth = 200;

struct Result {
    long long steps = 0;  // work counted (at most `limit` + a little when over)
    bool overLimit = false;
    bool tooDeep = false;    // nesting past kMaxDepth
    bool malformed = false;  // the library will raise its own error; counting stopped
};

// `init` is the 0-based start (already clamped to [0, subjectLength]);
// `maxMatches` bounds kAll (gsub's fourth argument).
Result count(const char* subject, size_t subjectLength, const char* pattern, size_t patternLength, size_t init,
             Scan scan, long long limit, long long maxMatches = -1);

}  // namespace LuaPatternCost
}  // namespace VQE
