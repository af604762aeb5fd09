#include "effect/Features/FaceDistortionV3/parser/PackageFile.h"

#include "render_core/util/json/JsonUtil.h"

namespace VQE {

std::string packageFilePath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

void readPackageFilePath(const cJSON* content, const char* key, const std::string& folder, std::string& path) {
    std::string name;
    if (VRC::JsonUtil::getStringObject(content, key, name)) path = packageFilePath(folder, name);
}

}  // namespace VQE
