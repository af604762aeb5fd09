#include "effect/Features/Beauty/parser/VQEFaceBeautyParser.h"

#include <cjson/cJSON.h>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/Files/PackageText.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

bool VQEFaceBeautyParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new VQEFaceBeautyParser(); });
    return true;
}

vqe_protocol_param_st* VQEFaceBeautyParser::createProtocol() { return new vqe_filter_b12_face_beauty_st(); }

std::unique_ptr<vqe_filter_b12_face_beauty_st> VQEFaceBeautyParser::parseFilter(const std::string& folder) {
    m_beautyFolder = folder;
    setResourceDir(folder);
    const std::string path = folder + "/" + FILE_NAME;
    // The folder's own file: a link leaving the folder is refused.
    std::string text;
    if (!VQEBasic::readPackageText(folder, path, text) || text.empty()) {
        VQE_LOGD("Parser: Mask fx file %s is not valid.....", path.c_str());
        return nullptr;
    }
    cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
    std::unique_ptr<vqe_protocol_param_st> parsed = parse(root);
    cJSON_Delete(root);
    auto* record = dynamic_cast<vqe_filter_b12_face_beauty_st*>(parsed.get());
    if (!record) return nullptr;
    parsed.release();
    return std::unique_ptr<vqe_filter_b12_face_beauty_st>(record);
}

bool VQEFaceBeautyParser::joinToFolder(const std::string& name, std::string& out) const {
    // An empty name names the folder itself ("folder/").
    if (!name.empty() && !VQEBasic::PackagePath::isContained(name)) {
        VQE_LOGE("Parser: beauty image \"%s\" leaves the folder %s", name.c_str(), m_beautyFolder.c_str());
        return false;
    }
    std::string joined = m_beautyFolder + "/" + name;
    // A link inside the folder that points outside it is refused like "..".
    if (!name.empty() && !VQEBasic::PackagePath::staysInside(m_beautyFolder, joined)) {
        VQE_LOGE("Parser: beauty image \"%s\" leads out of the folder %s", joined.c_str(), m_beautyFolder.c_str());
        return false;
    }
    out = std::move(joined);
    return true;
}

bool VQEFaceBeautyParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_filter_b12_face_beauty_st*>(param);
    if (!record || !content) return false;
    JsonUtil::getStringObject(content, "beautyType", record->beautyType);
    std::string lookup;
    JsonUtil::getStringObject(content, "lookupPath", lookup);
    if (!joinToFolder(lookup, record->lookupPath)) return false;
    for (const char* key : {"lookUpGray", "lookUpSkin", "lookUpOrigin", "lookUpCustom"}) {
        std::string name;
        if (!JsonUtil::getStringObject(content, key, name)) continue;
        std::string joined;
        if (!joinToFolder(name, joined)) return false;
        record->lookUpMap[key] = std::move(joined);
    }
    return true;
}

}  // namespace VQE
