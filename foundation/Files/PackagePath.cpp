#include "foundation/Files/PackagePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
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

// The real path of an open descriptor, as the kernel resolved it at open time.
bool descriptorPath(int fd, std::string& out) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec || real.empty() || real.native()[0] != '/') return false;
    out = real.lexically_normal().string();
    return true;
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
    std::string normal = normalize(joined);
    if (!staysInside(root, normal)) {
        VQE_LOGE("PackagePath: refused \"%s\": a symbolic link leads it out of the package root \"%s\"",
                 relative.c_str(), root.c_str());
        return false;
    }
    out = std::move(normal);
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

bool PackagePath::realPath(const std::string& path, std::string& out) {
    namespace fs = std::filesystem;
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    std::error_code ec;
    fs::path p(path);
    if (p.is_relative()) {
        fs::path cwd = fs::current_path(ec);
        if (ec) return false;
        p = cwd / p;
    }
    fs::path real = fs::weakly_canonical(p, ec);
    if (ec) return false;
    out = real.lexically_normal().string();
    return true;
}

bool PackagePath::isRealInside(const std::string& folder, const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path f(folder), p(path);
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi) {
        if (fi->empty()) continue;  // trailing separator of the folder
        if (pi == p.end() || *pi != *fi) return false;
        ++pi;
    }
    return true;
}

bool PackagePath::staysInside(const std::string& root, const std::string& path, std::string* real) {
    std::string realRoot, realTarget;
    // An empty name is the working directory, as it is for the lexical checks.
    if (!realPath(root.empty() ? std::string(".") : root, realRoot) ||
        !realPath(path.empty() ? std::string(".") : path, realTarget)) {
        return false;
    }
    if (!isRealInside(realRoot, realTarget)) return false;
    if (real) *real = std::move(realTarget);
    return true;
}

int PackagePath::openInside(const std::string& root, const std::string& path) {
    return openInside(std::vector<std::string>{root}, path);
}

int PackagePath::openInside(const std::vector<std::string>& roots, const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        VQE_LOG(6, "PackagePath: refused to open \"%s\": no file name", path.c_str());
        return -1;
    }
    // Non-blocking, so that a pipe put in a file's place cannot stall the
    // open; the mode is cleared again once the file is known to be regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is common (optional package files) and no refusal.
        const int error = errno;
        VQE_LOG(error == ENOENT ? 3 : 6, "PackagePath: cannot open \"%s\": %s", path.c_str(), std::strerror(error));
        return -1;
    }
    struct stat info {};
    std::string opened;
    const char* why = nullptr;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "it is not a regular file";
    } else if (!descriptorPath(fd, opened)) {
        why = "the opened file has no path";
    } else {
        why = "the opened file leads out of the package root";
        for (const std::string& root : roots) {
            std::string realRoot;
            if (realPath(root.empty() ? std::string(".") : root, realRoot) && isRealInside(realRoot, opened)) {
                why = nullptr;
                break;
            }
        }
    }
    if (why) {
        VQE_LOG(6, "PackagePath: refused \"%s\": %s", path.c_str(), why);
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool PackagePath::readInside(const std::string& root, const std::string& path, std::string& out, size_t maxBytes) {
    return readInside(std::vector<std::string>{root}, path, out, maxBytes);
}

bool PackagePath::readInside(const std::vector<std::string>& roots, const std::string& path, std::string& out,
                             size_t maxBytes) {
    const int fd = openInside(roots, path);
    if (fd < 0) return false;
    std::string text;
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            VQE_LOG(6, "PackagePath: cannot read \"%s\": %s", path.c_str(), std::strerror(errno));
            ok = false;
            break;
        }
        if (text.size() + static_cast<size_t>(n) > maxBytes) {
            VQE_LOG(6, "PackagePath: refused \"%s\": larger than %zu bytes", path.c_str(), maxBytes);
            ok = false;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (ok) out = std::move(text);
    return ok;
}

}  // namespace VQEBasic
