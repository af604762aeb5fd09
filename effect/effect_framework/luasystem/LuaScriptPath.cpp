#include "effect/effect_framework/luasystem/LuaScriptPath.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "render_core/util/file/FileUtil.h"
#include "render_core/util/string/StringUtil.h"

namespace VQE {
namespace LuaScriptPath {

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
    for (const std::string& piece : VRC::StringUtil::split(path, '/')) {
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
    std::unique_ptr<VRC::File> file = VRC::FileUtil::readFile(path.c_str());
    const char* data = reinterpret_cast<const char*>(file->getData());
    if (!data || file->getSize() <= 0) return false;
    size_t length = strnlen(data, static_cast<size_t>(file->getSize()));
    if (length == 0) return false;
    text->assign(data, length);
    return true;
}

}  // namespace LuaScriptPath
}  // namespace VQE
