#pragma once
// Script file helpers shared by the script host: chunk names and file reads.

#include <string>

namespace VQE {
namespace LuaScriptPath {

// The chunk name of a script path, independent of where its package was unpacked:
// "/" + the 32 hexadecimal digits of the first piece that starts with them + "/",
// then every later piece followed by "/" (pieces starting with 32 hex digits
// contribute only those digits).  Without `keepFinalSlash` the last "/" is dropped,
// so a path without such a piece yields "".
std::string chunkName(const std::string& path, bool keepFinalSlash);

// A path component that begins with 32 hexadecimal digits marks a package folder.
bool isPackageComponent(const std::string& piece);
// The package folder of a path: the path from the root through its first
// package folder, with a trailing "/"; without one, every component of the path.
std::string packageFolder(const std::string& path);
// The 32 digits of the first package folder of a path ("" without one).
std::string packageId(const std::string& path);
// "/" followed by the components through the last package folder ("/" without one).
std::string packageRoot(const std::string& path);

// Reads a whole file (FileUtils::readFile); the text ends at its first zero
// byte.  False when the file cannot be read or has no data.
bool readText(const std::string& path, std::string* text);
// The same for a package file: opened through VQEBasic::PackagePath::openInside,
// so the file read is the one verified to lie inside `root` (refused with a
// level-6 line otherwise).
bool readText(const std::string& root, const std::string& path, std::string* text);

}  // namespace LuaScriptPath
}  // namespace VQE
