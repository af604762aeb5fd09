#include "effect/Features/GlobalFilter/VQEGlobalFilterParserV2.h"

#include <cjson/cJSON.h>

#include <memory>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/Files/PackageText.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileUtil.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

namespace {

struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// Reads and parses a JSON file.  `notValidMessage` is logged (with the path)
// when the file has no data.
JsonPtr readJson(const std::string& path, const char* notValidMessage) {
    // The filter folder's own file: a link leaving the folder is refused.
    std::string text;
    if (!VQEBasic::readPackageText(std::string(), path, text) || text.empty()) {
        VQE_LOGE("%s %s is not valid.....", notValidMessage, path.c_str());
        return nullptr;
    }
    JsonPtr root(cJSON_ParseWithLength(text.data(), text.size()));
    if (!root) VQE_LOGE("Parser: cJson parse fail.....");
    return root;
}

// <folder>/<name>/<name><ext>.  The name comes from the folder's own config,
// so it must not lead out of the folder.  An empty name gives "<folder>//<ext>",
// a file that cannot be an image of the folder but stays inside it.
bool imagePath(const std::string& folder, const std::string& name, const char* ext, std::string& out) {
    const std::string relative = name + "/" + name + ext;
    if (!name.empty() && !VQEBasic::PackagePath::isContained(relative)) {
        VQE_LOGE("Parser: colour filter image name \"%s\" leaves the folder %s", name.c_str(), folder.c_str());
        return false;
    }
    std::string joined = folder + "/" + relative;
    // A lookup image that is a symbolic link out of the folder would colour the
    // frame with an outside file.
    if (!VQEBasic::PackagePath::staysInside(folder, joined)) {
        VQE_LOGE("Parser: colour filter image \"%s\" leads out of the folder %s", joined.c_str(), folder.c_str());
        return false;
    }
    out = std::move(joined);
    return true;
}

}  // namespace

void VQEGlobalFilterParserV2::registerParser() {
    ParserFactory::registerParser(FEATURE_TYPE, [] { return new VQEGlobalFilterParserV2(); });
}

vqe_protocol_param_st* VQEGlobalFilterParserV2::createProtocol() { return new vqe_filter_color_filter_st(); }

bool VQEGlobalFilterParserV2::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_filter_color_filter_st*>(param);
    if (!content || !record) return false;
    std::string path;
    if (!JsonUtil::getStringObject(content, "path", path)) return false;
    std::string folder;
    if (!VQEBasic::PackagePath::resolve(getResourceDir(), path, folder)) return false;
    return parseFilter(folder, record);
}

bool VQEGlobalFilterParserV2::parseFilter(const std::string& folder, vqe_filter_color_filter_st* record) {
    if (!record) return false;
    if (folder.empty()) {
        record->type = -1;
        return false;
    }
    JsonPtr root = readJson(folder + "/config.json", "Parser: fx file");
    if (!root) return false;

    JsonUtil::getStringObject(root.get(), "version", record->version);
    JsonUtil::getStringObject(root.get(), "tag", record->tag);
    JsonUtil::getStringObject(root.get(), "cacheTargetKey", record->cacheTargetKey);

    const cJSON* content = JsonUtil::getJsonObject(root.get(), "content");
    if (!content) {
        VQE_LOGI("Parser filed: cJson has no 'content'.");
        return false;
    }

    std::string name;
    std::string hdrName;
    if (const cJSON* first = content->child) {
        JsonUtil::getIntObject(first, "type", record->type);
        JsonUtil::getDoubleObject(first, "intensity", record->intensity);
        record->fileType = 0;
        JsonUtil::getIntObject(first, "file_type", record->fileType);
        JsonUtil::getIntObject(first, "shader_type", record->shaderType);
        JsonUtil::getIntObject(first, "file_num", record->fileNum);
        JsonUtil::getIntObject(first, "shader_blend_type", record->shaderBlendType);
        JsonUtil::getIntObject(first, "hdrTransType", record->hdrTransType);
        if (first->string) name = first->string;
        if (record->hdrTransType == 1) JsonUtil::getStringObject(first, "hdrBakPath", hdrName);
    }

    const char* ext = record->fileType == 1 ? ".jpg" : ".png";
    std::string lookup;
    std::string hdr;
    if (!imagePath(folder, name, ext, lookup) || !imagePath(folder, hdrName, ext, hdr)) return false;
    record->lookupImagePath = std::move(lookup);
    record->hdrBakImagePath = std::move(hdr);
    return true;
}

bool VQEGlobalFilterParserV2::parseContentV2(const std::string& folder, vqe_filter_content_st* content) {
    if (folder.empty() || !content) return false;
    JsonPtr root = readJson(folder + "/content.json", "Parser: VQEGlobalFilterParserV2 fx file");
    if (!root) return false;
    const cJSON* requireparam = JsonUtil::getJsonObject(root.get(), "requireparam");
    if (!requireparam) {
        VQE_LOGI("Parser filed: cJson has no 'requireparam'.");
        return false;
    }
    JsonUtil::getIntObject(requireparam, "hand_frame_count", content->handFrameCount);
    return true;
}

}  // namespace VQE
