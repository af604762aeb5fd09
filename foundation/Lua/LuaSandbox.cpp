#include "foundation/Lua/LuaSandbox.h"

#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/Lua/LuaBudget.h"
#include "foundation/Lua/LuaPatternCost.h"
#include "foundation/Lua/LuaScriptPath.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"

namespace fs = std::filesystem;

namespace VQE {
namespace LuaSandbox {

namespace {

std::atomic<bool> g_socketEnabled{false};

char kPolicyKey;  // its address keys the folder list in the registry

struct Policy {
    std::vector<fs::path> folders;  // resolved
    // The package folder of the script running now; while set, it is the
    // only folder that script may reach.
    fs::path active;
};

int policyGc(lua_State* L) {
    auto** slot = static_cast<Policy**>(lua_touserdata(L, 1));
    if (slot && *slot) {
        delete *slot;
        *slot = nullptr;
    }
    return 0;
}

Policy* policyOf(lua_State* L) {
    lua_pushlightuserdata(L, &kPolicyKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    Policy* p = nullptr;
    if (lua_type(L, -1) == LUA_TUSERDATA) p = *static_cast<Policy**>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return p;
}

// The real path of `path` (symbolic links of its existing part followed).
bool resolve(const std::string& path, fs::path* out) {
    std::string real;
    if (!VQEBasic::PackagePath::realPath(path, real)) return false;
    *out = real;
    return true;
}

// Resolves the path argument at idx or logs the refusal.
bool checkedPath(lua_State* L, int idx, std::string* resolved) {
    const char* path = lua_tostring(L, idx);
    if (resolveAllowedPath(L, path, resolved)) return true;
    VQE_LOG(6, "script file access refused, %s is outside the package folders", path ? path : "(null)");
    LuaBudget::markViolation(L, "it reached for files outside its package");
    return false;
}

// Replaces the file name argument at idx by its resolved form; false (and a
// message pushed) when it is refused.  Kept apart from the callers so that no
// C++ object is alive when they raise a Lua error.
bool rewritePathArg(lua_State* L, int idx) {
    std::string resolved;
    if (!checkedPath(L, idx, &resolved)) {
        lua_pushfstring(L, "%s: access outside the package folders refused", lua_tostring(L, idx));
        return false;
    }
    lua_pushlstring(L, resolved.data(), resolved.size());
    lua_replace(L, idx);
    return true;
}

int callOriginal(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Whether an io.open mode writes (package files are read-only to scripts).
bool writingMode(lua_State* L, int idx) {
    const char* mode = lua_tostring(L, idx);
    return mode && std::strpbrk(mode, "wa+") != nullptr;
}

// io.open(path, mode): upvalue 1 is the original.  A refusal answers nil and a message.
int sandboxIoOpen(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING && writingMode(L, 2)) {
        VQE_LOG(6, "script file access refused, %s cannot be written", lua_tostring(L, 1));
        LuaBudget::markViolation(L, "it tried to write a file");
        lua_pushnil(L);
        lua_pushfstring(L, "%s: package files are read-only", lua_tostring(L, 1));
        return 2;
    }
    if (lua_type(L, 1) == LUA_TSTRING && !rewritePathArg(L, 1)) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return callOriginal(L);
}

// io.lines / io.input / io.output: a file name argument is checked (a refusal is an
// error, as a missing file is for them); file handles pass through.
int sandboxIoNamed(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING && !rewritePathArg(L, 1)) return lua_error(L);
    return callOriginal(L);
}

// io.output: a file name would be opened for writing, which scripts may not do.
int sandboxIoOutput(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING) {
        VQE_LOG(6, "script file access refused, %s cannot be written", lua_tostring(L, 1));
        LuaBudget::markViolation(L, "it tried to write a file");
        lua_pushfstring(L, "%s: package files are read-only", lua_tostring(L, 1));
        return lua_error(L);
    }
    return callOriginal(L);
}

// The default input of io.read and io.lines becomes an empty file: the host's
// standard input is not the scripts' to read (a read would block the frame).
void replaceDefaultInput(lua_State* L, int io) {
    lua_getfield(L, io, "input");
    lua_getfield(L, io, "open");
    if (lua_isfunction(L, -1) && lua_isfunction(L, -2)) {
        lua_pushliteral(L, "/dev/null");
        lua_pushliteral(L, "r");
        if (lua_pcall(L, 2, 1, 0) == 0 && !lua_isnil(L, -1)) {
            if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
            return;
        }
    }
    lua_pop(L, 2);
}

// Loads a checked file as a text chunk; pushes the function or an error message.
bool loadCheckedFile(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TSTRING) {
        lua_pushliteral(L, "reading scripts from standard input is not allowed");
        return false;
    }
    const char* path = lua_tostring(L, idx);
    std::string resolved;
    if (!checkedPath(L, idx, &resolved)) {
        lua_pushfstring(L, "%s: access outside the package folders refused", path);
        return false;
    }
    std::string text;
    if (!LuaScriptPath::readText(resolved, &text)) {
        lua_pushfstring(L, "cannot read %s", path);
        return false;
    }
    if (isBinaryChunk(text.data(), text.size())) {
        lua_pushfstring(L, "%s: precompiled chunks are not allowed", path);
        return false;
    }
    std::string name = LuaScriptPath::chunkName(resolved, false);
    if (luaL_loadbuffer(L, text.data(), text.size(), name.c_str()) != 0) return false;
    return true;
}

int sandboxLoadfile(lua_State* L) {
    if (loadCheckedFile(L, 1)) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int sandboxDofile(lua_State* L) {
    lua_settop(L, 1);
    if (!loadCheckedFile(L, 1)) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// Loads text only: the function, or nil and the message, as load does.
int loadTextChunk(lua_State* L, const char* s, size_t len, const char* name) {
    if (isBinaryChunk(s, len)) {
        lua_pushnil(L);
        lua_pushliteral(L, "precompiled chunks are not allowed");
        return 2;
    }
    if (luaL_loadbuffer(L, s, len, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int sandboxLoadstring(lua_State* L) {
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* name = luaL_optstring(L, 2, s);
    return loadTextChunk(L, s, len, name);
}

int sandboxLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    // Collect the pieces first so the whole chunk can be checked before loading.
    luaL_Buffer b;
    lua_settop(L, 2);
    luaL_buffinit(L, &b);
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1)) return luaL_error(L, "reader function must return a string");
        size_t n = 0;
        lua_tolstring(L, -1, &n);
        if (n == 0) {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    return loadTextChunk(L, s, len, name);
}

// Looks a module up in the allowed folders: 1 with the loader pushed, 0 when
// absent, -1 with a message pushed when a found file does not load.
int findModule(lua_State* L, const char* name) {
    Policy* policy = policyOf(L);
    if (!policy) return 0;
    std::string rel = name;
    for (char& c : rel)
        if (c == '.') c = '/';
    for (const fs::path& folder : policy->folders) {
        for (const fs::path& candidate : {folder / (rel + ".lua"), folder / rel / "init.lua"}) {
            std::string resolved;
            if (!resolveAllowedPath(L, candidate.c_str(), &resolved)) continue;
            std::error_code ec;
            if (!fs::is_regular_file(resolved, ec)) continue;
            lua_pushlstring(L, resolved.data(), resolved.size());
            int idx = lua_gettop(L);
            bool ok = loadCheckedFile(L, idx);
            lua_remove(L, idx);
            if (ok) return 1;
            lua_pushfstring(L, "error loading module '%s':\n\t%s", name, lua_tostring(L, -1));
            lua_remove(L, -2);
            return -1;
        }
    }
    return 0;
}

// package.loaders entry: Lua modules from the allowed folders only.
int sandboxLoader(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    int found = findModule(L, name);
    if (found < 0) return lua_error(L);
    if (found == 0) lua_pushfstring(L, "\n\tno module '%s' in the package folders", name);
    return 1;
}

int doNothing(lua_State*) { return 0; }

void wrapField(lua_State* L, int table, const char* field, lua_CFunction wrapper) {
    lua_getfield(L, table, field);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, table, field);
}

// Calls the wrapped library function (upvalue 1) with this call's arguments.
// Its errors are raised again as if the script had called it directly: with
// the script's position in front, as the library gives it.
int callWrapped(lua_State* L) {
    const int nargs = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    if (lua_pcall(L, nargs, LUA_MULTRET, 0) != 0) {
        if (lua_type(L, -1) == LUA_TSTRING) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        return lua_error(L);
    }
    return lua_gettop(L);
}

// A pattern function: its matching work is counted first and paid from the
// call's instruction budget; past the budget (or nested too deep for the
// library's recursion) it raises a script error instead of matching.
int guardedPattern(lua_State* L, LuaPatternCost::Scan scan) {
    using LuaPatternCost::Scan;
    {
        // Checked here, so a wrong argument is reported under the name the
        // script called.
        size_t ls = 0;
        size_t lp = 0;
        const char* subject = luaL_checklstring(L, 1, &ls);
        const char* pattern = luaL_checklstring(L, 2, &lp);
        size_t init = 0;
        if (scan == Scan::kFirst && lua_isnumber(L, 3)) {
            lua_Integer pos = lua_tointeger(L, 3);
            if (pos < 0) pos += static_cast<lua_Integer>(ls) + 1;
            init = pos <= 1 ? 0 : static_cast<size_t>(pos - 1);
        }
        // A plain find, or a pattern without special characters, is a
        // substring search: it does not backtrack.
        const bool plain = scan == Scan::kFirst &&
                           (lua_toboolean(L, 4) || std::strpbrk(pattern, "^$*+?.([%-") == nullptr);
        if (plain) {
            // The search compares the needle at each candidate start: charge
            // the subject plus the comparisons, a block of bytes a step.
            const long long candidates = static_cast<long long>(ls - std::min(init, ls));
            if (!LuaBudget::charge(L, candidates + candidates / 64 * static_cast<long long>(lp)))
                return luaL_error(L, "script ran past its instruction budget (string matching)");
        } else if (init <= ls) {
            const long long maxMatches =
                scan == Scan::kAll && lua_isnumber(L, 4) ? static_cast<long long>(lua_tointeger(L, 4)) : -1;
            const long long left = LuaBudget::instructionsLeft(L);
            const LuaPatternCost::Result cost =
                LuaPatternCost::count(subject, ls, pattern, lp, init, scan, left, maxMatches);
            if (cost.tooDeep) return luaL_error(L, "pattern too complex");
            if (!LuaBudget::charge(L, cost.steps) || cost.overLimit)
                return luaL_error(L, "script ran past its instruction budget (string matching)");
        }
    }
    return callWrapped(L);
}

int guardedFind(lua_State* L) { return guardedPattern(L, LuaPatternCost::Scan::kFirst); }
int guardedGsub(lua_State* L) { return guardedPattern(L, LuaPatternCost::Scan::kAll); }
int guardedGmatch(lua_State* L) { return guardedPattern(L, LuaPatternCost::Scan::kEach); }

void clearField(lua_State* L, int table, const char* field) {
    lua_pushnil(L);
    lua_setfield(L, table, field);
}

}  // namespace

void installPolicy(lua_State* L) {
    if (!L || policyOf(L)) return;
    lua_pushlightuserdata(L, &kPolicyKey);
    auto** slot = static_cast<Policy**>(lua_newuserdata(L, sizeof(Policy*)));
    *slot = new Policy;
    lua_newtable(L);
    lua_pushcfunction(L, policyGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

bool addAllowedFolder(lua_State* L, const std::string& folder) {
    Policy* policy = L ? policyOf(L) : nullptr;
    fs::path resolved;
    if (!policy || !resolve(folder, &resolved)) return false;
    for (const fs::path& f : policy->folders)
        if (f == resolved) return true;
    policy->folders.push_back(resolved);
    return true;
}

bool resolveAllowedPath(lua_State* L, const char* path, std::string* out) {
    Policy* policy = L ? policyOf(L) : nullptr;
    if (!policy || !path) return false;
    fs::path resolved;
    if (!resolve(path, &resolved)) return false;
    if (!policy->active.empty()) {
        if (!VQEBasic::PackagePath::isRealInside(policy->active.string(), resolved.string())) return false;
        if (out) *out = resolved.string();
        return true;
    }
    for (const fs::path& folder : policy->folders) {
        if (VQEBasic::PackagePath::isRealInside(folder.string(), resolved.string())) {
            if (out) *out = resolved.string();
            return true;
        }
    }
    return false;
}

void apply(lua_State* L) {
    if (!L) return;
    installPolicy(L);
    int top = lua_gettop(L);

    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        int os = lua_gettop(L);
        // setlocale would change the locale of the whole process.
        for (const char* f : {"exit", "remove", "rename", "tmpname", "getenv", "setlocale"}) clearField(L, os, f);
        lua_pushcfunction(L, doNothing);
        lua_setfield(L, os, "execute");
    }
    lua_settop(L, top);

    lua_getglobal(L, "io");
    if (lua_istable(L, -1)) {
        int io = lua_gettop(L);
        clearField(L, io, "popen");
        replaceDefaultInput(L, io);
        clearField(L, io, "stdin");
        wrapField(L, io, "open", sandboxIoOpen);
        wrapField(L, io, "lines", sandboxIoNamed);
        wrapField(L, io, "input", sandboxIoNamed);
        wrapField(L, io, "output", sandboxIoOutput);
    }
    lua_settop(L, top);

    lua_getglobal(L, "string");
    if (lua_istable(L, -1)) {
        // Method calls (s:find) reach the same table through the string metatable.
        const int str = lua_gettop(L);
        wrapField(L, str, "find", guardedFind);
        wrapField(L, str, "match", guardedFind);
        wrapField(L, str, "gsub", guardedGsub);
        wrapField(L, str, "gmatch", guardedGmatch);
    }
    lua_settop(L, top);

    lua_pushcfunction(L, sandboxDofile);
    lua_setglobal(L, "dofile");
    lua_pushcfunction(L, sandboxLoadfile);
    lua_setglobal(L, "loadfile");
    lua_pushcfunction(L, sandboxLoadstring);
    lua_setglobal(L, "loadstring");
    lua_pushcfunction(L, sandboxLoad);
    lua_setglobal(L, "load");

    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        int pkg = lua_gettop(L);
        clearField(L, pkg, "loadlib");
        lua_pushliteral(L, "");
        lua_setfield(L, pkg, "cpath");
        lua_pushliteral(L, "");
        lua_setfield(L, pkg, "path");
        // Keep the preload searcher, replace the file and C searchers.
        lua_newtable(L);
        lua_getfield(L, pkg, "loaders");
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, 1);
            lua_rawseti(L, -3, 1);
        }
        lua_pop(L, 1);
        lua_pushcfunction(L, sandboxLoader);
        lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
        lua_setfield(L, pkg, "loaders");
        lua_getfield(L, pkg, "loaded");
        if (lua_istable(L, -1)) clearField(L, lua_gettop(L), "debug");
    }
    lua_settop(L, top);

