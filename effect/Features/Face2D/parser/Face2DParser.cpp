#include "effect/Features/Face2D/parser/Face2DParser.h"

#include <cjson/cJSON.h>

#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DParseUtil.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

void Face2DParser::registerParser() {
    ParserFactory::registerParser(TYPE_NAME, []() -> BaseParser* { return new Face2DParser(); });
}

bool Face2DParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* config = dynamic_cast<vqe_filter_face_pick_config_st*>(param);
    if (!config || !content) return false;
    std::string bgPath;
    if (!JsonUtil::getStringObject(content, "bgFramePath", bgPath)) return false;
    int memoryCache = DEFAULT_MEMORY_CACHE_MB;
    JsonUtil::getIntObject(content, "memoryCache", memoryCache);
    // The background configuration is package content: it must stay in the folder.
    std::string configPath;
    if (!VQEBasic::PackagePath::resolve(getResourceDir(), bgPath, configPath) ||
        !Sticker2DParseUtil::parseStickerConfigFile(configPath, getResourceDir(), config->bgSticker, memoryCache)) {
        VQE_LOGI("Parse: Face2DParser: Error !!! parse bg frame %s for face pick %s fail !!!", bgPath.c_str(),
                 config->tag.c_str());
        return false;
    }
    if (!parseFaceTrack(content, *config)) {
        VQE_LOGI("Parse: Face2DParser: Error !!! parse face track fail !!!");
        return false;
    }
    return true;
}

bool Face2DParser::parseFaceTrack(const cJSON* content, vqe_filter_face_pick_config_st& config) {
    const cJSON* tracks = JsonUtil::getJsonArray(content, "faceTrack");
    if (!tracks || cJSON_GetArraySize(tracks) == 0) {
        VQE_LOGI("Parse: Face2DParser: Error !!! no face track array");
        return false;
    }
    for (const cJSON* element = tracks->child; element; element = element->next) {
        if (!cJSON_IsObject(element)) return false;
        // One track per pick slot: there are ten slots.
        if (config.faceTracks.size() >= MAX_FACE_TRACKS) {
            VQE_LOGI("Parse: Face2DParser: Error !!! more than %zu face tracks", MAX_FACE_TRACKS);
            return false;
        }
        FaceTrack track;
        int pickType = 1;
        if (JsonUtil::getIntObject(element, "pickType", pickType)) track.pickType = pickType;
        const cJSON* numbers = JsonUtil::getJsonArray(element, "track");
        bool allNumbers = numbers != nullptr;
        for (const cJSON* n = numbers ? numbers->child : nullptr; n; n = n->next) allNumbers = allNumbers && cJSON_IsNumber(n);
        if (!allNumbers) {
            VQE_LOGI("arse: Face2DParser: Error !!! no track find!");
            return false;
        }
        const int count = cJSON_GetArraySize(numbers);
        // An empty track would be used modulo zero frames.
        if (count == 0 || count % 8 != 0) return false;
        std::vector<float> values;
        for (const cJSON* n = numbers->child; n; n = n->next) values.push_back(static_cast<float>(n->valuedouble));
        for (size_t g = 0; g < values.size(); g += 8) {
            std::vector<VRC::Vec3> quad;
            for (size_t v = 0; v < 4; ++v) quad.emplace_back(values[g + 2 * v], -values[g + 2 * v + 1], 0.f);
            track.frames.push_back(std::move(quad));
        }
        config.faceTracks.push_back(std::move(track));
    }
    return true;
}

}  // namespace VQE
