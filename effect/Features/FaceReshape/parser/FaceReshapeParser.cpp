#include "effect/Features/FaceReshape/parser/FaceReshapeParser.h"

#include <cjson/cJSON.h>

#include <memory>

#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/File.h"
#include "render_core/util/file/FileUtil.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

bool FaceReshapeParser::parseConifig(const std::string& folder, vqe_filter_face_reshape_st* record) {
    if (folder.empty() || !record) return false;
    const std::string root = folder.back() == '/' ? folder : folder + "/";
    const std::string file = root + CONFIG_FILE;
    std::unique_ptr<VRC::File> data = VRC::FileUtil::readFile(file.c_str());
    if (!data || data->isEmpty()) {
        VQE_LOGE("Parser: FaceReshapeParser fx file %s is not valid.....", file.c_str());
        return false;
    }
    std::unique_ptr<cJSON, void (*)(cJSON*)> json(
        cJSON_ParseWithLength(reinterpret_cast<const char*>(data->getData()), static_cast<size_t>(data->getSize())),
        cJSON_Delete);
    if (!json) {
        VQE_LOGE("Parser: cJson parse fail.....");
        return false;
    }
    vqe_filter_face_reshape_st read;
    if (!JsonUtil::getStringObject(json.get(), "type", read.type) ||
        !JsonUtil::getStringObject(json.get(), "path", read.path) ||
        !JsonUtil::getStringObject(json.get(), "version", read.version))
        return false;
    std::string joined;
    // The resource stays inside the package (logged by the resolver).
    if (!VQEBasic::PackagePath::resolve(root, read.path, joined)) return false;
    record->type = read.type;
    record->path = joined;
    record->version = read.version;
    record->resourceDir = root;
    return true;
}

}  // namespace VQE
