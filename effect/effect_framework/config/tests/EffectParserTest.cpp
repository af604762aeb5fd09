#include "effect/effect_framework/config/EffectParser.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect/effect_framework/config/EffectConfigHost.h"
#include "render_core/testing/LogCapture.h"

using namespace VQE;

namespace {

const std::string kPackages = std::string(CALV_SOURCE_DIR) + "/effect/effect_framework/config/tests/data/packages/";

class ExternalRequirementHost : public EffectConfigHost {
public:
    VqeRequirement external;
    VqeRequirement getExternalRequirement() override { return external; }
};

std::vector<std::string> linkPaths(const vqe_effect_st& e) {
    std::vector<std::string> out;
    for (const auto& l : e.links) out.push_back(l.path);
    return out;
}

}  // namespace

TEST(EffectParser, VersionGateTable) {
    struct Case {
        const char* version;
        bool accepted;
    } cases[] = {
        {"9.6.0", true}, {"9.6", true},   {"9.6.0.7", true}, {"9.5.9", true}, {"9", true},
        {"8.99.99", true}, {"9.6.1", false}, {"10.0", false}, {"9.7", false}, {"9.60", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EffectParser::isVersionSupported(c.version, "9.6.0"), c.accepted) << c.version;
    }
    int parts[EffectParser::kMaxVersionParts];
    int count = 0;
    EffectParser::parseVersion("1.2.3.4.5.6.7.8.9.10.11.12", parts, count);
    EXPECT_EQ(count, EffectParser::kMaxVersionParts);
    EXPECT_EQ(parts[9], 10);
    EffectParser::parseVersion("99999999999999999999", parts, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(parts[0], INT_MAX);
}

TEST(EffectParser, NewerPackageIsRefusedWithCode) {
    EffectParser parser;
    VQEError error;
    EXPECT_FALSE(parser.parse(kPackages + "newer", &error));
    EXPECT_STREQ(error.message, "the version of this resoucres is too high");
    EXPECT_EQ(error.type, 0);
    EXPECT_EQ(error.code, -2);
    EXPECT_FALSE(parser.parse(kPackages + "newer", nullptr));
}

TEST(EffectParser, PackagesWithoutRequiredKeys) {
    EffectParser parser;
    for (const char* name : {"no_name", "no_effect", "no_version", "does_not_exist"}) {
        VQEError error;
        EXPECT_FALSE(parser.parse(kPackages + name, &error)) << name;
        EXPECT_EQ(error.code, 0) << name;  // only a too-new package fills the record
    }
}

TEST(EffectParser, LinksSubLinksAndFaceDefaults) {
    EffectParser parser;
    auto e = parser.parse(kPackages + "full", nullptr);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "full_package");
    EXPECT_EQ(e->version, "9.5.9");
    EXPECT_EQ(e->facePickNum, 2);
    EXPECT_TRUE(e->slamCoexist);
    EXPECT_TRUE(e->zaskConfig);
    EXPECT_FALSE(e->waitAllLoaded);
    EXPECT_TRUE(e->generalAudio);
    // Skipped: no zorder; refused: "../escape", "/abs", the sub-package's escaping link.
    EXPECT_EQ(linkPaths(*e),
              (std::vector<std::string>{"feature_a", "feature_b", "filter", "filter2", "beauty", "rot", "sub/a"}));
    const auto& sticker = e->links[0];
    EXPECT_EQ(sticker.type, "2DSticker");
    EXPECT_EQ(sticker.zorder, 10);
    EXPECT_TRUE(sticker.rtShare);
    EXPECT_EQ(sticker.faceIndex, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(sticker.exclusiveScene.size(), 1u);
    EXPECT_EQ(sticker.exclusiveScene[0].sceneKey, "face_sticker");
    EXPECT_EQ(sticker.exclusiveScene[0].priority, 2);
    EXPECT_EQ(e->links[1].faceIndex, (std::vector<int32_t>{0}));
    EXPECT_FALSE(e->links[1].defaultLoad);
    EXPECT_TRUE(e->links[1].defaultEnable);
    EXPECT_EQ(e->links[4].faceIndex, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(e->links[6].type, "2DStickerV2");
    EXPECT_EQ(e->links[6].zorder, 5);
    EXPECT_EQ(e->links[6].faceIndex.size(), 6u);

    EXPECT_TRUE(e->requirement.hasAlgorithm(0));
    EXPECT_TRUE(e->requirement.hasAlgorithm(80));  // a "highRotationFreq" link
    EXPECT_TRUE(e->requirement.hasAlgorithm(87));  // "bALG_ZASK_CONFIG"
    EXPECT_EQ(e->requirement.blitWidth, 320);
    EXPECT_EQ(e->requirement.blitHeight, 180);

    ASSERT_EQ(e->exclusiveScene.size(), 1u);
    EXPECT_EQ(e->exclusiveScene[0].sceneKey, "face*");
    EXPECT_EQ(e->exclusiveScene[0].composerKey, (std::vector<std::string>{"c1"}));
    EXPECT_TRUE(e->exclusiveScene[0].coexistForSamePriority);
    EXPECT_EQ(e->lustrinScene.path, "scene/main.scene");
    EXPECT_TRUE(e->lustrinScene.asynLoad);
}

TEST(EffectParser, BuiltInsAndFilterChangeType) {
    struct Case {
        bool externalBit58;
        int32_t filterChangeType;
    } cases[] = {{false, 4}, {true, 2}};
    for (const auto& c : cases) {
        ExternalRequirementHost host;
        if (c.externalBit58) host.external.setAlgorithm(58);
        EffectParser parser(&host);
        auto e = parser.parse(kPackages + "full", nullptr);
        ASSERT_TRUE(e);
        ASSERT_EQ(e->buildIns.size(), 4u);
        EXPECT_EQ(e->buildIns[0]->type, "FaceBeauty");
        EXPECT_EQ(e->buildIns[0]->changeType, 1);
        EXPECT_EQ(e->buildIns[0]->zorder, 1000);
        EXPECT_FALSE(e->buildIns[0]->enable);
        EXPECT_EQ(e->buildIns[1]->type, "Filter");
        EXPECT_TRUE(e->buildIns[1]->enable);
        EXPECT_EQ(e->buildIns[1]->zorder, 2000);
        EXPECT_EQ(e->buildIns[1]->changeType, c.filterChangeType);
        EXPECT_EQ(e->buildIns[2]->type, "Makeup");
        EXPECT_TRUE(e->buildIns[2]->needblend);
        EXPECT_EQ(e->buildIns[2]->zorder, 1500);
        // Listed built-ins take their change type like links do; 0 without one.
        EXPECT_EQ(e->buildIns[2]->changeType, 3);
        EXPECT_EQ(e->buildIns[3]->type, "Glow");
        EXPECT_EQ(e->buildIns[3]->changeType, 0);
    }
    // A filter link of change type 1 keeps it, whatever the app asks.
    ExternalRequirementHost host;
    host.external.setAlgorithm(58);
    auto e = EffectParser(&host).parse(kPackages + "broken_extra", nullptr);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->buildIns.size(), 1u);
    EXPECT_EQ(e->buildIns[0]->changeType, 1);
    EXPECT_FALSE(e->generalAudio);
}

TEST(EffectParser, AlgorithmSettingsAndModels) {
    const std::string folder = kPackages + "full";
    auto e = EffectParser().parse(folder, nullptr);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->texPreprocess.size(), 2u);
    EXPECT_EQ(e->texPreprocess[0].priority, 3);
    EXPECT_EQ(e->texPreprocess[0].mode, 1);
    EXPECT_TRUE(e->texPreprocess[0].enable);
    EXPECT_EQ(e->texPreprocess[0].order, 2000);
    EXPECT_EQ(e->texPreprocess[1].priority, INT32_MIN);
    EXPECT_EQ(e->texPreprocess[1].tex_idx, 1);
    EXPECT_EQ(e->dstTexResolution.priority, INT32_MIN);
    EXPECT_FLOAT_EQ(e->dstTexResolution.scale_x, 0.5f);
    EXPECT_FLOAT_EQ(e->dstTexResolution.scale_y, 1.f);
    EXPECT_TRUE(e->dstTexResolution.enable);

    EXPECT_EQ(e->algorithmConfigsPriority, 7);
    ASSERT_EQ(e->algorithmConfigs.size(), 2u);
    EXPECT_EQ(e->algorithmConfigs[0].name, "graph");
    EXPECT_EQ(e->algorithmConfigs[0].path, folder + "/algo/algorithmConfig.json");
    EXPECT_EQ(e->algorithmConfigs[0].preProcess, AlgorithmPreProcessConfig(360, 640));
    EXPECT_EQ(e->algorithmConfigs[1].preProcess, AlgorithmPreProcessConfig());

    ASSERT_EQ(e->assignedModels.size(), 2u);
    EXPECT_EQ(e->assignedModels[0].name, "skeletonDetect");
    EXPECT_TRUE(e->assignedModels[0].requirement.hasAlgorithm(11));
    EXPECT_EQ(e->assignedModels[0].modelNames, (std::vector<std::string>{"skeleton_v3.model"}));
    EXPECT_EQ(e->assignedModels[0].priority, 1);
    EXPECT_EQ(e->assignedModels[1].name, "handDetect");
    EXPECT_TRUE(e->assignedModels[1].requirement.hasAlgorithm(10));
    EXPECT_TRUE(e->assignedModels[1].requirement.hasParam(60));
    EXPECT_EQ(e->assignedModels[1].modelNames, (std::vector<std::string>{"hand/hand_v1.model"}));
    EXPECT_EQ(e->assignedModels[1].priority, 5);

    auto none = EffectParser().parse(kPackages + "bgms_only", nullptr);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->algorithmConfigsPriority, -999);
}

