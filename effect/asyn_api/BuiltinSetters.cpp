#include "effect/asyn_api/BuiltinSetters.h"

#include "foundation/log/VQELog.h"

namespace VQE {

const char* AsynMsgTarget::builtinFeatureType(BuiltinFeature which) {
    static const char* const kTypes[kBuiltinFeatureCount] = {"Face_Beauty",  "FaceReshape",  "SkinTone",
                                                             "Filter",       "FaceMakeupV2", "Hdrnet"};
    return which >= 0 && which < kBuiltinFeatureCount ? kTypes[which] : "";
}

namespace BuiltinSetters {
namespace {

using F = AsynMsgTarget::BuiltinFeature;

// The live feature behind a built-in slot, or 0.
uint64_t liveBuiltin(AsynMsgTarget& target, F which) {
    const uint64_t handle = target.builtinFeatureHandle(which);
    return handle != 0 && target.hasFeature(handle) ? handle : 0;
}

int typedIntensity(AsynMsgTarget& target, F which, int type, float intensity) {
    const uint64_t h = liveBuiltin(target, which);
    if (!h) return -1;
    target.setFeatureTypedIntensity(h, type, intensity);
    return 0;
}

int plainIntensity(AsynMsgTarget& target, F which, float intensity) {
    const uint64_t h = liveBuiltin(target, which);
    if (!h) return -1;
    target.setFeatureIntensity(h, intensity);
    return 0;
}

int namedIntensity(AsynMsgTarget& target, F which, const char* name, float intensity) {
    const uint64_t h = liveBuiltin(target, which);
    if (!h) return -1;
    target.setFeatureIntensity(h, name, intensity);
    return 0;
}

bool isReshapeType(int type) { return type == 3 || type == 4 || type == 5 || (type >= 21 && type <= 37); }

void trimRight(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

}  // namespace

const char* adjustmentPassName(int type) {
    static const char* const kNames[] = {"brightness", "contrast",    "saturation", "sharp", "highlight",
                                         "shadow",     "temperature", "tone",       "fade"};
    return type >= kAdjustmentFirst && type <= kAdjustmentLast ? kNames[type - kAdjustmentFirst] : nullptr;
}

int setIntensity(AsynMsgTarget& target, int type, float intensity) {
    if (type == 1 || type == 2 || type == 9) return typedIntensity(target, F::kFaceBeauty, type, intensity);
    if (isReshapeType(type)) return typedIntensity(target, F::kFaceReshape, type, intensity);
    switch (type) {
        case 10: return plainIntensity(target, F::kSkinTone, intensity);
        case 12: return plainIntensity(target, F::kFilter, intensity);
        case 17: return namedIntensity(target, F::kFaceMakeupV2, "LipKeypointIntensity50000", intensity);
        case 18: return namedIntensity(target, F::kFaceMakeupV2, "MaskIntensity49999", intensity);
        case 19: return namedIntensity(target, F::kFaceMakeupV2, "removeNasolabialFoldsIntensity50001", intensity);
        case 20: return namedIntensity(target, F::kFaceMakeupV2, "removePouchIntensity50001", intensity);
        case 38: return plainIntensity(target, F::kHdrnet, intensity);
        default: break;
    }
    if (type >= kAdjustmentFirst && type <= kAdjustmentLast) {
        const AdjustmentTable& table = target.adjustmentTable();
        auto it = table.find(type);
        if (it == table.end() || it->second.size() != 2) return -1;
        const std::string path = it->second[0];
        const std::string pass = it->second[1];
        return setAdjustmentIntensity(target, pass, path, intensity);
    }
    return -1;
}

int updateBeauty(AsynMsgTarget& target, float smooth, float brighten) {
    const int r = setIntensity(target, 2, smooth);
    return r == 0 ? setIntensity(target, 1, brighten) : r;
}

int updateReshapeFace(AsynMsgTarget& target, float intensity) { return setIntensity(target, 3, intensity); }

int updateReshapeFaceIntensity(AsynMsgTarget& target, float eye, float cheek) {
    const int r = setIntensity(target, 4, eye);
    return r == 0 ? setIntensity(target, 5, cheek) : r;
}

int setBeauty(AsynMsgTarget& target, const std::string& path) {
    return target.setBeautyFace(target.builtinFeatureHandle(F::kFaceBeauty), path);
}
int setBuildInMakeup(AsynMsgTarget& target, const std::string& path) {
    return target.setBuildInMakeup(target.builtinFeatureHandle(F::kFaceMakeupV2), path);
}
int setBuildInHdr(AsynMsgTarget& target, const std::string& path) {
    return target.setBuildInHdr(target.builtinFeatureHandle(F::kHdrnet), path);
}
int setReshapeFace(AsynMsgTarget& target, const std::string& path) {
    return target.setReshapeFace(target.builtinFeatureHandle(F::kFaceReshape), path);
}
int setSkinToneFilter(AsynMsgTarget& target, const std::string& path) {
    return target.setSkinToneFilter(target.builtinFeatureHandle(F::kSkinTone), path);
}

int setColorFilter(AsynMsgTarget& target, const std::string& path) {
    const uint64_t h = liveBuiltin(target, F::kFilter);
    return h ? target.setOneColorFilter(h, path) : -1;
}

int switchColorFilter(AsynMsgTarget& target, const std::string& left, const std::string& right, float position) {
    const uint64_t h = liveBuiltin(target, F::kFilter);
    return h ? target.setTwoColorFilter(h, left, right, position) : -1;
}

int setColorFilterIntensity(AsynMsgTarget& target, const std::string& path, float intensity) {
    const uint64_t h = liveBuiltin(target, F::kFilter);
    return h ? target.setOneColorFilterIntensityV3(h, path, intensity) : -1;
}

int switchColorFilterIntensity(AsynMsgTarget& target, const std::string& left, const std::string& right,
                               float position, float leftIntensity, float rightIntensity) {
    const uint64_t h = liveBuiltin(target, F::kFilter);
    return h ? target.setTwoColorFilter(h, left, right, position, leftIntensity, rightIntensity) : -1;
}

int setAdjustmentResource(AsynMsgTarget& target, int type, const std::string& path) {
    AdjustmentTable& table = target.adjustmentTable();
    auto it = table.find(type);
    const bool hasOld = it != table.end() && !it->second.empty();

    if (path.empty()) {
        // Switches the adjustment off; the entry stays so a later intensity can find it again.
        if (it != table.end() && it->second.size() == 2) {
            uint64_t h = 0;
            if (target.getFeature(kGeneralEffectType, it->second[0], h) == 0 && target.hasFeature(h)) {
                target.setFeatureEnable(h, 0);
                target.resetFeatureProtocol(h);
                target.attachFeature(h);
            }
        }
        return 0;
    }

    uint64_t h = 0;
    if (!hasOld || it->second[0] == path) {
        target.addFeature(kGeneralEffectType, path, h);
    } else {
        uint64_t old = 0;
        target.addFeature(kGeneralEffectType, it->second[0], old);
        if (old != 0 && target.hasFeature(old)) {
            if (!target.featureHasRenderProtocol(old)) {
                // Never initialised: take it over for the new package.
                target.setFeatureRootDir(old, path);
            } else {
                // The old package is live: switch it off so only the new one renders.
                target.setFeatureEnable(old, 0);
                target.attachFeature(old);
            }
        }
        target.addFeature(kGeneralEffectType, path, h);
    }
    if (h == 0) return -7;
    if (!target.hasFeature(h)) return -8;
    target.setFeatureEnable(h, 0);
    target.attachFeature(h);

    const char* pass = adjustmentPassName(type);
    table[type] = pass ? std::vector<std::string>{path, pass} : std::vector<std::string>{path};
    return 0;
}

int setAdjustmentIntensity(AsynMsgTarget& target, const std::string& passName, const std::string& path,
                           float intensity) {
    uint64_t h = 0;
    if (target.getFeature(kGeneralEffectType, path, h) != 0) return -1;
    if (!target.hasFeature(h) || !target.isGeneralEffectFeature(h)) return -8;
    if (intensity == 0.0f) {
        target.setFeatureEnable(h, 0);
        target.attachFeature(h);
        return 0;
    }
    target.setFeatureEnable(h, 1);
    target.attachFeature(h);
    return target.setGeneralEffectUniformFloat(h, passName, 1, "intensity", intensity) ? 0 : -1;
}

bool parseAudioRecognizeDict(const std::string& input, AudioRecognizeDict& out) {
    const std::string text = input.substr(0, input.find('\0'));
    const size_t n = text.size();
    AudioRecognizeDict pairs;
    size_t pos = 0;
    for (;;) {
        while (pos < n && text[pos] == ' ') ++pos;
        if (pos >= n) break;
        const size_t colon = text.find(':', pos);
        if (colon == std::string::npos) return false;
        std::string key = text.substr(pos, colon - pos);
        trimRight(key);
        pos = colon + 1;
        while (pos < n && text[pos] == ' ') ++pos;
        if (pos >= n) return false;
        const size_t comma = text.find(',', pos);
        std::string value = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        trimRight(value);
        pairs.emplace_back(std::move(key), std::move(value));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    out = std::move(pairs);
    return true;
}

int setAudioRecognizeDict(AsynMsgTarget& target, const std::string& text) {
    AudioRecognizeDict pairs;
    if (!parseAudioRecognizeDict(text, pairs)) {
        VQE_LOGE("vqe_effect_set_audio_recognize_dict parse fail: %s", text.c_str());
        return -1;
    }
    target.setAudioRecognizeDict(pairs);
    return 0;
}

}  // namespace BuiltinSetters
}  // namespace VQE
