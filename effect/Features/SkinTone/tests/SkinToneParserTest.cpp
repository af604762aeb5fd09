// The skin-tone folder reader: every required key, both forms of the
// standard points, and the values that could not be drawn.
#include <gtest/gtest.h>

#include <string>

#include "effect/Features/SkinTone/parser/SkinToneParser.h"
#include "effect/Features/SkinTone/tests/SkinToneTestSupport.h"
#include "render_core/testing/LogCapture.h"

namespace {

using skintone_test::PackageSpec;
using VQE::SkinToneParser;
using VQE::vqe_skin_tone_config_st;

std::unique_ptr<vqe_skin_tone_config_st> parse(const std::string& dir) {
    SkinToneParser parser(dir + "/");
    return parser.parseSkinTone(dir + "/content.json");
}

TEST(SkinToneParser, InlineAndFilePointsGiveTheSameRecord) {
    for (bool inFile : {false, true}) {
        PackageSpec spec;
        spec.pointsInFile = inFile;
        const std::string dir = skintone_test::writePackage(
            platform::testing::scratchDir("skintone", inFile ? "file" : "inline"), spec);
        auto record = parse(dir);
        ASSERT_TRUE(record) << inFile;
        EXPECT_EQ(record->tag, "skin_tone_test");
        EXPECT_EQ(record->filterType, "SkinTone");
        EXPECT_TRUE(record->requirement.hasAlgorithm(0));
        ASSERT_EQ(record->standFaceTexcoordData.size(), 212u);
        EXPECT_NEAR(record->standFaceTexcoordData[2 * 74], VQE::FaceZV106::stdFace106()[74].x * 64.f, 1e-3);
        EXPECT_FLOAT_EQ(record->skinIntensity, 0.8f);
        EXPECT_EQ(record->maskRectWidth, 64);
        EXPECT_EQ(record->maskRectHeight, 64);
        EXPECT_EQ(record->maskType, 0);
        EXPECT_EQ(record->faceID, std::vector<int>{0});
        EXPECT_EQ(record->maskPath, dir + "/mask.png");
        EXPECT_EQ(record->resourceDir, dir + "/");
    }
}

TEST(SkinToneParser, EachMissingRequiredKeyGivesNoRecordAndSaysWhich) {
    const char* keys[] = {"standFaceWidth", "standFaceHeight", "standFaceTexcoord", "blendMode",
                          "skinIntensity",  "maskType",        "maskPath",          "maskRect",
                          "maskRect.x",     "maskRect.y",      "maskRect.width",    "maskRect.height"};
    for (const char* key : keys) {
        PackageSpec spec;
        spec.drop = {key};
        const std::string dir = skintone_test::writePackage(platform::testing::scratchDir("skintone", key), spec);
        calv_test::LogCapture log;
        EXPECT_FALSE(parse(dir)) << key;
        const std::string shortKey = std::string(key).substr(0, std::string(key).find('.'));
        EXPECT_TRUE(log.contains(shortKey)) << key;
    }
}

TEST(SkinToneParser, FaceIdIsOptional) {
    PackageSpec spec;
    spec.drop = {"faceID"};
    auto record = parse(skintone_test::writePackage(platform::testing::scratchDir("skintone", "noid"), spec));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->faceID.empty());
}

TEST(SkinToneParser, ValuesThatCannotBeDrawnAreRefused) {
    struct Case {
        const char* name;
        PackageSpec spec;
        const char* log;
    };
    std::vector<Case> cases(7);
    cases[0] = {"211_values", {}, "211 values"};
    cases[0].spec.pointValues = 211;
    cases[1] = {"211_values_in_file", {}, "211 values"};
    cases[1].spec.pointValues = 211;
    cases[1].spec.pointsInFile = true;
    cases[2] = {"zero_width", {}, "is empty"};
    cases[2].spec.rectWidth = 0;
    cases[3] = {"negative_height", {}, "is empty"};
    cases[3].spec.rectHeight = -4;
    cases[4] = {"mask_type_3", {}, "maskType 3"};
    cases[4].spec.maskType = 3;
    cases[5] = {"mask_outside", {}, "leaves"};
    cases[5].spec.maskName = "../mask.png";
    cases[6] = {"path_outside", {}, "is not inside"};
    cases[6].spec.pathName = "../skintone.json";
    for (const Case& c : cases) {
        const std::string dir = skintone_test::writePackage(platform::testing::scratchDir("skintone", c.name), c.spec);
        calv_test::LogCapture log;
        EXPECT_FALSE(parse(dir)) << c.name;
        EXPECT_TRUE(log.contains(c.log) || log.contains("not inside")) << c.name;
    }
}

TEST(SkinToneParser, BrokenContentAndMissingPathLogTheirLines) {
    const std::string dir = platform::testing::scratchDir("skintone", "broken");
    struct Case {
        const char* content;
        const char* log;
    } cases[] = {
        {"{ not json", "parse fail"},
        {"{\"tag\": \"t\", \"content\": {}}", "path not found"},
        {"{\"tag\": \"t\"}", ""},
        {"{\"tag\": \"t\", \"content\": {\"path\": \"absent.json\"}}", "is not valid"},
    };
    for (const auto& c : cases) {
        PackageSpec spec;
        spec.contentText = c.content;
        skintone_test::writePackage(dir, spec);
        calv_test::LogCapture log;
        EXPECT_FALSE(parse(dir)) << c.content;
        EXPECT_TRUE(log.contains(c.log)) << c.content;
    }
}

TEST(SkinToneParser, ParseConfigTakesTheFirstSkinToneLink) {
    const std::string root = platform::testing::scratchDir("skintone", "config");
    const std::string folder = root + "/tone";
    ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
    skintone_test::writePackage(folder, PackageSpec());
    skintone_test::writeText(root + "/config.json",
                             "{\"effect\": {\"Link\": [{\"type\": \"Filter\", \"path\": \"x\"},"
                             " {\"type\": \"SkinTone\"}, {\"type\": \"SkinTone\", \"path\": \"tone\"}]}}");
    SkinToneParser parser;
    auto record = parser.parseConfig(root + "/config.json");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->maskPath, folder + "/mask.png");
    skintone_test::writeText(root + "/none.json", "{\"effect\": {\"Link\": []}}");
    EXPECT_FALSE(parser.parseConfig(root + "/none.json"));
}

}  // namespace