    lua_pushnil(L);
    lua_setglobal(L, "debug");
    // newproxy is the only way for a script to make a userdata with its own __gc;
    // a failing __gc would unwind through whatever native call triggered the collection.
    lua_pushnil(L);
    lua_setglobal(L, "newproxy");
    lua_settop(L, top);
}

ScopedPackageFolder::ScopedPackageFolder(lua_State* L, const std::string& folder) {
    m_policy = L && !folder.empty() ? policyOf(L) : nullptr;
    if (!m_policy) return;
    Policy* policy = static_cast<Policy*>(m_policy);
    fs::path resolved;
    m_previous = policy->active.string();
    // A folder that cannot be resolved allows nothing rather than everything.
    policy->active = resolve(folder, &resolved) ? resolved : fs::path("/nonexistent-package-folder");
}

ScopedPackageFolder::~ScopedPackageFolder() {
    if (m_policy) static_cast<Policy*>(m_policy)->active = m_previous;
}

void setSocketModuleEnabled(bool enabled) { g_socketEnabled.store(enabled); }
bool socketModuleEnabled() { return g_socketEnabled.load(); }

std::string quoteLuaString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\000"; break;
            default: out += c;
        }
    }
    out += "\"";
    return out;
}

}  // namespace LuaSandbox
}  // namespace VQE
