#include "effect/Features/FaceStretch/parser/FaceStretchParser.h"

#include <cjson/cJSON.h>

#include <memory>

#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/Files/PackageText.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/File.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

namespace {
struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
}  // namespace

bool FaceStretchParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new FaceStretchParser(); });
    return true;
}

vqe_protocol_param_st* FaceStretchParser::createProtocol() { return new vqe_filter_face_stretch_st(); }

bool FaceStretchParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* config = dynamic_cast<vqe_filter_face_stretch_st*>(param);
    if (!config || !content) return false;
    std::string type;
    if (!JsonUtil::getStringObject(content, "type", type) || type != vqe_filter_face_stretch_st::FILTER_TYPE)
        return false;
    config->filterType = type;
    std::string path;
    if (!JsonUtil::getStringObject(content, "path", path)) return false;
    // The stretch file is package content: it must stay inside the package.
    std::string file;
    if (!VQEBasic::PackagePath::resolve(getResourceDir(), path, file)) return false;
    std::string data;
    if (!VQEBasic::readPackageText(getResourceDir(), file, data) || data.empty()) {
        VQE_LOGE("Parser: Stretch Config file %s is not valid......", file.c_str());
        return false;
    }
    std::unique_ptr<cJSON, JsonDeleter> root(cJSON_ParseWithLength(data.data(), data.size()));
    if (!root) {
        VQE_LOGE("Parser: Stretch cJson parse fail......");
        return false;
    }
    parseStretchData(root.get(), config->info);
    return true;
}

void FaceStretchParser::parseStretchData(const cJSON* json, vqe_face_stretch_info_st& info) {
    const cJSON* templ = JsonUtil::getJsonObject(json, "template");
    const cJSON* stretch = JsonUtil::getJsonObject(json, "stretch");
    if (!templ || !stretch) return;
    JsonUtil::getFloatArray(templ, "face", info.face);
    JsonUtil::getIntObject(templ, "width", info.width);
    JsonUtil::getIntObject(templ, "height", info.height);
    JsonUtil::getIntObject(templ, "type", info.type);
    JsonUtil::getIntObject(templ, "normalized", info.normalized);
    JsonUtil::getFloatArray(stretch, "src", info.src);
    JsonUtil::getFloatArray(stretch, "dst", info.dst);
    JsonUtil::getIntObject(stretch, "count", info.count);
    JsonUtil::getIntObject(stretch, "index", info.index);
    JsonUtil::getFloatObject(stretch, "rate", info.rate);
}

}  // namespace VQE
