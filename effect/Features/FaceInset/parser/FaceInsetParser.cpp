#include "effect/Features/FaceInset/parser/FaceInsetParser.h"

#include <cjson/cJSON.h>

#include <map>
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

std::vector<int> wholeFace() {
    std::vector<int> out = {33, 34, 35, 36, 37, 38, 39, 40, 41, 42};
    for (int i = 32; i >= 0; --i) out.push_back(i);
    return out;
}

// Appends every element of `array` that reads as a mix; failures are skipped.
void readMixes(const cJSON* array, std::vector<vqe_face_inset_mix_point_st>& out) {
    for (const cJSON* e = array->child; e; e = e->next) {
        vqe_face_inset_mix_point_st mix;
        if (FaceInsetParser::parseMixPointData(e, mix)) out.push_back(std::move(mix));
    }
}

// A position from "point0" or "point1"; the messages name the key.
bool readPosition(const cJSON* json, const char* name, vqe_face_inset_position_st& position) {
    if (!FaceInsetParser::parseMixPointData(json, position.point)) {
        VQE_LOGE("Parser: %s point parse fail.....", name);
        return false;
    }
    std::vector<float> anchor;
    if (!JsonUtil::getFloatArray(json, "anchor", anchor) || anchor.size() < 2) {
        VQE_LOGE("Parser: %s anchor parse fail.....", name);
        return false;
    }
    position.anchor = VRC::Vec2(anchor[0], anchor[1]);
    position.valid = true;
    return true;
}

}  // namespace

const std::vector<int>& FaceInsetParser::organLandmarks(const std::string& name) {
    static const std::map<std::string, std::vector<int>> organs = {
        {"lefteye", {52, 53, 72, 54, 55, 56, 73, 57}},
        {"righteye", {58, 59, 75, 60, 61, 62, 76, 63}},
        {"mouth", {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95}},
        {"nose", {44, 81, 83, 51, 50, 49, 48, 47, 82, 80}},
        {"lefteyebrow", {33, 34, 35, 36, 37, 78, 55, 56, 73, 57, 52}},
        {"righteyebrow", {38, 39, 40, 41, 42, 61, 62, 76, 63, 58, 79}},
        {"all", {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 61, 83, 90, 91, 92, 93, 94, 95, 84, 82, 52}},
        {"wholeface", wholeFace()},
    };
    static const std::vector<int> none;
    const auto it = organs.find(name);
    return it == organs.end() ? none : it->second;
}

bool FaceInsetParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new FaceInsetParser(); });
    return true;
}

vqe_protocol_param_st* FaceInsetParser::createProtocol() { return new vqe_filter_face_inset_st(); }

bool FaceInsetParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* config = dynamic_cast<vqe_filter_face_inset_st*>(param);
    if (!config || !content) return false;
    JsonUtil::getStringObject(content, "type", config->filterType);
    if (config->filterType != vqe_filter_face_inset_st::FILTER_TYPE) return false;
    std::string path;
    if (!JsonUtil::getStringObject(content, "path", path)) return false;
    // The inset file is package content: it must stay inside the package.
    std::string file;
    if (!VQEBasic::PackagePath::resolve(getResourceDir(), path, file)) return false;
    std::string data;
    if (!VQEBasic::readPackageText(getResourceDir(), file, data) || data.empty()) {
        VQE_LOGE("Parser: Inset Config file %s is not valid......", file.c_str());
        return false;
    }
    std::unique_ptr<cJSON, JsonDeleter> root(cJSON_ParseWithLength(data.data(), data.size()));
    if (!root) {
        VQE_LOGE("Parser: Inset cJson parse fail......");
        return false;
    }
    const cJSON* insets = JsonUtil::getJsonArray(root.get(), "insets");
    if (!insets || cJSON_GetArraySize(insets) == 0) {
        VQE_LOGE("Parser: faceInsets arrary cJson parse fail.....");
        return false;
    }
    for (const cJSON* e = insets->child; e; e = e->next) {
        if (cJSON_IsNull(e)) continue;
        vqe_face_inset_info_st info;
        if (parseSingleOrganData(e, info)) config->insets.push_back(std::move(info));
    }
    return true;
}

