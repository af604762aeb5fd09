#include "effect/base/RequirementKeys.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

// In the order the keys are read.
const RequirementKey kKeys[] = {
    {"faceDetect", {0, -1, -1, -1}, {-1, -1}},
    {"faceDetect240", {0, -1, -1, -1}, {28, -1}},
    {"faceDetect280", {0, -1, -1, -1}, {28, 31}},
    {"mouthSeg", {0, -1, -1, -1}, {28, 29}},
    {"faceSeg", {0, -1, -1, -1}, {28, 30}},
    {"bling", {22, -1, -1, -1}, {-1, -1}},
    {"blingHighlight", {22, -1, -1, -1}, {4, 22}},
    {"faceDetectDu", {0, -1, -1, -1}, {26, -1}},
    {"matting", {1, -1, -1, -1}, {-1, -1}},
    {"hairColor", {2, -1, -1, -1}, {-1, -1}},
    {"hairHighlight", {-1, -1, -1, -1}, {48, -1}},
    {"AR", {3, -1, -1, -1}, {-1, -1}},
    {"AR_Plane", {17, -1, -1, -1}, {-1, -1}},
    {"faceTrack", {5, -1, -1, -1}, {-1, -1}},
    {"jointDetect", {6, -1, -1, -1}, {-1, -1}},
    {"catFaceDetect", {7, -1, -1, -1}, {-1, -1}},
    {"handDetect", {10, -1, -1, -1}, {60, -1}},
    {"2handDetect", {10, -1, -1, -1}, {63, -1}},
    {"handDetectKeyPoint", {10, -1, -1, -1}, {61, -1}},
    {"2handDetectKeyPoint", {10, -1, -1, -1}, {62, -1}},
    {"handSegment", {10, -1, -1, -1}, {59, -1}},
    {"handDetectKeyPoint3D", {10, -1, -1, -1}, {52, -1}},
    {"handDetectLeftRight", {10, -1, -1, -1}, {53, -1}},
    {"handDetectRoi", {89, -1, -1, -1}, {60, -1}},
    {"2handDetectRoi", {89, -1, -1, -1}, {63, -1}},
    {"handDetectRoiKeyPoint", {89, -1, -1, -1}, {61, -1}},
    {"2handDetectRoiKeyPoint", {89, -1, -1, -1}, {62, -1}},
    {"handSegmentRoi", {89, -1, -1, -1}, {59, -1}},
    {"handDetectRoiKeyPoint3D", {89, -1, -1, -1}, {52, -1}},
    {"handDetectRoiLeftRight", {89, -1, -1, -1}, {53, -1}},
    {"handDetectRing", {10, -1, -1, -1}, {54, -1}},
    {"clothesSeg", {42, -1, -1, -1}, {-1, -1}},
    {"skeletonDetect", {11, -1, -1, -1}, {-1, -1}},
    {"SkeletonPose3D", {23, -1, -1, -1}, {-1, -1}},
    {"mug", {21, -1, -1, -1}, {-1, -1}},
    {"oldgan", {28, -1, -1, -1}, {-1, -1}},
    {"nailDetect", {40, -1, -1, -1}, {-1, -1}},
    {"nailKeyPoint", {40, -1, -1, -1}, {4, -1}},
    {"groundSeg", {66, -1, -1, -1}, {-1, -1}},
    {"bodyDetect", {11, -1, -1, -1}, {-1, -1}},
    {"3dFaceDetect", {13, -1, -1, -1}, {-1, -1}},
    {"expressionDetect", {0, 12, -1, -1}, {38, 40}},
    {"ageDetect", {0, 12, -1, -1}, {36, -1}},
    {"genderDetect", {0, 12, -1, -1}, {37, -1}},
    {"skySegDetect", {14, -1, -1, -1}, {-1, -1}},
    {"skySegDetectNevra", {55, -1, -1, -1}, {-1, -1}},
    {"skeletonVOSKDetect", {15, -1, -1, -1}, {-1, -1}},
    {"licensePlateDetect", {19, -1, -1, -1}, {-1, -1}},
    {"actionDetectStatic", {11, 18, 56, -1}, {56, -1}},
    {"actionDetectSequence", {11, 18, 57, -1}, {57, -1}},
    {"petFaceDetect", {32, -1, -1, -1}, {50, -1}},
    {"petCatFaceDetect", {32, -1, -1, -1}, {49, -1}},
    {"petAllFaceDetect", {32, -1, -1, -1}, {49, 50}},
    {"3dFaceMesh", {0, 9, -1, -1}, {2, -1}},
    {"3dFaceMesh845", {0, 9, -1, -1}, {1, -1}},
    {"3dFaceMeshPerspective", {0, 9, -1, -1}, {3, -1}},
    {"objectDetect", {33, -1, -1, -1}, {-1, -1}},
    {"jointv2", {34, -1, -1, -1}, {-1, -1}},
    {"headSeg", {35, -1, -1, -1}, {-1, -1}},
    {"sceneRecognition", {58, -1, -1, -1}, {-1, -1}},
    {"avatarDrive", {0, 44, -1, -1}, {-1, -1}},
    {"arscan", {45, -1, -1, -1}, {-1, -1}},
    {"carColor", {46, -1, -1, -1}, {41, -1}},
    {"gyroscope", {52, -1, -1, -1}, {-1, -1}},
    {"facepartbeauty", {47, -1, -1, -1}, {-1, -1}},
    {"FaceAttributes", {49, -1, -1, -1}, {-1, -1}},
    {"microphone_attention", {48, -1, -1, -1}, {-1, -1}},
    {"hdrnet", {50, -1, -1, -1}, {-1, -1}},
    {"snapshotDetect", {53, -1, -1, -1}, {-1, -1}},
    {"facebeautify", {43, -1, -1, -1}, {-1, -1}},
    {"facegan", {54, -1, -1, -1}, {-1, -1}},
    {"carDetect", {46, -1, -1, -1}, {-1, -1}},
    {"MemojiMatch", {0, 2, 12, 63}, {37, -1}},
    {"ObjectTrack", {62, -1, -1, -1}, {-1, -1}},
    {"gazeEstimation", {20, -1, -1, -1}, {-1, -1}},
    {"skin_unified", {57, -1, -1, -1}, {-1, -1}},
    {"objectTracking", {56, -1, -1, -1}, {-1, -1}},
    {"biggan", {24, -1, -1, -1}, {-1, -1}},
    {"teeth", {59, -1, -1, -1}, {-1, -1}},
    {"gender_gan", {31, -1, -1, -1}, {-1, -1}},
    {"femalegan", {38, -1, -1, -1}, {-1, -1}},
    {"earSeg", {60, -1, -1, -1}, {-1, -1}},
    {"sceneNormal", {73, -1, -1, -1}, {-1, -1}},
    {"facesmoothcpu", {69, -1, -1, -1}, {-1, -1}},
    {"laughgan", {67, -1, -1, -1}, {-1, -1}},
    {"beautygan", {79, -1, -1, -1}, {-1, -1}},
    {"avatar3d", {74, -1, -1, -1}, {-1, -1}},
    {"foot", {75, -1, -1, -1}, {-1, -1}},
    {"manga", {71, -1, -1, -1}, {-1, -1}},
    {"videomatting", {82, -1, -1, -1}, {-1, -1}},
    {"buildingSeg", {76, -1, -1, -1}, {-1, -1}},
    {"swapperme", {83, -1, -1, -1}, {-1, -1}},
    {"blockgan", {77, -1, -1, -1}, {-1, -1}},
    {"SaliencySeg", {86, -1, -1, -1}, {-1, -1}},
    {"highRotationFreq", {80, -1, -1, -1}, {-1, -1}},
    {"clothmesh", {84, -1, -1, -1}, {-1, -1}},
    {"interactive_matting", {90, -1, -1, -1}, {-1, -1}},
};

