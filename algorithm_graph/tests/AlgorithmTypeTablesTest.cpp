#include <gtest/gtest.h>

#include <set>
#include <string>

#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"

namespace Zask {
namespace {

TEST(AlgorithmTypeTables, EveryTypeRoundTripsThroughItsName) {
    ASSERT_EQ(ZaskAlgorithmTypeDesc.size(), 130u);
    for (int32_t t = 0; t < kAlgorithmTypeCount; ++t) {
        auto name = ZaskAlgorithmTypeDesc.find(static_cast<AlgorithmType>(t));
        ASSERT_NE(name, ZaskAlgorithmTypeDesc.end()) << t;
        auto back = ZaskAlgorithmTypeMap.find(name->second);
        ASSERT_NE(back, ZaskAlgorithmTypeMap.end()) << name->second;
        EXPECT_EQ(back->second, t) << name->second;
    }
}

TEST(AlgorithmTypeTables, NamesAreLowerCaseEnumeratorNames) {
    const struct {
        AlgorithmType type;
        const char* name;
    } rows[] = {
        {RAW_IMAGE_PRODUCER, "raw_image_producer"}, {FACE_CLUSTING, "face_clusting"},
        {SLAM_TARN, "ruru_vari"},                   {FACE_FITTING, "face_fitting"},
        {TARSEL, "tarsel"},                         {FCEALIGN, "fcealign"},
        {KAVENO, "kaveno"},                         {VEXONN, "vexonn"},
        {YORN, "yorn"},                             {DURVENFACE3D, "durvenface3d"},
        {NH_STYLE_TRANSFER_POST_PROCESS, "nh_style_transfer_post_process"},
        {WATCH_TRYON, "watch_tryon"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ZaskAlgorithmTypeDesc.at(row.type), row.name);
    }
}

TEST(AlgorithmTypeTables, LookupsOutsideTheVocabularyMiss) {
    EXPECT_EQ(ZaskAlgorithmTypeMap.count("FACE_FITTING"), 0u);
    EXPECT_EQ(ZaskAlgorithmTypeMap.count("Face_fitting"), 0u);
    EXPECT_EQ(ZaskAlgorithmTypeMap.count(" face_fitting"), 0u);
    EXPECT_EQ(ZaskAlgorithmTypeDesc.count(static_cast<AlgorithmType>(130)), 0u);
    EXPECT_EQ(ZaskAlgorithmTypeDesc.count(INVALID), 0u);
    EXPECT_EQ(toLowerCase("AbC_9z"), "abc_9z");
    EXPECT_EQ(toLowerCase(nullptr), "");
}

TEST(AlgorithmTypeTables, RegistrationMergesDeprecatedNamesOnce) {
    EXPECT_EQ(DepretedAlgorithmTypeMap.size(), 13u);
    // ctest runs every test in its own process, so the registration has not
    // run yet here; when the whole program runs at once it may have.
    if (ZaskAlgorithmTypeMap.size() == 130u) {
        EXPECT_EQ(ZaskAlgorithmTypeMap.count("bg"), 0u);
        EXPECT_EQ(ZaskAlgorithmTypeMap.count("facefitting"), 0u);
    }
    initAlgorithmRegister();
    EXPECT_EQ(ZaskAlgorithmTypeMap.size(), 137u);
    const struct {
        const char* name;
        AlgorithmType type;
    } rows[] = {{"bg", MATTING},           {"facefitting", FACE_FITTING}, {"face_fitting", FACE_FITTING},
                {"textureProducer", EXT_TEXTURE_PRODUCER}, {"imageProducer", RAW_IMAGE_PRODUCER},
                {"blit", TEXTURE_BLIT},    {"headseg", HEAD_SEG},         {"tarnSlam", SLAM_TARN},
                {"ruru_vari", SLAM_TARN},  {"face", FACE},                {"video_matting", VIDEO_MATTING}};
    for (const auto& row : rows) {
        auto it = ZaskAlgorithmTypeMap.find(row.name);
        ASSERT_NE(it, ZaskAlgorithmTypeMap.end()) << row.name;
        EXPECT_EQ(it->second, row.type) << row.name;
    }
    EXPECT_EQ(ZaskAlgorithmTypeMap.count("FACE_FITTING"), 0u);

    auto before = ZaskAlgorithmTypeMap;
    initAlgorithmRegister();
    EXPECT_EQ(ZaskAlgorithmTypeMap, before);
}

TEST(AlgorithmTypeTables, MetadataDeclaresItsKeysOnce) {
    initAlgorithmMetaData();
    ASSERT_EQ(ZaskAlgorithmDescMap.size(), 43u);
    size_t declared = 0;
    std::multiset<std::string> allKeys;
    for (const auto& entry : ZaskAlgorithmDescMap) {
        EXPECT_EQ(entry.second.type, entry.first);
        EXPECT_EQ(entry.second.keys.size(), entry.second.params.size()) << entry.second.name;
        for (const auto& param : entry.second.params) {
            ASSERT_NE(param.second, nullptr);
            EXPECT_EQ(param.second->key, param.first);
            EXPECT_EQ(param.second->owner, &entry.second);
            EXPECT_EQ(entry.second.keys.count(param.first), 1u);
        }
        declared += entry.second.keys.size();
        allKeys.insert(entry.second.keys.begin(), entry.second.keys.end());
    }
    EXPECT_EQ(declared, 206u);
    EXPECT_EQ(allKeys.count("input_channel"), 3u);
    EXPECT_EQ(allKeys.count("base_skip_frames"), 2u);

    // A second call makes no second set of records.
    const AlgorithmParamMetaData* record = ZaskAlgorithmDescMap.at(HAND).params.at("hand_naruto_gesture");
    initAlgorithmMetaData();
    EXPECT_EQ(ZaskAlgorithmDescMap.size(), 43u);
    EXPECT_EQ(ZaskAlgorithmDescMap.at(HAND).params.at("hand_naruto_gesture"), record);
}

TEST(AlgorithmTypeTables, MetadataRecordsCarryTheirTypesAndUsage) {
    initAlgorithmMetaData();
    const struct {
        AlgorithmType type;
        const char* key;
        int32_t valueType;
        int32_t usage;
    } rows[] = {
        {TEXTURE_BLIT, "input_channel", PARAM_TYPE_INT, 1},
        {FACE, "face_detect_mode", PARAM_TYPE_INT, 2},
        {FACE, "face_detect_ability", PARAM_TYPE_INT, 4},
        {FACE, "face_base_smooth_level", PARAM_TYPE_FLOAT, 3},
        {HAND, "hand_use_action_smooth", PARAM_TYPE_FLOAT, 2},
        {HAND, "hand_cls_smooth_factor", PARAM_TYPE_FLOAT, 3},
        {HAND, "hand_enlarge_factor_reg", PARAM_TYPE_FLOAT, 3},
        {FOOT, "foot_model", PARAM_TYPE_STRING, 5},
        {KAVENO, "kaveno_kkavenoP7", PARAM_TYPE_FLOAT, 3},
        {WATCH_TRYON, "watch_tryon_model_name", PARAM_TYPE_STRING, 5},
    };
    for (const auto& row : rows) {
        const AlgorithmParamMetaData* param = ZaskAlgorithmDescMap.at(row.type).params.at(row.key);
        EXPECT_EQ(param->valueType, row.valueType) << row.key;
        EXPECT_EQ(param->usage, row.usage) << row.key;
    }
    // The metadata name is not a node-type name.
    EXPECT_EQ(ZaskAlgorithmDescMap.at(HEAD_FITTING).name, "HeadFitting");
    EXPECT_EQ(ZaskAlgorithmTypeMap.count("HeadFitting"), 0u);
    EXPECT_EQ(ZaskAlgorithmTypeMap.at("head_fitting"), HEAD_FITTING);
    EXPECT_EQ(ZaskAlgorithmDescMap.count(VIDEO_MATTING), 0u);
    EXPECT_EQ(ZaskAlgorithmDescMap.count(FACE_SMOOTH_CPU), 1u);
}

}  // namespace
}  // namespace Zask