bool FaceInsetParser::parseSingleOrganData(const cJSON* json, vqe_face_inset_info_st& info) {
    if (!JsonUtil::getStringObject(json, "keyname", info.keyname)) {
        VQE_LOGE("Parser: keyname parse fail.....");
        return false;
    }
    const cJSON* position = JsonUtil::getJsonObject(json, "position");
    if (!position) return false;
    const cJSON* point0 = JsonUtil::getJsonObject(position, "point0");
    if (!point0) {
        VQE_LOGE("Parser: point0 parse fail.....");
        return false;
    }
    vqe_face_inset_position_st first;
    if (!readPosition(point0, "point0", first)) return false;
    info.positions.push_back(std::move(first));
    const cJSON* point1 = JsonUtil::getJsonObject(position, "point1");
    if (!point1) {
        VQE_LOGE("Parser: point1 parse fail.....");
    } else {
        vqe_face_inset_position_st second;
        if (!readPosition(point1, "point1", second)) return false;
        info.positions.push_back(std::move(second));
    }
    JsonUtil::getIntObject(json, "rotateType", info.rotateType);
    JsonUtil::getFloatObject(json, "rotate", info.rotate);

    std::string part;
    if (!JsonUtil::getStringObject(json, "part", part)) return false;
    for (int landmark : organLandmarks(part)) {
        vqe_face_inset_point_st point;
        point.relationType = "face106";
        point.idx = std::to_string(landmark);
        point.weight = 1.0f;
        vqe_face_inset_mix_point_st mix;
        mix.points.push_back(point);
        mix.valid = true;
        info.srcPoints.push_back(std::move(mix));
    }
    const cJSON* src = JsonUtil::getJsonArray(json, "srcPoints");
    if (src && cJSON_GetArraySize(src) > 2) readMixes(src, info.srcPoints);
    if (info.srcPoints.empty()) {
        VQE_LOGE("Parser: m_round_points parse fail.....");
        return false;
    }

    int paddingType = 0;
    JsonUtil::getIntObject(json, "paddingType", paddingType);
    if (paddingType == 1) {
        const cJSON* padding = JsonUtil::getJsonArray(json, "paddingPoints");
        if (padding && cJSON_GetArraySize(padding) > 2) readMixes(padding, info.paddingPoints);
    } else if (paddingType == 0) {
        if (!JsonUtil::getFloatObject(json, "paddingScale", info.paddingScale)) return false;
    }
    JsonUtil::getUShortArray(json, "indexList", info.indexList);
    JsonUtil::getBoolObject(json, "ctrlOut", info.ctrlOut);
    JsonUtil::getIntObject(json, "faceID", info.faceID);
    info.valid = true;
    return true;
}

bool FaceInsetParser::parseMixPointData(const cJSON* json, vqe_face_inset_mix_point_st& mix) {
    const cJSON* points = JsonUtil::getJsonArray(json, "point");
    if (!points) {
        VQE_LOGE("Parser: srcPointsArray parse fail.....");
        return false;
    }
    for (const cJSON* e = points->child; e; e = e->next) {
        mix.valid = true;
        if (cJSON_IsNull(e)) continue;
        vqe_face_inset_point_st point;
        if (!parseSinglePointData(e, point)) return false;
        mix.points.push_back(std::move(point));
    }
    JsonUtil::getFloatObject(json, "alpha", mix.alpha);
    return true;
}

bool FaceInsetParser::parseSinglePointData(const cJSON* json, vqe_face_inset_point_st& point) {
    return JsonUtil::getStringObject(json, "relationType", point.relationType) &&
           JsonUtil::getIntObject(json, "relationRef", point.relationRef) &&
           JsonUtil::getStringObject(json, "idx", point.idx) && JsonUtil::getFloatObject(json, "weight", point.weight);
}

}  // namespace VQE
