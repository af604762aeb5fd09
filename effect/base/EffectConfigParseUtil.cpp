#include "effect/base/EffectConfigParseUtil.h"

#include <cjson/cJSON.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "effect/base/EngineVersion.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/string/StringUtil.h"

namespace VQE {

namespace {

using JsonPtr = std::unique_ptr<cJSON, void (*)(cJSON*)>;

JsonPtr parse(const std::string& text) { return JsonPtr(cJSON_Parse(text.c_str()), cJSON_Delete); }

std::string stringMember(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) ? std::string(item->valuestring) : std::string();
}

long versionPart(const std::string& part) {
    char* end = nullptr;
    long v = strtol(part.c_str(), &end, 10);
    if (end == part.c_str()) return 0;
    return v;
}

void readSwitches(const cJSON* object, std::unordered_map<std::string, bool>& out) {
    const cJSON* array = cJSON_GetObjectItemCaseSensitive(object, "switches");
    if (!cJSON_IsArray(array)) return;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, array) {
        if (cJSON_IsString(item)) out[item->valuestring] = true;
    }
}

// Inner key of the sticker text and the key it gets in the switch map.
const std::pair<const char*, const char*> kStickerKeys[] = {
    {"bLTG", "bLTG"},
    {"2DStickerV3LTG", "2DStickerV3"},
    {"ARV3LTG", "ARV3"},
    {"3DStickerV3LTG", "3DStickerV3"},
    {"FaceMakeupV2LTG", "FaceMakeupV2"},
    {"UseLustrinFaceMakeupV2LTG", "UseLustrinFaceMakeupV2LTG"},
    {"FaceDistortionV2LTG", "FaceDistortionV2"},
    {"FaceStretchLTG", "FaceStretch"},
    {"FaceDistortionV3LTG", "FaceDistortionV3"},
    {"FaceDistortionV6LTG", "FaceDistortionV6"},
    {"bALG_ZASK_CONFIG", "bALG_ZASK_CONFIG"},
    {"bALG_ALL", "bALG_ALL"},
    {"bALG_FACE", "bALG_FACE"},
    {"bALG_HAND", "bALG_HAND"},
    {"bALG_MATTING", "bALG_MATTING"},
    {"bALG_FACE_FITTING", "bALG_FACE_FITTING"},
    {"bALG_HEAD_SEG", "bALG_HEAD_SEG"},
    {"bALG_EXPRESSION_DETECT", "bALG_EXPRESSION_DETECT"},
    {"bALG_HAIR", "bALG_HAIR"},
    {"bALG_MANGA", "bALG_MANGA"},
};

}  // namespace

std::vector<std::string> split(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = text.find_first_not_of(delimiters, i);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        i = end;
    }
    return out;
}

int strVersionToInt(const std::vector<std::string>& parts) {
    long long value = 0;
    for (const auto& p : parts) {
        value = value * 100 + versionPart(p);
        if (value > INT_MAX) return INT_MAX;
        if (value < INT_MIN) return INT_MIN;
    }
    return static_cast<int>(value);
}

int compareVersions(const std::string& a, const std::string& b) {
    std::vector<std::string> pa = split(a, ".");
    std::vector<std::string> pb = split(b, ".");
    size_t n = pa.size() > pb.size() ? pa.size() : pb.size();
    for (size_t i = 0; i < n; ++i) {
        long va = i < pa.size() ? versionPart(pa[i]) : 0;
        long vb = i < pb.size() ? versionPart(pb[i]) : 0;
        if (va != vb) return va < vb ? -1 : 1;
    }
    return 0;
}

bool testSdkVersion(const std::string& cur, const std::string& min, const std::string& max) {
    const bool unbounded = split(max, ".").empty() || compareVersions(max, "0") == 0;
    if (compareVersions(cur, min) < 0) return false;
    if (unbounded) return true;
    return compareVersions(max, cur) >= 0 && compareVersions(max, min) >= 0;
}

bool EffectConfigParseUtil::testJsonValid(const char* text) {
    if (!text) return false;
    cJSON* root = cJSON_Parse(text);
    if (root) {
        cJSON_Delete(root);
        return true;
    }
    const char* err = cJSON_GetErrorPtr();
    if (err) VQE_LOGE("EffectConfigParseUtil testJsonValid error: %s\n", err);
    return false;
}

bool EffectConfigParseUtil::processEffectPlatformConfig(const std::string& text, const std::string& engineVersion,
                                                        vqe_effect_platform_config_st& out) {
    JsonPtr root = parse(text);
    if (!root) {
        VQE_LOGD("Parser: cJson %s parse fail.....", text.c_str());
        return false;
    }
    const cJSON* config = cJSON_GetObjectItemCaseSensitive(root.get(), "effect_config");
    if (!cJSON_IsObject(config)) return false;

    out.version = stringMember(config, "version");
    if (!VRC::StringUtil::RoughCompare(out.version, engineVersion)) {
        VQE_LOGA("EffectConfigParseUtil parse effect_config error: version not compatible!");
    }
    readSwitches(config, out.switches);

    const cJSON* audio = cJSON_GetObjectItemCaseSensitive(config, "new_audio_sdk_api");
    if (cJSON_IsObject(audio) &&
        testSdkVersion(engineVersion, stringMember(audio, "min_version"), stringMember(audio, "max_version"))) {
        const cJSON* enable = cJSON_GetObjectItemCaseSensitive(audio, "enable");
        if (cJSON_IsBool(enable)) out.newAudioSdkApi = cJSON_IsTrue(enable);
    }

    const cJSON* engine = cJSON_GetObjectItemCaseSensitive(config, "lustrin_engine");
    const cJSON* compat = cJSON_IsObject(engine) ? cJSON_GetObjectItemCaseSensitive(engine, "compat_config") : nullptr;
    const cJSON* features = cJSON_IsObject(compat) ? cJSON_GetObjectItemCaseSensitive(compat, "features") : nullptr;
    if (cJSON_IsArray(features)) {
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, features) {
            if (!cJSON_IsObject(item)) continue;
            std::string type = stringMember(item, "type");
            if (!testSdkVersion(engineVersion, stringMember(item, "min_version"), stringMember(item, "max_version"))) {
                continue;
            }
            if (out.compatFeatures.count(type)) continue;  // the first in range wins
            vqe_compat_feature_info_st info;
            info.type = type;
            readSwitches(item, info.switches);
            out.compatFeatures.emplace(type, std::move(info));
        }
    }
    return true;
}

std::map<std::string, bool> EffectConfigParseUtil::processStickerLustrinConfig(const std::string& text) {
    std::map<std::string, bool> out;
    JsonPtr root = parse(text);
    if (!root) {
        VQE_LOGD("Parser: cJson %s parse fail.....", text.c_str());
        return out;
    }
    JsonPtr inner = parse(stringMember(root.get(), "calvorine_config"));
    if (!inner) return out;
    const std::string minV = stringMember(inner.get(), "minV");
    const std::string maxV = stringMember(inner.get(), "maxV");
    VQE_LOGI("Current SDK version %s\n", kEngineVersion);
    if (!testSdkVersion(kEngineVersion, minV, maxV)) return out;
    for (const auto& key : kStickerKeys) {
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(inner.get(), key.first);
        if (cJSON_IsBool(item)) out.emplace(key.second, cJSON_IsTrue(item) != 0);
    }
    return out;
}

}  // namespace VQE
