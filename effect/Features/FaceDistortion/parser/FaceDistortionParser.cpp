#include "effect/Features/FaceDistortion/parser/FaceDistortionParser.h"

#include <cjson/cJSON.h>

#include "effect/Features/BigMouth/parser/BigMouthParser.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/File.h"
#include "render_core/util/file/FileUtil.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;


bool FaceDistortionParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, []() -> BaseParser* { return new FaceDistortionParser(); });
    return true;
}

vqe_protocol_param_st* FaceDistortionParser::createProtocol() { return new vqe_filter_face_distortion_st(); }

std::unique_ptr<vqe_ft_trigger_st> FaceDistortionParser::parseTrigger(const cJSON* object) {
    // The package trigger reads the same in every feature family.
    return BigMouthParser::parseTrigger(object);
}

bool FaceDistortionParser::parseDistortionData(const cJSON* object, vqe_face_distortion_item_st& item) {
    if (!object) return false;
    return JsonUtil::getIntObject(object, "angle", item.angle) && JsonUtil::getIntObject(object, "pos", item.pos) &&
           JsonUtil::getFloatObject(object, "min", item.min) &&
           JsonUtil::getFloatObject(object, "offsetX", item.offsetX) &&
           JsonUtil::getFloatObject(object, "offsetY", item.offsetY) &&
           JsonUtil::getFloatObject(object, "radiusX", item.radiusX) &&
           JsonUtil::getIntObject(object, "type", item.type) &&
           JsonUtil::getFloatObject(object, "radiusY", item.radiusY) &&
           JsonUtil::getFloatObject(object, "max", item.max) && JsonUtil::getFloatObject(object, "scale", item.scale);
}

bool FaceDistortionParser::readDistortionFile(const std::string& path, vqe_filter_face_distortion_st* record,
                                              int32_t lastLandmark, bool withInitialIntensity) {
    std::unique_ptr<VRC::File> file = VRC::FileUtil::readFile(path.c_str());
    if (!file || file->isEmpty()) {
        VQE_LOGD("Parser: Distortion fx file %s is not valid.....", path.c_str());
        return false;
    }
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(
        cJSON_ParseWithLength(reinterpret_cast<const char*>(file->getData()), static_cast<size_t>(file->getSize())),
        cJSON_Delete);
    if (!root) {
        VQE_LOGD("Parser: Distortion cJson parse fail.....");
        return false;
    }
    const cJSON* list = JsonUtil::getJsonArray(root.get(), "distortions");
    if (!list || !cJSON_IsArray(list)) {
        VQE_LOGD("Parser: Distortion arrary cJson parse fail.....");
        return false;
    }
    for (const cJSON* e = list->child; e; e = e->next) {
        vqe_face_distortion_item_st item;
        if (!parseDistortionData(e, item)) continue;
        // The landmark indexes the face's points on every frame.
        if (item.pos < 0 || item.pos > lastLandmark) {
            VQE_LOGW("Parser: distortion item at landmark %d refused, the layout ends at %d", item.pos, lastLandmark);
            continue;
        }
        record->items.push_back(item);
    }
    if (withInitialIntensity) JsonUtil::getFloatObject(root.get(), "intensityInitialValue", record->intensityInitialValue);
    return true;
}

bool FaceDistortionParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_filter_face_distortion_st*>(param);
    if (!content || !record) return false;
    if (!JsonUtil::getStringObject(content, "type", record->filterType)) return false;
    if (record->filterType == FILTER_HONEST) return true;
    JsonUtil::getBoolObject(content, "lockPortrait", record->lockPortrait);
    if (const cJSON* trigger = JsonUtil::getJsonObject(content, "trigger")) record->trigger = parseTrigger(trigger);
    std::string name;
    if (!JsonUtil::getStringObject(content, "path", name)) return false;
    std::string path;
    if (!VQEBasic::PackagePath::resolve(getResourceDir(), name, path)) return false;
    record->resourceDir = getResourceDir();
    const int32_t last = record->filterType == FILTER_CAT ? kLastCatLandmark : kLastFaceLandmark;
    return readDistortionFile(path, record, last, true);
}

bool FaceDistortionParser::parseResharpConfig(const std::string& path, vqe_filter_face_distortion_st* record) {
    if (path.empty() || !record) return false;
    return readDistortionFile(path, record, kLastFaceLandmark, false);
}

}  // namespace VQE
