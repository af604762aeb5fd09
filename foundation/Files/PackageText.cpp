#include "foundation/Files/PackageText.h"

#include "foundation/Files/PackagePath.h"

namespace VQEBasic {

bool readPackageText(const std::string& root, const std::string& path, std::string& out) {
    std::string folder = root;
    if (folder.empty() || !PackagePath::isInside(folder, path)) {
        const size_t slash = path.find_last_of('/');
        folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
        if (folder.empty()) folder = "/";
    }
    return PackagePath::readInside(folder, path, out);
}

}  // namespace VQEBasic