const RequirementImplication kImplications[] = {
    {"faceDetect240", "faceDetect"},   {"faceDetect280", "faceDetect"},
    {"faceDetect280", "faceDetect240"}, {"mouthSeg", "faceDetect"},
    {"mouthSeg", "faceDetect240"},     {"faceSeg", "faceDetect"},
    {"faceSeg", "faceDetect240"},      {"blingHighlight", "bling"},
    {"bodyDetect", "skeletonDetect"},  {"expressionDetect", "faceDetect"},
    {"ageDetect", "faceDetect"},       {"genderDetect", "faceDetect"},
};

constexpr size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

const std::unordered_map<std::string, size_t>& keyIndex() {
    static const std::unordered_map<std::string, size_t> index = [] {
        std::unordered_map<std::string, size_t> m;
        for (size_t i = 0; i < kKeyCount; ++i) m.emplace(kKeys[i].key, i);
        return m;
    }();
    return index;
}

void applyKey(const RequirementKey& k, VqeRequirement& out) {
    for (int8_t bit : k.algorithmBits) {
        if (bit >= 0) out.setAlgorithm(bit);
    }
    for (int8_t bit : k.paramBits) {
        if (bit >= 0) out.setParam(bit);
    }
}

}  // namespace

const RequirementKey* requirementKeys(size_t* count) {
    if (count) *count = kKeyCount;
    return kKeys;
}

