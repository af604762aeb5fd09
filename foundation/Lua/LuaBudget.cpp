#include "foundation/Lua/LuaBudget.h"

#include <lua.hpp>

#include <atomic>
#include <cstdlib>
#include <ctime>

#include "foundation/log/VQELog.h"

namespace VQE {
namespace LuaBudget {

namespace {

// Instructions between two runs of the count hook.
constexpr int kHookStep = 1000;

std::atomic<size_t> g_memoryBytes{kDefaultMemoryBytes};
std::atomic<long long> g_instructions{kDefaultInstructions};
std::atomic<long long> g_cpuMicros{kDefaultCpuMicros};

// Growing allocations between two looks at the clock.
constexpr unsigned kAllocsPerClockCheck = 64;

long long threadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct Limits {
    size_t memoryLimit = 0;
    size_t memoryUsed = 0;
    long long instructionLimit = 0;
    long long instructionsLeft = 0;
    int depth = 0;  // host calls running in the state
    long long cpuLimitMicros = 0;
    long long cpuDeadline = 0;  // thread CPU time at which the running outermost call ends
    unsigned allocsSinceClock = 0;
    bool overInstructions = false;
    bool overMemory = false;
    bool overTime = false;
    std::string violation;  // set by the sandbox when it refused an access
    bool lastOver = false;  // the last outermost call ran over
    std::string lastWhy;
};

bool pastDeadline(Limits* limits) {
    if (limits->depth == 0) return false;
    if (!limits->overTime && threadCpuMicros() > limits->cpuDeadline) limits->overTime = true;
    return limits->overTime;
}

void* budgetAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* limits = static_cast<Limits*>(ud);
    if (nsize == 0) {
        std::free(ptr);
        limits->memoryUsed -= osize;
        return nullptr;
    }
    // A call stalling in C still allocates (each new string does): past its
    // CPU time it gets Lua's memory error, and every later growth fails too.
    if (nsize > osize && limits->depth > 0 &&
        (limits->overTime || ++limits->allocsSinceClock % kAllocsPerClockCheck == 0) && pastDeadline(limits))
        return nullptr;
    // Shrinking never fails (Lua relies on it); growing stays within the limit.
    if (nsize > osize && limits->memoryUsed - osize + nsize > limits->memoryLimit) {
        limits->overMemory = true;
        return nullptr;
    }
    void* p = std::realloc(ptr, nsize);
    if (!p) return nullptr;
    limits->memoryUsed = limits->memoryUsed - osize + nsize;
    return p;
}

Limits* limitsOf(lua_State* L) {
    void* ud = nullptr;
    if (!L || lua_getallocf(L, &ud) != budgetAlloc) return nullptr;
    return static_cast<Limits*>(ud);
}

void countHook(lua_State* L, lua_Debug*) {
    Limits* limits = limitsOf(L);
    if (!limits) return;
    limits->instructionsLeft -= kHookStep;
    // The clock is read every few runs only: it is a system call.
    const bool lookAtClock = (limits->instructionsLeft / kHookStep) % 8 == 0;
    if (limits->instructionsLeft >= 0 && !(lookAtClock && pastDeadline(limits))) return;
    if (!limits->overInstructions) {
        limits->overInstructions = true;
        // From now on every instruction fails, so a script that catches the
        // error with pcall cannot go on looping.
        lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
    }
    luaL_error(L, "script ran past its instruction budget");
}

int atPanic(lua_State* L) {
    VQE_LOG(7, "lua: unprotected error: %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    std::abort();
}

void rearm(lua_State* L, Limits* limits) {
    limits->instructionsLeft = limits->instructionLimit;
    limits->overInstructions = false;
    limits->overMemory = false;
    limits->overTime = false;
    limits->cpuDeadline = threadCpuMicros() + limits->cpuLimitMicros;
    limits->violation.clear();
    lua_sethook(L, countHook, LUA_MASKCOUNT, kHookStep);
}

}  // namespace

lua_State* newState() {
    auto* limits = new Limits;
    limits->memoryLimit = g_memoryBytes.load();
    limits->instructionLimit = g_instructions.load();
    limits->cpuLimitMicros = g_cpuMicros.load();
    lua_State* L = lua_newstate(budgetAlloc, limits);
    if (!L) {
        delete limits;
        return nullptr;
    }
    lua_atpanic(L, atPanic);
    rearm(L, limits);
    return L;
}

void closeState(lua_State* L) {
    if (!L) return;
    Limits* limits = limitsOf(L);
    lua_close(L);
    delete limits;
}

void setDefaults(size_t memoryBytes, long long instructions, long long cpuMicros) {
    g_memoryBytes.store(memoryBytes);
    g_instructions.store(instructions);
    g_cpuMicros.store(cpuMicros);
}

long long instructionsLeft(lua_State* L) {
    Limits* limits = limitsOf(L);
    if (!limits) return kDefaultInstructions;
    return limits->overInstructions || limits->instructionsLeft < 0 ? 0 : limits->instructionsLeft;
}

bool charge(lua_State* L, long long instructions) {
    Limits* limits = limitsOf(L);
    if (!limits) return instructions <= kDefaultInstructions;
    limits->instructionsLeft -= instructions;
    if (limits->instructionsLeft >= 0 && !limits->overInstructions) return true;
    if (!limits->overInstructions) {
        limits->overInstructions = true;
        lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
    }
    return false;
}

int pcall(lua_State* L, int nargs, int nresults, int errfunc) {
    Limits* limits = limitsOf(L);
    if (!limits) return lua_pcall(L, nargs, nresults, errfunc);
    const bool outermost = limits->depth == 0;
    if (outermost) rearm(L, limits);
    ++limits->depth;
    const int status = lua_pcall(L, nargs, nresults, errfunc);
    --limits->depth;
    if (outermost) {
        const bool over =
            limits->overInstructions || limits->overMemory || limits->overTime || !limits->violation.empty();
        limits->lastOver = over;
        limits->lastWhy = limits->overTime           ? "it ran past its time budget"
                          : limits->overInstructions ? "it ran past its instruction budget"
                          : limits->overMemory     ? "it asked for memory past its budget"
                                                   : limits->violation;
        rearm(L, limits);
        // What the ended call left behind is garbage now: give it back at once.
        if (over) lua_gc(L, LUA_GCCOLLECT, 0);
    }
    return status;
}

bool takeOverBudget(lua_State* L, std::string* why) {
    Limits* limits = limitsOf(L);
    if (!limits || !limits->lastOver) return false;
    limits->lastOver = false;
    if (why) *why = limits->lastWhy;
    return true;
}

void markViolation(lua_State* L, const char* why) {
    Limits* limits = limitsOf(L);
    if (limits && limits->depth > 0 && limits->violation.empty()) limits->violation = why ? why : "refused access";
}

size_t memoryInUse(lua_State* L) {
    Limits* limits = limitsOf(L);
    return limits ? limits->memoryUsed : 0;
}

}  // namespace LuaBudget
}  // namespace VQE
