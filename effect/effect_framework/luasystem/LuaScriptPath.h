#pragma once
// Script file helpers shared by the script host: chunk names and file reads.

#include <string>
#include <vector>

namespace VQE {
namespace LuaScriptPath {

// The pieces of `text` between separators, skipping nothing; no trailing empty piece.
std::vector<std::string> split(const std::string& text, char separator);

// The chunk name of a script path, independent of where its package was unpacked:
// "/" + the 32 hexadecimal digits of the first piece that starts with them + "/",
// then every later piece followed by "/" (pieces starting with 32 hex digits
// contribute only those digits).  Without `keepFinalSlash` the last "/" is dropped,
// so a path without such a piece yields "".
std::string chunkName(const std::string& path, bool keepFinalSlash);

// Reads a whole file; the text ends at its first zero byte.  False when the file
// cannot be read or has no data.
bool readText(const std::string& path, std::string* text);

}  // namespace LuaScriptPath
}  // namespace VQE
