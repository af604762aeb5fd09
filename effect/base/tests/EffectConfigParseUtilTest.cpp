#include "effect/base/EffectConfigParseUtil.h"

#include <gtest/gtest.h>

using namespace VQE;

TEST(EffectConfigParseUtil, SplitAndFoldedValue) {
    EXPECT_EQ(split("9..6.0", "."), (std::vector<std::string>{"9", "6", "0"}));
    EXPECT_TRUE(split("", ".").empty());
    EXPECT_EQ(split("a;b:c", ";:"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(strVersionToInt(split("9.6.0", ".")), 90600);
    EXPECT_EQ(strVersionToInt(split("9.6", ".")), 906);
    EXPECT_EQ(strVersionToInt(split("x.1", ".")), 1);
}

TEST(EffectConfigParseUtil, VersionRangeTable) {
    struct Case {
        const char* cur;
        const char* min;
        const char* max;
        bool in;
    } cases[] = {
        {"9.6.0", "9.0.0", "", true},
        {"9.6.0", "9.7.0", "", false},
        {"9.6.0", "", "", true},
        // Part by part with zero padding: 9.6 is 9.6.0.
        {"9.6.0", "", "9.6", true},
        {"9.6.0", "9.6", "9.6", true},
        {"9.6.0", "", "9.5.99", false},
        {"9.6.0", "9.0", "10.0", true},
        {"9.6.0", "9.10.0", "", false},  // parts of 100 and more compare correctly
        {"9.6.0", "9.7", "9.5", false},
        {"9.6.0", "", "0", true},  // a zero maximum means no bound
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testSdkVersion(c.cur, c.min, c.max), c.in) << c.cur << " in [" << c.min << ", " << c.max << "]";
    }
    EXPECT_EQ(compareVersions("9.6", "9.6.0"), 0);
    EXPECT_LT(compareVersions("9.6.0", "9.6.1"), 0);
    EXPECT_GT(compareVersions("10", "9.99.99"), 0);
}

TEST(EffectConfigParseUtil, PlatformConfig) {
    const char* text = R"({"effect_config": {
        "version": "9.5.0/",
        "switches": ["a", "b", 3],
        "new_audio_sdk_api": {"min_version": "9.0.0", "max_version": "", "enable": true},
        "lustrin_engine": {"compat_config": {"features": [
            {"type": "Beauty", "min_version": "9.7.0", "switches": ["late"]},
            {"type": "Beauty", "min_version": "9.0.0", "switches": ["first"]},
            {"type": "Beauty", "min_version": "9.0.0", "switches": ["second"]},
            {"type": "Makeup", "max_version": "9.0.0", "switches": ["old"]}
        ]}}
    }})";
    vqe_effect_platform_config_st cfg;
    ASSERT_TRUE(EffectConfigParseUtil::processEffectPlatformConfig(text, "9.6.0", cfg));
    EXPECT_EQ(cfg.version, "9.5.0/");
    EXPECT_EQ(cfg.switches.size(), 2u);
    EXPECT_TRUE(cfg.switches.at("a"));
    EXPECT_TRUE(cfg.newAudioSdkApi);
    ASSERT_EQ(cfg.compatFeatures.size(), 1u);
    EXPECT_EQ(cfg.compatFeatures.at("Beauty").switches.count("first"), 1u);
    EXPECT_EQ(cfg.compatFeatures.at("Beauty").switches.size(), 1u);

    vqe_effect_platform_config_st none;
    EXPECT_FALSE(EffectConfigParseUtil::processEffectPlatformConfig("{\"other\": {}}", "9.6.0", none));
    EXPECT_FALSE(EffectConfigParseUtil::processEffectPlatformConfig("{not json", "9.6.0", none));
    ASSERT_TRUE(EffectConfigParseUtil::processEffectPlatformConfig("{\"effect_config\": {}}", "9.6.0", none));
    EXPECT_TRUE(none.switches.empty());
    EXPECT_FALSE(none.newAudioSdkApi);
    EXPECT_TRUE(EffectConfigParseUtil::testJsonValid("[1]"));
    EXPECT_FALSE(EffectConfigParseUtil::testJsonValid("[1"));
    EXPECT_FALSE(EffectConfigParseUtil::testJsonValid(nullptr));
}

TEST(EffectConfigParseUtil, StickerEngineSwitches) {
    auto make = [](const std::string& inner) {
        std::string escaped;
        for (char ch : inner) {
            if (ch == '"' || ch == '\\') escaped += '\\';
            escaped += ch;
        }
        return "{\"calvorine_config\": \"" + escaped + "\"}";
    };
    auto map = EffectConfigParseUtil::processStickerLustrinConfig(
        make(R"({"minV": "9.0.0", "maxV": "", "2DStickerV3LTG": true, "bALG_FACE": false, "bLTG": 1, "other": true})"));
    EXPECT_EQ(map, (std::map<std::string, bool>{{"2DStickerV3", true}, {"bALG_FACE", false}}));
    EXPECT_TRUE(EffectConfigParseUtil::processStickerLustrinConfig(make(R"({"maxV": "9.5.0", "bLTG": true})")).empty());
    EXPECT_TRUE(EffectConfigParseUtil::processStickerLustrinConfig("{\"calvorine_config\": \"{bad\"}").empty());
    EXPECT_TRUE(EffectConfigParseUtil::processStickerLustrinConfig("nope").empty());
    EXPECT_TRUE(EffectConfigParseUtil::processStickerLustrinConfig("{}").empty());
}
