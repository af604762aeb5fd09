#include "foundation/Lua/LuaScriptPath.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/Files/PackagePath.h"
#include "foundation/Files/FileUtils.h"

namespace VQE {
namespace LuaScriptPath {

namespace {
// The non-empty components of a path, in order.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> out;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        if (end > begin) out.push_back(path.substr(begin, end - begin));
        begin = end + 1;
    }
    return out;
}
}  // namespace

bool isPackageComponent(const std::string& piece) {
    if (piece.size() < 32) return false;
    for (size_t i = 0; i < 32; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(piece[i]))) return false;
    return true;
}

std::string packageFolder(const std::string& path) {
    std::string folder = "/";
    for (const std::string& piece : components(path)) {
        folder += piece + "/";
        if (isPackageComponent(piece)) break;
    }
    return folder;
}

std::string packageId(const std::string& path) {
    for (const std::string& piece : components(path))
        if (isPackageComponent(piece)) return piece.substr(0, 32);
    return std::string();
}

std::string packageRoot(const std::string& path) {
    const std::vector<std::string> parts = components(path);
    size_t last = parts.size();
    for (size_t i = 0; i < parts.size(); ++i)
        if (isPackageComponent(parts[i])) last = i;
    std::string out = "/";
    if (last == parts.size()) return out;
    for (size_t i = 0; i <= last; ++i) out += parts[i] + "/";
    return out;
}

std::string chunkName(const std::string& path, bool keepFinalSlash) {
    std::string name = "/";
    bool started = false;
    for (const std::string& piece : components(path)) {
        if (isPackageComponent(piece)) {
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
    std::unique_ptr<LustrinEngine::File> file = LustrinEngine::FileUtils::readFile(path);
    if (!file || !file->data || file->size <= 0) return false;
    return takeText(reinterpret_cast<const char*>(file->data.get()), static_cast<size_t>(file->size), text);
}

bool readText(const std::string& root, const std::string& path, std::string* text) {
    std::string bytes;
    if (!VQEBasic::PackagePath::readInside(root, path, bytes)) return false;
    return takeText(bytes.data(), bytes.size(), text);
}

}  // namespace LuaScriptPath
}  // namespace VQE
