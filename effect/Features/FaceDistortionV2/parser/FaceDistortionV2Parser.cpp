#include "effect/Features/FaceDistortionV2/parser/FaceDistortionV2Parser.h"

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "effect/Features/FaceDistortion/parser/FaceDistortionParser.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/Files/PackageText.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

bool FaceDistortionV2Parser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, []() -> BaseParser* { return new FaceDistortionV2Parser(); });
    return true;
}

vqe_protocol_param_st* FaceDistortionV2Parser::createProtocol() { return new vqe_filter_face_distortionV2_st(); }

std::unique_ptr<vqe_ft_trigger_st> FaceDistortionV2Parser::parseTrigger(const cJSON* trigger) {
    return FaceDistortionParser::parseTrigger(trigger);
}

std::unique_ptr<hand_distance_animator_st> FaceDistortionV2Parser::parseHandDistanceAnimator(const cJSON* object) {
    if (!object) return nullptr;
    std::unique_ptr<hand_distance_animator_st> item(new hand_distance_animator_st());
    const bool complete = JsonUtil::getIntObject(object, "direct", item->direct) &&
                          JsonUtil::getIntObject(object, "frameCount", item->frameCount) &&
                          JsonUtil::getFloatObject(object, "minRatio", item->minRatio) &&
                          JsonUtil::getFloatObject(object, "maxRatio", item->maxRatio) &&
                          JsonUtil::getFloatObject(object, "orientationRatio", item->orientationRatio);
    if (!complete) return nullptr;
    // At least one frame of approach.
    if (item->frameCount < 1) item->frameCount = 1;
    return item;
}

bool FaceDistortionV2Parser::parseDistortionData(const cJSON* o, vqe_face_distortionV2_item_st& it) {
    if (!o) return false;
    const auto i = [o](const char* key, int32_t& out) { return JsonUtil::getIntObject(o, key, out); };
    const auto f = [o](const char* key, float& out) { return JsonUtil::getFloatObject(o, key, out); };
    if (!(i("type", it.type) && i("c_idx1", it.c_idx1) && i("c_idx2", it.c_idx2) && i("c_idx3", it.c_idx3) &&
          f("c_lamda1", it.c_lamda1) && f("c_lamda2", it.c_lamda2) && i("rx_cood", it.rx_cood) &&
          i("rx_idx1", it.rx_idx1) && i("rx_idx2", it.rx_idx2) && f("rx_scale", it.rx_scale) &&
          i("ry_cood", it.ry_cood) && i("ry_idx1", it.ry_idx1) && i("ry_idx2", it.ry_idx2) &&
          f("ry_scale", it.ry_scale) && i("angle_type", it.angle_type) &&
          i("angle_dir_start_idx", it.angle_dir_start_idx) && i("angle_dir_end_idx", it.angle_dir_end_idx)))
        return false;
    const int t = it.type;
    if (t == 1 || t == 2 || t == 4 || t == 5) {
        if (!(f("scale_x", it.scale_x) && f("scale_y", it.scale_y) && f("range_min", it.range_min) &&
              f("range_max", it.range_max) && i("sign_x", it.sign_x) && i("sign_y", it.sign_y)))
            return false;
    }
    if (t == 3 && !(f("curve", it.curve) && f("t_scale", it.t_scale))) return false;
    if (t == 3 || t == 8) {
        if (!(i("t_idx1", it.t_idx1) && i("t_idx2", it.t_idx2) && i("t_idx3", it.t_idx3) &&
              f("t_lamda1", it.t_lamda1) && f("t_lamda2", it.t_lamda2)))
            return false;
    }
    if (t == 5) {
        if (!(f("ext_s0_x", it.ext_s0_x) && f("ext_s0_y", it.ext_s0_y) && f("ext_px", it.ext_px) &&
              f("ext_py", it.ext_py) && f("ext_curve0_x", it.ext_curve0_x) && f("ext_curve0_y", it.ext_curve0_y) &&
              f("ext_curve1_x", it.ext_curve1_x) && f("ext_curve1_y", it.ext_curve1_y)))
            return false;
    }
    return true;
}

bool FaceDistortionV2Parser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_filter_face_distortionV2_st*>(param);
    if (!content || !record) return false;
    if (!JsonUtil::getStringObject(content, "type", record->filterType)) return false;
    JsonUtil::getBoolObject(content, "lockPortrait", record->lockPortrait);
    if (const cJSON* trigger = JsonUtil::getJsonObject(content, "trigger")) record->trigger = parseTrigger(trigger);
    if (const cJSON* hand = JsonUtil::getJsonObject(content, "handDistance"))
        record->handDistance = parseHandDistanceAnimator(hand);
    std::string name;
    if (!JsonUtil::getStringObject(content, "path", name)) return false;
    std::string path;
    if (!VQEBasic::PackagePath::resolve(getResourceDir(), name, path)) return false;
    record->resourceDir = getResourceDir();

    std::string text;
    if (!VQEBasic::readPackageText(getResourceDir(), path, text) || text.empty()) {
        VQE_LOGD("Parser: DistortionV2 fx file %s is not valid.....", path.c_str());
        return false;
    }
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
    if (!root) {
        VQE_LOGD("Parser: DistortionV2 cJson parse fail.....");
        return false;
    }
    JsonUtil::getStringObject(root.get(), "faceType", record->faceType);
    const cJSON* list = JsonUtil::getJsonArray(root.get(), "distortions");
    if (!list || !cJSON_IsArray(list)) {
        VQE_LOGD("Parser: DistortionV2 arrary cJson parse fail.....");
        return false;
    }
    const int points = record->faceType == "dog"   ? kDogFacePoints
                       : record->faceType == "cat" ? kCatFacePoints
                                                   : kHumanFacePoints;
    for (const cJSON* e = list->child; e; e = e->next) {
        vqe_face_distortionV2_item_st item;
        if (!parseDistortionData(e, item)) continue;
        // Every landmark is read on every frame; one the face lacks would be read past its points.
        if (!distortionIndicesValid(item, points)) {
            VQE_LOGW("Parser: DistortionV2 item of type %d refused, a landmark lies outside the %d points",
                     item.type, points);
            continue;
        }
        record->items.push_back(item);
    }
    return true;
}

}  // namespace VQE
