#include "effect/effect_framework/luasystem/LuaScriptPath.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace VQE {
namespace LuaScriptPath {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            if (start < text.size()) out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

namespace {
bool startsWith32Hex(const std::string& piece) {
    if (piece.size() < 32) return false;
    for (size_t i = 0; i < 32; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(piece[i]))) return false;
    return true;
}
}  // namespace

std::string chunkName(const std::string& path, bool keepFinalSlash) {
    std::string name = "/";
    bool started = false;
    for (const std::string& piece : split(path, '/')) {
        if (piece.empty()) continue;
        if (startsWith32Hex(piece)) {
            started = true;
            name += piece.substr(0, 32) + "/";
        } else if (started) {
            name += piece + "/";
        }
    }
    if (!keepFinalSlash && !name.empty()) name.pop_back();
    return name;
}

bool readText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    size_t zero = data.find('\0');
    if (zero != std::string::npos) data.resize(zero);
    if (data.empty()) return false;
    *text = std::move(data);
    return true;
}

}  // namespace LuaScriptPath
}  // namespace VQE
