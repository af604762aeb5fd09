#include "effect/effect_framework/luasystem/LuaScriptPath.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "foundation/Files/PackagePath.h"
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

namespace {
// Script text ends at its first zero byte; an empty text is no script.
bool takeText(const char* data, size_t size, std::string* text) {
    if (!data || size == 0) return false;
    const size_t length = strnlen(data, size);
    if (length == 0) return false;
    text->assign(data, length);
    return true;
}
}  // namespace

bool readText(const std::string& path, std::string* text) {
    std::unique_ptr<VRC::File> file = VRC::FileUtil::readFile(path.c_str());
    if (file->getSize() <= 0) return false;
    return takeText(reinterpret_cast<const char*>(file->getData()), static_cast<size_t>(file->getSize()), text);
}

bool readText(const std::string& root, const std::string& path, std::string* text) {
    std::string bytes;
    if (!VQEBasic::PackagePath::readInside(root, path, bytes)) return false;
    return takeText(bytes.data(), bytes.size(), text);
}

}  // namespace LuaScriptPath
}  // namespace VQE
