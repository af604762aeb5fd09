#pragma once
// The sandbox that package scripts run in.
//
// Package scripts are outside content.  A sandboxed state keeps the standard
// libraries minus everything that reaches the process or the system: no
// io.popen, os.exit/remove/rename/tmpname/getenv, package.loadlib, C module
// loaders, debug library or newproxy, and os.execute does nothing.  Files are reached only
// inside the state's allowed folders (the package folders of the scripts it
// runs): io.open, io.lines, io.input, io.output, dofile, loadfile, require and
// Calvorine.include resolve the path (relative to the working directory),
// normalise it, follow symbolic links of its existing part, and refuse it when
// it leaves every allowed folder.  A refusal is an error-level log line and the
// function's ordinary failure result.  Precompiled chunks are refused everywhere
// (loading Lua bytecode is not memory-safe).
//
// The per-state folder list is created when the script module is opened into a
// state (it starts empty: nothing is allowed until a folder is added).

#include <string>

struct lua_State;

namespace VQE {
namespace LuaSandbox {

// Creates the state's (empty) folder list; idempotent.
void installPolicy(lua_State* L);
// Allows a folder (and everything below it) for file access; false when the
// state has no policy or the folder cannot be resolved.
bool addAllowedFolder(lua_State* L, const std::string& folder);
// The resolved form of `path` when it lies inside an allowed folder.
bool resolveAllowedPath(lua_State* L, const char* path, std::string* resolved);

// Applies the restrictions to a state that has the standard libraries open.
// Besides the above: package files are read-only (io.open for writing and
// io.output with a file name are refused), io.read and io.lines without a file
// read an empty input instead of the process's standard input, and
// os.setlocale is gone (it would change the whole process).
void apply(lua_State* L);

// While alive, the script of one package runs: file access is confined to
// that package's folder alone (other packages of the same state included).
class ScopedPackageFolder {
public:
    ScopedPackageFolder(lua_State* L, const std::string& folder);
    ~ScopedPackageFolder();
    ScopedPackageFolder(const ScopedPackageFolder&) = delete;
    ScopedPackageFolder& operator=(const ScopedPackageFolder&) = delete;

private:
    void* m_policy = nullptr;
    std::string m_previous;
};

// The socket module is offered to scripts only when the app enables it (off by default).
void setSocketModuleEnabled(bool enabled);
bool socketModuleEnabled();

// Whether a chunk is precompiled bytecode.
inline bool isBinaryChunk(const char* data, size_t length) { return length > 0 && data[0] == '\033'; }

// The text of `s` as a Lua string literal, escaped as string.format("%q") does.
std::string quoteLuaString(const std::string& s);

}  // namespace LuaSandbox
}  // namespace VQE
