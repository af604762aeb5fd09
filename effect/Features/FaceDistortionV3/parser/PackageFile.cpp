#include "effect/Features/FaceDistortionV3/parser/PackageFile.h"

#include "foundation/Files/PackagePath.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

void readPackageFilePath(const cJSON* content, const char* key, const std::string& folder, std::string& path) {
    std::string name;
    if (!VRC::JsonUtil::getStringObject(content, key, name)) return;
    // A name that is absolute or climbs out of the package is refused (logged
    // by the resolver) and leaves no file to read.
    std::string resolved;
    path = VQEBasic::PackagePath::resolve(folder, name, resolved) ? resolved : std::string();
}

}  // namespace VQE
