#include "effect/base/RequirementKeys.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

using JsonPtr = std::unique_ptr<cJSON, void (*)(cJSON*)>;
JsonPtr parseJson(const std::string& text) { return JsonPtr(cJSON_Parse(text.c_str()), cJSON_Delete); }

VqeRequirement parseText(const std::string& text, VqeRequirement start = {}) {
    JsonPtr j = parseJson(text);
    EXPECT_TRUE(j) << text;
    VQE::parseRequirementObject(j.get(), start);
    return start;
}

// "key: algorithm bits | option bits", written out from the key list of the
// package format, so a typo in the code's table shows up here.
const char* kExpected[] = {
        "faceDetect: 0 | ",
        "faceDetect240: 0 | 28",
        "faceDetect280: 0 | 28 31",
        "mouthSeg: 0 | 28 29",
        "faceSeg: 0 | 28 30",
        "bling: 22 | ",
        "blingHighlight: 22 | 4 22",
        "faceDetectDu: 0 | 26",
        "matting: 1 | ",
        "hairColor: 2 | ",
        "hairHighlight:  | 48",
        "AR: 3 | ",
        "AR_Plane: 17 | ",
        "faceTrack: 5 | ",
        "jointDetect: 6 | ",
        "catFaceDetect: 7 | ",
        "handDetect: 10 | 60",
        "2handDetect: 10 | 63",
        "handDetectKeyPoint: 10 | 61",
        "2handDetectKeyPoint: 10 | 62",
        "handSegment: 10 | 59",
        "handDetectKeyPoint3D: 10 | 52",
        "handDetectLeftRight: 10 | 53",
        "handDetectRoi: 89 | 60",
        "2handDetectRoi: 89 | 63",
        "handDetectRoiKeyPoint: 89 | 61",
        "2handDetectRoiKeyPoint: 89 | 62",
        "handSegmentRoi: 89 | 59",
        "handDetectRoiKeyPoint3D: 89 | 52",
        "handDetectRoiLeftRight: 89 | 53",
        "handDetectRing: 10 | 54",
        "clothesSeg: 42 | ",
        "skeletonDetect: 11 | ",
        "SkeletonPose3D: 23 | ",
        "mug: 21 | ",
        "oldgan: 28 | ",
        "nailDetect: 40 | ",
        "nailKeyPoint: 40 | 4",
        "groundSeg: 66 | ",
        "bodyDetect: 11 | ",
        "3dFaceDetect: 13 | ",
        "expressionDetect: 0 12 | 38 40",
        "ageDetect: 0 12 | 36",
        "genderDetect: 0 12 | 37",
        "skySegDetect: 14 | ",
        "skySegDetectNevra: 55 | ",
        "skeletonVOSKDetect: 15 | ",
        "licensePlateDetect: 19 | ",
        "actionDetectStatic: 11 18 56 | 56",
        "actionDetectSequence: 11 18 57 | 57",
        "petFaceDetect: 32 | 50",
        "petCatFaceDetect: 32 | 49",
        "petAllFaceDetect: 32 | 49 50",
        "3dFaceMesh: 0 9 | 2",
        "3dFaceMesh845: 0 9 | 1",
        "3dFaceMeshPerspective: 0 9 | 3",
        "objectDetect: 33 | ",
        "jointv2: 34 | ",
        "headSeg: 35 | ",
        "sceneRecognition: 58 | ",
        "avatarDrive: 0 44 | ",
        "arscan: 45 | ",
        "carColor: 46 | 41",
        "gyroscope: 52 | ",
        "facepartbeauty: 47 | ",
        "FaceAttributes: 49 | ",
        "microphone_attention: 48 | ",
        "hdrnet: 50 | ",
        "snapshotDetect: 53 | ",
        "facebeautify: 43 | ",
        "facegan: 54 | ",
        "carDetect: 46 | ",
        "MemojiMatch: 0 2 12 63 | 37",
        "ObjectTrack: 62 | ",
        "gazeEstimation: 20 | ",
        "skin_unified: 57 | ",
        "objectTracking: 56 | ",
        "biggan: 24 | ",
        "teeth: 59 | ",
        "gender_gan: 31 | ",
        "femalegan: 38 | ",
        "earSeg: 60 | ",
        "sceneNormal: 73 | ",
        "facesmoothcpu: 69 | ",
        "laughgan: 67 | ",
        "beautygan: 79 | ",
        "avatar3d: 74 | ",
        "foot: 75 | ",
        "manga: 71 | ",
        "videomatting: 82 | ",
        "buildingSeg: 76 | ",
        "swapperme: 83 | ",
        "blockgan: 77 | ",
        "SaliencySeg: 86 | ",
        "highRotationFreq: 80 | ",
        "clothmesh: 84 | ",
        "interactive_matting: 90 | ",
};