TEST(EffectParser, MusicAndAudio) {
    const std::string folder = kPackages + "full";
    auto e = EffectParser().parse(folder, nullptr);
    ASSERT_TRUE(e);
    // "bgm" wins over "bgms".
    ASSERT_EQ(e->bgms.size(), 1u);
    EXPECT_EQ(e->bgms[0].music_path, "music/bgm.mp3");
    EXPECT_EQ(e->bgms[0].pitch_path, "music/pitch.txt");
    EXPECT_EQ(e->bgms[0].actiontype, 2);
    EXPECT_EQ(e->bgms[0].action.triggerDelay, 5);
    EXPECT_EQ(e->bgms[0].action.triggerType, 3);
    EXPECT_TRUE(e->bgms[0].action.triggerStop);
    EXPECT_EQ(e->bgmPlayerType, "system");

    ASSERT_EQ(e->audios.size(), 1u);  // the escaping one is refused
    EXPECT_EQ(e->audios[0].index, 1);
    ASSERT_EQ(e->audios[0].note_files.size(), 1u);
    EXPECT_EQ(e->audios[0].note_files[0].pitch, 60);
    ASSERT_EQ(e->audioEffects.size(), 1u);
    EXPECT_EQ(e->audioEffects[0].audioEffectId, 4);
    EXPECT_EQ(e->audioEffects[0].blockSize, 512);
    EXPECT_FLOAT_EQ(e->audioEffects[0].speedRatio, 1.25f);
    EXPECT_TRUE(e->audioEffects[0].enable);
    ASSERT_EQ(e->audioRecognizes.size(), 2u);
    EXPECT_EQ(e->audioRecognizes[0].path, folder + "/recog/");
    EXPECT_EQ(e->audioRecognizes[0].sample_rate, 16000);
    EXPECT_EQ(e->audioRecognizes[1].path, "");
    EXPECT_EQ(e->audioRecognizes[1].audio_type, -1);
    ASSERT_EQ(e->audioCascades.size(), 2u);
    EXPECT_EQ(e->audioCascades[0].config, folder + "/cascade.json");
    EXPECT_FALSE(e->audioCascades[0].enable);
    EXPECT_TRUE(e->audioCascades[1].enable);
    EXPECT_EQ(e->audioElectros, (std::vector<int32_t>{1, 1}));
    ASSERT_EQ(e->audioRudoAeds.size(), 2u);
    EXPECT_FLOAT_EQ(e->audioRudoAeds[0].threshold, 0.5f);
    EXPECT_FLOAT_EQ(e->audioRudoAeds[1].threshold, -1.f);
    EXPECT_EQ(e->audioOnesets.size(), 1u);
    ASSERT_EQ(e->audioTones.size(), 1u);
    EXPECT_FLOAT_EQ(e->audioTones[0].f0_min, 80.f);
    EXPECT_FLOAT_EQ(e->audioTones[0].f0_max, -1.f);
    EXPECT_EQ(e->audioVolumes.size(), 2u);
    EXPECT_EQ(e->audioSpectrums.size(), 1u);
    EXPECT_EQ(e->audioBeats.size(), 0u);

    auto b = EffectParser().parse(kPackages + "bgms_only", nullptr);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->bgms.size(), 2u);
    EXPECT_EQ(b->bgms[0].music_path, "m/one.mp3");
    EXPECT_EQ(b->bgms[0].version, "2");
    EXPECT_TRUE(b->bgms[0].defaultEnable);
    EXPECT_EQ(b->bgms[1].music_path, "m/three.mp3");
}

