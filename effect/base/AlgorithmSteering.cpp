#include "effect/base/AlgorithmSteering.h"

#include <cjson/cJSON.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "effect/base/BaseParser.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

// strtoull in C notation over the whole text; false when it does not parse.
bool parseUnsigned(const char* text, unsigned long long& out) {
    if (!text || !*text) {
        out = 0;
        return true;
    }
    errno = 0;
    char* end = nullptr;
    out = std::strtoull(text, &end, 0);
    return errno == 0;
}

bool sharesAlgorithm(const VqeRequirement& a, const VqeRequirement& b) {
    return (a.algorithmReq & b.algorithmReq).any();
}

}  // namespace

bool parseAlgorithmKey(const std::string& key, std::bitset<128>& out) {
    out.reset();
    unsigned long long value = 0;
    if (key.size() > 1 && key[0] == 'L') {
        if (!parseUnsigned(key.c_str() + 1, value) || value > 127) return false;
        out.set(static_cast<size_t>(value));
        return true;
    }
    // A text that does not parse reads as far as it does, like strtoull.
    parseUnsigned(key.c_str(), value);
    out = std::bitset<128>(value);
    return true;
}

bool mergeAlgorithmExtParam(VqeAlgorithmArrayExtParam& stored, const VqeAlgorithmArrayExtParam& given) {
    const VqeRequirement& r = given.requirement;
    auto take = [&](int bit) {
        if (!r.hasAlgorithm(bit)) return false;
        stored.requirement.setAlgorithm(bit);
        return true;
    };
    // In the order of the parts; the face part is its own fields only, so a
    // face-only record never resets the hand part that follows it.
    if (take(0)) stored.faceDetectExtParam = given.faceDetectExtParam;
    if (take(10)) stored.handDetectExtParam = given.handDetectExtParam;
    if (take(89)) stored.handDetectExtParam = given.handDetectExtParam;
    if (take(1)) stored.mattingExtParam = given.mattingExtParam;
    if (take(16)) stored.tarselDetectExtParam = given.tarselDetectExtParam;
    // Bits whose detectors take no part of this record: only the bit is kept.
    take(49);
    if (take(50)) stored.hdrnetDetectExtParam = given.hdrnetDetectExtParam;
    take(43);
    const bool tracking = take(56);
    take(32);
    return tracking;
}

std::string requirementText(const VqeRequirement& requirement) {
    std::string text;
    text.reserve(128 + 22);
    for (int bit = 127; bit >= 0; --bit) text.push_back(requirement.algorithmReq.test(static_cast<size_t>(bit)) ? '1' : '0');
    text.push_back('_');
    text += std::to_string(requirement.algorithmParam);
    return text;
}

VqeRequirement requirementOfName(const std::string& name) {
    VqeRequirement out;
    std::unique_ptr<cJSON, void (*)(cJSON*)> object(cJSON_CreateObject(), cJSON_Delete);
    if (!object) return out;
    cJSON_AddItemToObject(object.get(), name.c_str(), cJSON_CreateTrue());
    BaseParser::parseRequirement(object.get(), out);
    return out;
}

void offerAssignedModel(AssignedModels& finals, const vqe_assigned_model_item_st& item) {
    for (auto& final : finals) {
        if (!sharesAlgorithm(final.requirement, item.requirement)) continue;
        if (final.priority < item.priority) {
            final.name = item.name;
            final.requirement = item.requirement;
            final.modelNames = item.modelNames;
            final.priority = item.priority;
        } else if (final.priority == item.priority && final.modelNames != item.modelNames) {
            VQE_LOG(6, "EffectManager::refreshFinalAssignedModel : %s is assigend two incompatible models",
                    item.name.c_str());
        }
        return;
    }
    finals.push_back(item);
}

}  // namespace VQE
