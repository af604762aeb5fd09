#pragma once
// Budgets of the Lua states that run package scripts.
//
// Package scripts are outside content, so no script may hold the frame thread
// or the process's memory.  A budgeted state counts the memory it holds
// (its allocator refuses an allocation past the limit: the script gets Lua's
// memory error) and the instructions each outermost host call runs (a count
// hook ends the call with an error once the budget is used up, also inside
// pcall loops the script makes).  Host code calls into a state through
// pcall() below; the host asks takeOverBudget() after a call to disable the
// script that ran over.  Work done inside C functions is charged too: the
// pattern functions pay their matching steps (charge()), and every outermost
// call also has a CPU-time budget, checked by the count hook and by the
// allocator, for C work that no count sees (interning many strings whose
// hashes collide).  A state made elsewhere (a borrowed one) has no
// budgets: pcall() is then plain lua_pcall.

#include <cstddef>
#include <string>

struct lua_State;

namespace VQE {
namespace LuaBudget {

constexpr size_t kDefaultMemoryBytes = size_t{64} << 20;
constexpr long long kDefaultInstructions = 20000000;
// CPU time of one outermost call: a full instruction budget of ordinary Lua
// runs well inside it, so it ends only calls that stall inside C.
constexpr long long kDefaultCpuMicros = 500000;

// A state with the budgeted allocator, the count hook and a panic handler;
// null when it cannot be made.  Close it with closeState.
lua_State* newState();
void closeState(lua_State* L);

// Budgets of the states made from now on (tests use small ones).
void setDefaults(size_t memoryBytes, long long instructions, long long cpuMicros = kDefaultCpuMicros);

// Instructions left to the running call (kDefaultInstructions for a state
// without budgets, so C work on its behalf stays bounded as well).
long long instructionsLeft(lua_State* L);

// Charges `instructions` of work done in C to the running call; false once
// the budget is used up, after which the call is ended as over budget (the
// caller raises the error).
bool charge(lua_State* L, long long instructions);

// lua_pcall; the outermost call in a state starts with a fresh instruction budget.
int pcall(lua_State* L, int nargs, int nresults, int errfunc);

// Whether the last outermost call ran past a budget (the reason in `why`);
// clears the mark.
bool takeOverBudget(lua_State* L, std::string* why);

// Marks the running call as offending (a refused file access): like a call
// over budget, its script is disabled once the outermost call returns.
void markViolation(lua_State* L, const char* why);

// Bytes the state holds (0 for a state without budgets).
size_t memoryInUse(lua_State* L);

}  // namespace LuaBudget
}  // namespace VQE
