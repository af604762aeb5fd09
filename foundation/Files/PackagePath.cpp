#include "foundation/Files/PackagePath.h"

#include <vector>

#include "foundation/log/VQELog.h"

namespace VQEBasic {

namespace {

// Splits into normalised components; `leadingUp` counts ".." that could not fold.
void components(const std::string& path, std::vector<std::string>& parts, int& leadingUp) {
    leadingUp = 0;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part.empty() || part == ".") {
            // nothing
        } else if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            } else {
                ++leadingUp;
            }
        } else {
            parts.push_back(part);
        }
        i = j + 1;
    }
}

}  // namespace

std::string PackagePath::normalize(const std::string& path) {
    if (path.empty()) return path;
    const bool absolute = path[0] == '/';
    const bool trailing = path.back() == '/';
    std::vector<std::string> parts;
    int up = 0;
    components(path, parts, up);
    std::string out;
    if (absolute) out = "/";
    if (!absolute) {
        for (int i = 0; i < up; ++i) out += "../";
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        out += parts[i];
        out += '/';
    }
    if (out.empty()) return trailing ? "./" : ".";
    if (!trailing && out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool PackagePath::isContained(const std::string& relative) {
    if (!relative.empty() && relative[0] == '/') return false;
    // Walk component by component so that "a/../../b" is caught even though
    // it ends inside a folder of the same name.
    size_t depth = 0;
    size_t i = 0;
    while (i <= relative.size()) {
        size_t j = relative.find('/', i);
        if (j == std::string::npos) j = relative.size();
        std::string part = relative.substr(i, j - i);
        if (part == "..") {
            if (depth == 0) return false;
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        i = j + 1;
    }
    return true;
}

bool PackagePath::resolve(const std::string& root, const std::string& relative, std::string& out) {
    if (relative.find('\0') != std::string::npos || !isContained(relative)) {
        VQE_LOGE("PackagePath: refused \"%s\": it leaves the package root \"%s\"", relative.c_str(),
                 root.c_str());
        return false;
    }
    std::string joined = root;
    if (!relative.empty()) {
        if (!joined.empty() && joined.back() != '/') joined += '/';
        joined += relative;
    }
    out = normalize(joined);
    return true;
}

bool PackagePath::isInside(const std::string& root, const std::string& path) {
    std::string r = normalize(root);
    std::string p = normalize(path);
    if (r.empty() || r == "." || r == "./") {
        return isContained(p);
    }
    if (r.back() != '/') r += '/';
    if (p.back() != '/') p += '/';
    return p.compare(0, r.size(), r) == 0;
}

}  // namespace VQEBasic