namespace {

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string linkArray(int count, const char* prefix) {
    std::string s = "[";
    for (int i = 0; i < count; ++i) {
        if (i) s += ",";
        s += R"({"type": "T", "zorder": 1, "path": ")" + std::string(prefix) + std::to_string(i) + "\"}";
    }
    return s + "]";
}

}  // namespace

// Sub-links may not multiply a package: the package itself is refused as a
// sub-package, each sub-package is read once, and the links stop at a total.
TEST(EffectParser, SubLinksCannotMultiplyThePackage) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(CALV_TEST_OUTPUT_DIR) / "EffectParserSubLinks";
    fs::remove_all(root);
    writeText(root / "sub" / "config.json", R"({"effect": {"Link": )" + linkArray(2, "a") + "}}");
    writeText(root / "big" / "config.json", R"({"effect": {"Link": )" + linkArray(1500, "b") + "}}");
    struct Case {
        const char* what;
        const char* subLinks;
        std::vector<std::string> links;  // empty: checked by count below
        size_t count;
    };
    const Case cases[] = {
        {"self", R"([{"path": "."}, {"path": "./"}, {"path": "sub/.."}, {"path": ""}])", {"m0"}, 1},
        {"twice", R"([{"path": "sub"}, {"path": "sub/"}, {"path": "./sub"}])", {"m0", "sub/a0", "sub/a1"}, 3},
        {"legitimate", R"([{"path": "sub"}])", {"m0", "sub/a0", "sub/a1"}, 3},
        {"capped", R"([{"path": "sub"}, {"path": "big"}])", {}, 1024},
    };
    for (const Case& c : cases) {
        writeText(root / "config.json", std::string(R"({"version": "9.0", "name": "n", "effect": {"Link": )") +
                                            linkArray(1, "m") + R"(, "SubLink": )" + c.subLinks + "}}");
        calv_test::LogCapture log;
        EffectParser parser;
        auto e = parser.parse(root.string(), nullptr);
        ASSERT_TRUE(e) << c.what;
        EXPECT_EQ(e->links.size(), c.count) << c.what;
        if (!c.links.empty()) EXPECT_EQ(linkPaths(*e), c.links) << c.what;
    }
    // The cap is reported once at error level.
    calv_test::LogCapture log;
    EffectParser().parse(root.string(), nullptr);
    EXPECT_EQ(log.count("stops sub-links"), 1);
    EXPECT_EQ(log.levelOf("stops sub-links"), VQEBasic::VQELog::callbackLevel(6));
}