VqeRequirement expectedOf(const std::string& row, std::string& key) {
    VqeRequirement r;
    size_t colon = row.find(':');
    key = row.substr(0, colon);
    size_t bar = row.find('|');
    std::istringstream alg(row.substr(colon + 1, bar - colon - 1));
    std::istringstream par(row.substr(bar + 1));
    int bit;
    while (alg >> bit) r.setAlgorithm(bit);
    while (par >> bit) r.setParam(bit);
    return r;
}

}  // namespace

TEST(RequirementKeys, EveryKeyAloneSetsItsBits) {
    size_t count = 0;
    VQE::requirementKeys(&count);
    ASSERT_EQ(count, sizeof(kExpected) / sizeof(kExpected[0]));
    std::set<std::string> seen;
    for (const char* row : kExpected) {
        std::string key;
        VqeRequirement want = expectedOf(row, key);
        EXPECT_TRUE(seen.insert(key).second) << "duplicate key " << key;
        VqeRequirement got = parseText("{\"" + key + "\": true}");
        EXPECT_EQ(got, want) << key;
        VqeRequirement byKey;
        EXPECT_TRUE(VQE::requirementOfKey(key.c_str(), byKey));
        EXPECT_EQ(byKey, want) << key;
        // A false or non-boolean value sets nothing.
        EXPECT_TRUE(parseText("{\"" + key + "\": false}").empty()) << key;
        EXPECT_TRUE(parseText("{\"" + key + "\": 1}").empty()) << key;
    }
}

TEST(RequirementKeys, ImpliedKeysBitsAreIncluded) {
    size_t count = 0;
    const VQE::RequirementImplication* imps = VQE::requirementImplications(&count);
    ASSERT_EQ(count, 12u);
    for (size_t i = 0; i < count; ++i) {
        VqeRequirement a, b;
        ASSERT_TRUE(VQE::requirementOfKey(imps[i].key, a));
        ASSERT_TRUE(VQE::requirementOfKey(imps[i].implied, b));
        EXPECT_EQ(a | b, a) << imps[i].key << " -> " << imps[i].implied;
    }
}

TEST(RequirementKeys, CombinationsAndBlit) {
    struct Case {
        const char* json;
        int blitW, blitH;
        std::set<int> alg, par;
    } cases[] = {
        {"{}", 0, 0, {}, {}},
        {R"({"faceDetect280": true})", 0, 0, {0}, {28, 31}},
        {R"({"handDetectRoi": true, "handDetect": true})", 0, 0, {10, 89}, {60}},
        {R"({"blit": {"width": 128}})", 128, 0, {}, {}},
        {R"({"blit": {"width": "128", "height": 64.9}})", 0, 64, {}, {}},
        {R"({"hairHighlight": true})", 0, 0, {}, {48}},
        {R"({"MemojiMatch": true, "bodyDetect": true})", 0, 0, {0, 2, 11, 12, 63}, {37}},
    };
    for (const auto& c : cases) {
        VqeRequirement got = parseText(c.json);
        VqeRequirement want;
        want.blitWidth = c.blitW;
        want.blitHeight = c.blitH;
        for (int b : c.alg) want.setAlgorithm(b);
        for (int b : c.par) want.setParam(b);
        EXPECT_EQ(got, want) << c.json;
    }
}

TEST(RequirementKeys, ParsingAccumulatesAndNeverClears) {
    VqeRequirement start;
    start.setAlgorithm(100);
    start.setParam(5);
    start.blitHeight = 7;
    VqeRequirement got = parseText(R"({"matting": true, "blit": {"width": 3}})", start);
    EXPECT_TRUE(got.hasAlgorithm(100));
    EXPECT_TRUE(got.hasAlgorithm(1));
    EXPECT_TRUE(got.hasParam(5));
    EXPECT_EQ(got.blitWidth, 3);
    EXPECT_EQ(got.blitHeight, 7);
    VqeRequirement same = start;
    VQE::parseRequirementObject(nullptr, same);
    EXPECT_EQ(same, start);
}

TEST(RequirementKeys, UnionTakesLargerBlitSizes) {
    VqeRequirement a = parseText(R"({"blit": {"width": 64, "height": 256}, "matting": true})");
    VqeRequirement b = parseText(R"({"blit": {"width": 128, "height": 32}, "hairColor": true})");
    VqeRequirement u = a | b;
    EXPECT_EQ(u.blitWidth, 128);
    EXPECT_EQ(u.blitHeight, 256);
    EXPECT_TRUE(u.hasAlgorithm(1));
    EXPECT_TRUE(u.hasAlgorithm(2));
    EXPECT_EQ(u, b | a);
}

TEST(RequirementKeys, UnknownKeyIsNotInTable) {
    VqeRequirement r;
    EXPECT_FALSE(VQE::requirementOfKey("noSuchAlgorithm", r));
    EXPECT_FALSE(VQE::requirementOfKey(nullptr, r));
    EXPECT_TRUE(r.empty());
}
