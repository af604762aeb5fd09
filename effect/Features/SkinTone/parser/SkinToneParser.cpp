#include "effect/Features/SkinTone/parser/SkinToneParser.h"

#include <cjson/cJSON.h>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/Files/PackageText.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

bool SkinToneParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new SkinToneParser(); });
    return true;
}

vqe_protocol_param_st* SkinToneParser::createProtocol() { return new vqe_skin_tone_config_st(); }

std::shared_ptr<cJSON> SkinToneParser::readJSONFromFile(const std::string& path) {
    // Confined to the folder holding the file (the parser has joined the
    // name to the package and refused links out of it already; this holds
    // against a file swapped for a link since).
    std::string text;
    if (!VQEBasic::readPackageText(std::string(), path, text) || text.empty()) {
        VQE_LOGI("GeneralEffectParser: GeneralEffectParser:: general config file %s is not valid.....", path.c_str());
        return nullptr;
    }
    cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
    if (!root) {
        VQE_LOGI("GeneralEffectParser: GeneralEffectParser: cJson %s parse fail.....", path.c_str());
        return nullptr;
    }
    return std::shared_ptr<cJSON>(root, cJSON_Delete);
}

bool SkinToneParser::joinInside(const std::string& name, std::string& out) const {
    const std::string& root = getResourceDir();
    std::string joined;
    if (name.empty() || !VQEBasic::PackagePath::resolve(root, name, joined)) {
        VQE_LOGE("Parser: skin-tone file \"%s\" is not inside %s", name.c_str(), root.c_str());
        return false;
    }
    // A link inside the folder that points outside it is refused like "..".
    if (!VQEBasic::PackagePath::staysInside(root, joined)) {
        VQE_LOGE("Parser: skin-tone file \"%s\" leads out of %s", joined.c_str(), root.c_str());
        return false;
    }
    out = std::move(joined);
    return true;
}

std::unique_ptr<vqe_skin_tone_config_st> SkinToneParser::parseSkinTone(const std::string& path) {
    std::shared_ptr<cJSON> root = readJSONFromFile(path);
    if (!root) {
        VQE_LOGE("Parser: cJson %s parse fail.....", path.c_str());
        return nullptr;
    }
    std::unique_ptr<vqe_skin_tone_config_st> config(new vqe_skin_tone_config_st());
    if (!parseBase(root.get(), config.get())) return nullptr;
    cJSON* content = JsonUtil::getJsonObject(root.get(), "content");
    if (!content || !cJSON_IsObject(content) || !parseContent(content, config.get())) return nullptr;
    return config;
}

bool SkinToneParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* config = dynamic_cast<vqe_skin_tone_config_st*>(param);
    if (!config || !content) {
        VQE_LOGI("%s : contentJson or config is not valid.....", "parseContent");
        return false;
    }
    std::string name;
    if (!JsonUtil::getStringObject(content, "path", name)) {
        VQE_LOGI("SkinToneParser -- parser content failed: path not found.");
        return false;
    }
    std::string path;
    if (!joinInside(name, path)) return false;
    std::shared_ptr<cJSON> json = readJSONFromFile(path);
    if (!json) {
        VQE_LOGI("Parser: cJson parse fail.....");
        return false;
    }
    config->resourceDir = getResourceDir();
    return parseSkinToneJson(json, config);
}

namespace {

bool missing(const char* key) {
    VQE_LOGE("Parser: skin-tone key \"%s\" is missing or of the wrong kind", key);
    return false;
}

}  // namespace

bool SkinToneParser::parseSkinToneJson(const std::shared_ptr<cJSON>& json, vqe_skin_tone_config_st* config) {
    if (!json || !config) return false;
    const cJSON* root = json.get();
    // Only stored, and optional.
    JsonUtil::getIntArray(root, "faceID", config->faceID);
    if (!JsonUtil::getIntObject(root, "standFaceWidth", config->standFaceWidth)) return missing("standFaceWidth");
    if (!JsonUtil::getIntObject(root, "standFaceHeight", config->standFaceHeight)) return missing("standFaceHeight");

    const cJSON* texcoord = JsonUtil::getJsonObject(root, "standFaceTexcoord");
    if (!texcoord) return missing("standFaceTexcoord");
    std::string pointsName;
    std::vector<float> points;
    if (JsonUtil::getStringObject(texcoord, "standFaceTexcoordPath", pointsName)) {
        std::string pointsPath;
        if (!joinInside(pointsName, pointsPath)) return false;
        std::shared_ptr<cJSON> pointsJson = readJSONFromFile(pointsPath);
        if (!pointsJson || !JsonUtil::getFloatArray(pointsJson.get(), "standFaceTexcoordData", points))
            return missing("standFaceTexcoordData");
    } else if (!JsonUtil::getFloatArray(texcoord, "standFaceTexcoordData", points)) {
        return missing("standFaceTexcoordData");
    }
    if (points.size() < vqe_skin_tone_config_st::kStandardPointValues) {
        VQE_LOGE("Parser: skin-tone standard face has %zu values, %zu needed", points.size(),
                 vqe_skin_tone_config_st::kStandardPointValues);
        return false;
    }
    config->standFaceTexcoordData = std::move(points);

    if (!JsonUtil::getIntObject(root, "blendMode", config->blendMode)) return missing("blendMode");
    if (!JsonUtil::getFloatObject(root, "skinIntensity", config->skinIntensity)) return missing("skinIntensity");
    if (!JsonUtil::getIntObject(root, "maskType", config->maskType)) return missing("maskType");
    if (config->maskType < 0 || config->maskType > 2) {
        VQE_LOGE("Parser: skin-tone maskType %d has no face mesh", config->maskType);
        return false;
    }
    std::string maskName;
    if (!JsonUtil::getStringObject(root, "maskPath", maskName)) return missing("maskPath");
    if (!joinInside(maskName, config->maskPath)) return false;

    const cJSON* rect = JsonUtil::getJsonObject(root, "maskRect");
    if (!rect) return missing("maskRect");
    if (!JsonUtil::getDoubleObject(rect, "x", config->maskRectX)) return missing("maskRect.x");
    if (!JsonUtil::getDoubleObject(rect, "y", config->maskRectY)) return missing("maskRect.y");
    if (!JsonUtil::getIntObject(rect, "width", config->maskRectWidth)) return missing("maskRect.width");
    if (!JsonUtil::getIntObject(rect, "height", config->maskRectHeight)) return missing("maskRect.height");
    if (config->maskRectWidth <= 0 || config->maskRectHeight <= 0) {
        VQE_LOGE("Parser: skin-tone maskRect %d x %d is empty", config->maskRectWidth, config->maskRectHeight);
        return false;
    }
    return true;
}

std::unique_ptr<vqe_skin_tone_config_st> SkinToneParser::parseConfig(const std::string& path) {
    std::shared_ptr<cJSON> root = readJSONFromFile(path);
    if (!root) return nullptr;
    const cJSON* effect = JsonUtil::getJsonObject(root.get(), "effect");
    const cJSON* links = effect ? JsonUtil::getJsonArray(effect, "Link") : nullptr;
    const cJSON* link = nullptr;
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    cJSON_ArrayForEach(link, links) {
        std::string type, folder;
        if (!JsonUtil::getStringObject(link, "type", type) || type != "SkinTone") continue;
        if (!JsonUtil::getStringObject(link, "path", folder)) continue;
        std::string dir;
        if (!VQEBasic::PackagePath::resolve(base, folder, dir)) return nullptr;
        setResourceDir(dir + "/");
        return parseSkinTone(dir + "/content.json");
    }
    return nullptr;
}

}  // namespace VQE