const RequirementImplication* requirementImplications(size_t* count) {
    if (count) *count = sizeof(kImplications) / sizeof(kImplications[0]);
    return kImplications;
}

bool requirementOfKey(const char* key, VqeRequirement& out) {
    if (!key) return false;
    auto it = keyIndex().find(key);
    if (it == keyIndex().end()) return false;
    VqeRequirement r;
    applyKey(kKeys[it->second], r);
    out |= r;
    return true;
}

void parseRequirementObject(const cJSON* object, VqeRequirement& out) {
    if (!object) {
        VQE_LOGD("Parser: requirement parse: requirementJsonObject is null");
        return;
    }
    bool on[kKeyCount];
    for (size_t i = 0; i < kKeyCount; ++i) {
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, kKeys[i].key);
        on[i] = item && cJSON_IsBool(item) && cJSON_IsTrue(item);
    }
    // Implications before any bit is set.
    const auto& index = keyIndex();
    for (const auto& imp : kImplications) {
        if (on[index.at(imp.key)]) on[index.at(imp.implied)] = true;
    }
    for (size_t i = 0; i < kKeyCount; ++i) {
        if (on[i]) applyKey(kKeys[i], out);
    }
    const cJSON* blit = cJSON_GetObjectItemCaseSensitive(object, "blit");
    if (blit && cJSON_IsObject(blit)) {
        const cJSON* w = cJSON_GetObjectItemCaseSensitive(blit, "width");
        const cJSON* h = cJSON_GetObjectItemCaseSensitive(blit, "height");
        if (w && cJSON_IsNumber(w)) out.blitWidth = w->valueint;  // cJSON clamps to the int range
        if (h && cJSON_IsNumber(h)) out.blitHeight = h->valueint;
    }
    auto f = [&](const char* key) { return on[index.at(key)] ? 1 : 0; };
    VQE_LOGD(
        "Parser: requirement parse: needFaceDetect %d, needMatting %d, needHairColor %d, needSlam %d, "
        "needFaceTrack %d, needCatFace %d, need3DFace %d, needExpression %d, needSkySeg %d, "
        "needSkeletonVOSK %d, needARPlane %d, needActionStatic %d, needActionSequence %d, needGender %d, "
        "needAvatarDrive %d, needArScan %d, needCarColor %d, needFaceAttributes %d, needHdrNet %d, "
        "needMicrophoneAttention %d, needLicensePlate %d, needCarDetect %d, needVideoMatting %d, "
        "needSceneNormal %d, needAvatar3D %d, needFoot %d, needBeautyGan %d, needInteractiveMatting %d",
        f("faceDetect"), f("matting"), f("hairColor"), f("AR"), f("faceTrack"), f("catFaceDetect"),
        f("3dFaceDetect"), f("expressionDetect"), f("skySegDetect"), f("skeletonVOSKDetect"), f("AR_Plane"),
        f("actionDetectStatic"), f("actionDetectSequence"), f("genderDetect"), f("avatarDrive"), f("arscan"),
        f("carColor"), f("FaceAttributes"), f("hdrnet"), f("microphone_attention"), f("licensePlateDetect"),
        f("carDetect"), f("videomatting"), f("sceneNormal"), f("avatar3d"), f("foot"), f("beautygan"),
        f("interactive_matting"));
}

}  // namespace VQE
