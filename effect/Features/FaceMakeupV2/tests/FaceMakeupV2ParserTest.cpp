// The makeup package reader: the configuration record, the per-part keys
// with their reading rules, and the files that must stay inside the package.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effect/Features/FaceMakeupV2/parser/FaceMakeupV2Parser.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupPackageSupport.h"
#include "render_core/testing/LogCapture.h"

namespace {

using makeup_test::PackageSpec;
using VQE::FaceMakeupV2Parser;
using VQE::MakeupV2::face_makeup_config;
using VQE::MakeupV2::makeup_base_param;

std::unique_ptr<face_makeup_config> parse(const std::string& folder) {
    FaceMakeupV2Parser parser;
    parser.setResourceDir(folder);
    std::unique_ptr<VQE::vqe_protocol_param_st> record = parser.parse(folder + "content.json");
    auto* config = dynamic_cast<face_makeup_config*>(record.get());
    if (config) record.release();
    return std::unique_ptr<face_makeup_config>(config);
}

std::string package(const std::string& name, const PackageSpec& spec) {
    return makeup_test::writePackage(platform::testing::scratchDir("makeup_parser", name), spec);
}

// The one part of a package made of that part alone.
std::unique_ptr<face_makeup_config> parsePart(const std::string& name, const std::string& part) {
    PackageSpec spec;
    spec.parts = {part};
    return parse(package(name, spec));
}

TEST(FaceMakeupV2Parser, ReadsTheConfigurationAndAFullPart) {
    PackageSpec spec;
    spec.sdkType = 3;
    spec.faceID = "[0, 2]";
    spec.extraKeys = "\"forceReadFaceParam\": true, \"featureCustomization\": \"face gan v1\",";
    spec.parts = {R"({"filterType": "lips_v2", "rect": {"x": 1.5, "y": 2.5, "width": 30, "height": 20},
        "intensity": 0.7, "zPosition": 3, "blendMode": 15, "triggerLua": 1, "fps": 12,
        "stMatrix": [1, 0, 0, 1], "posXOffset": 0.5, "maleOpacity": 0.2, "femaleOpacity": 0.9,
        "SrcBlendFunc": 1, "DstBlendFunc": 7, "AlphaSrcBlendFunc": 1, "AlphaDstBlendFunc": 7,
        "shaderTypeParam": 2, "useRenderCacheInput": true, "RenderCacheInputKeyName": "key",
        "2d_sequence_resources": {"imageCount": 3, "path": "lips/", "name": "lip", "imageInterval": 0.1},
        "lipV4Param": {"uSoomthIntensity": 0.4, "uLipstickType": 2},
        "pupilV2Param": {"enableReflect": true, "reflectBlendMode": 4, "reflectIntensity": 0.3},
        "FaceBeautyParam": {"eyeDetailIntensity": 0.1, "removePouchIntensity": 0.2},
        "eyePartParam": {"useSparsePoint": false}})",
                  R"({"filterType": "points", "zPosition": 1})"};
    const std::string folder = package("full", spec);
    auto config = parse(folder);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->tag, "makeup_test");
    EXPECT_EQ(config->filterType, "FaceMakeupV2");
    EXPECT_EQ(config->faceSDKType, 3);
    EXPECT_TRUE(config->forceReadFaceParam);
    EXPECT_EQ(config->standardFaceWidth, 512);
    EXPECT_EQ(config->standardFaceHeight, 512);
    EXPECT_EQ(config->standardFaceKeyPoints, (std::vector<float>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(config->faceID, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(config->resourceFolder, folder);
    EXPECT_EQ(config->version, "2.0");
    EXPECT_EQ(config->featureCustomization, "face gan v1");
    ASSERT_EQ(config->filters.size(), 2u);

    const makeup_base_param& p = *config->filters[0];
    EXPECT_EQ(p.filterType, "lips_v2");
    EXPECT_DOUBLE_EQ(p.rectX, 1.5);
    EXPECT_DOUBLE_EQ(p.rectY, 2.5);
    EXPECT_EQ(p.rectWidth, 30);
    EXPECT_EQ(p.rectHeight, 20);
    EXPECT_FLOAT_EQ(p.intensity, 0.7f);
    EXPECT_EQ(p.zPosition, 3);
    EXPECT_EQ(p.blendMode, 15);
    EXPECT_EQ(p.triggerLua, 1);
    EXPECT_FLOAT_EQ(p.fps, 12.f);
    EXPECT_EQ(p.stMatrix.size(), 4u);
    EXPECT_FLOAT_EQ(p.posXOffset, 0.5f);
    EXPECT_FLOAT_EQ(p.posYOffset, 1.0f);
    EXPECT_FLOAT_EQ(p.maleOpacity, 0.2f);
    EXPECT_FLOAT_EQ(p.femaleOpacity, 0.9f);
    EXPECT_EQ(p.SrcBlendFunc, 1);
    EXPECT_EQ(p.AlphaDstBlendFunc, 7);
    EXPECT_EQ(p.shaderTypeParam, 2);
    EXPECT_TRUE(p.useRenderCacheInput);
    EXPECT_EQ(p.RenderCacheInputKeyName, "key");
    EXPECT_EQ(p.sequence.imageCount, 3);
    EXPECT_EQ(p.sequence.path, "lips/");
    EXPECT_EQ(p.sequence.name, "lip");
    EXPECT_FLOAT_EQ(p.lipV4.uSoomthIntensity, 0.4f);
    EXPECT_EQ(p.lipV4.uLipstickType, 2);
    EXPECT_FLOAT_EQ(p.lipV4.uShift, 0.29411766f);
    EXPECT_TRUE(p.pupilV2.enableReflect);
    EXPECT_EQ(p.pupilV2.reflectBlendMode, 4);
    EXPECT_FLOAT_EQ(p.pupilV2.reflectIntensity, 0.3f);
    // The face-beauty group stops at its first missing key.
    EXPECT_FLOAT_EQ(p.faceBeauty.eyeDetailIntensity, 0.1f);
    EXPECT_FLOAT_EQ(p.faceBeauty.removePouchIntensity, 0.2f);
    EXPECT_FLOAT_EQ(p.faceBeauty.removeNasolabialFoldsIntensity, 1.0f);
    EXPECT_FALSE(p.eyePart.useSparsePoint);
    EXPECT_EQ(p.toString(), "lips_v2 3 0.7\n");
    // The configuration's version reaches every part.
    for (const auto& part : config->filters) EXPECT_FLOAT_EQ(part->version, 2.0f);
    EXPECT_TRUE(config->requirement.hasAlgorithm(0));
}

TEST(FaceMakeupV2Parser, PartKeysFollowTheirReadingRules) {
    {
        calv_test::LogCapture log;
        auto config = parsePart("no_rect", R"({"filterType": "mask", "zPosition": 2})");
        ASSERT_TRUE(config);
        EXPECT_TRUE(log.contains("rectJson is NULL"));
        EXPECT_EQ(config->filters[0]->rectWidth, 0);
    }
    {
        // Three of the four blend factors: none is taken.
        auto config = parsePart("three_factors",
                                R"({"filterType": "mask", "SrcBlendFunc": 1, "DstBlendFunc": 7, "AlphaSrcBlendFunc": 1})");
        ASSERT_TRUE(config);
        const makeup_base_param& p = *config->filters[0];
        EXPECT_EQ(p.SrcBlendFunc, -1);
        EXPECT_EQ(p.DstBlendFunc, -1);
        EXPECT_EQ(p.AlphaSrcBlendFunc, -1);
        EXPECT_EQ(p.AlphaDstBlendFunc, -1);
    }
    {
        // uThreshold without uShift: reading stops, later keys keep defaults.
        auto config = parsePart("lip_v2", R"({"filterType": "lips_v2", "lipV2Param": {"uMouthColor": [1, 0, 0],
            "uLightColor": [1, 1, 1], "uThreshold": 0.6, "uShimmerMode": false, "uShrink": 0.9, "uLightMode": true}})");
        ASSERT_TRUE(config);
        const auto& lip = config->filters[0]->lipV2;
        EXPECT_EQ(lip.uMouthColor.size(), 3u);
        EXPECT_FLOAT_EQ(lip.uThreshold, 0.6f);
        EXPECT_FLOAT_EQ(lip.uShift, 0.29411766f);
        EXPECT_TRUE(lip.uShimmerMode);
        EXPECT_FLOAT_EQ(lip.uShrink, 0.5f);
        EXPECT_FALSE(lip.uLightMode);
    }
    {
        auto config = parsePart("brow", R"({"filterType": "brow", "browV2Param": {"thinIntensity": 0.5,
            "leftPoints": [1, 2, 3, 4, 5], "rightPoints": [6, 7]}})");
        ASSERT_TRUE(config);
        const auto& brow = config->filters[0]->browV2;
        ASSERT_EQ(brow.leftPoints.size(), 2u);
        EXPECT_FLOAT_EQ(brow.leftPoints[1].x, 3.f);
        EXPECT_FLOAT_EQ(brow.leftPoints[1].y, 4.f);
        ASSERT_EQ(brow.rightPoints.size(), 1u);
    }
    {
        // Points without thinIntensity are not read.
        auto config = parsePart("brow_no_thin", R"({"filterType": "brow", "browV2Param": {"leftPoints": [1, 2]}})");
        ASSERT_TRUE(config);
        EXPECT_TRUE(config->filters[0]->browV2.leftPoints.empty());
    }
    {
        auto config = parsePart("hdr", R"({"filterType": "mask", "2d_sequence_resources": {"imageCount": 1,
            "path": "", "name": "m", "imageInterval": 0, "hdrTransType": 1},
            "blend_resources": {"imageCount": 1, "path": "", "name": "b", "imageInterval": 0, "hdrTransType": 1,
            "hdrBakPath": "bak/"}})");
        ASSERT_TRUE(config);
        EXPECT_EQ(config->filters[0]->sequence.hdrTransType, 0);
        EXPECT_EQ(config->filters[0]->blendSequence.hdrTransType, 1);
        EXPECT_EQ(config->filters[0]->blendSequence.hdrBakPath, "bak/");
    }
    {
        // A sequence without imageInterval names no images.
        auto config = parsePart("short_sequence",
                                R"({"filterType": "mask", "2d_sequence_resources": {"imageCount": 2, "path": "", "name": "m"}})");
        ASSERT_TRUE(config);
        EXPECT_EQ(config->filters[0]->sequence.imageCount, 0);
    }
    {
        // Unknown and missing types are kept; the part factory skips them later.
        calv_test::LogCapture log;
        PackageSpec spec;
        spec.parts = {R"({"filterType": "sparkle"})", R"({"zPosition": 4})"};
        auto config = parse(package("types", spec));
        ASSERT_TRUE(config);
        ASSERT_EQ(config->filters.size(), 2u);
        EXPECT_EQ(config->filters[0]->filterType, "sparkle");
        EXPECT_TRUE(log.contains("type error sparkle"));
        EXPECT_TRUE(log.contains("no filter type"));
    }
}

TEST(FaceMakeupV2Parser, ShaderFilesAreReadWhole) {
    PackageSpec spec;
    spec.parts = {R"({"filterType": "mask", "vertShaderPath": "v.vs", "fragShaderPath": "missing.fs"})"};
    const std::string folder = package("shaders", spec);
    makeup_test::writeText(folder + "v.vs", "void main() {}\n");
    auto config = parse(folder);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->filters[0]->vertexShader, "void main() {}\n");
    EXPECT_EQ(config->filters[0]->fragmentShader, "");
    std::string text = "kept";
    EXPECT_TRUE(FaceMakeupV2Parser::readShaderContent(folder, "", text));
    EXPECT_EQ(text, "");
}

TEST(FaceMakeupV2Parser, BrokenPackagesFailWithTheirMessage) {
    struct Case {
        const char* name;
        PackageSpec spec;
        const char* message;
    };
    auto with = [](auto change) {
        PackageSpec s;
        s.parts = {R"({"filterType": "mask"})"};
        change(s);
        return s;
    };
    const Case cases[] = {
        {"short_key_points", with([](PackageSpec& s) { s.keyPoints = "3 0 0 1 1"; }),
         "read standard face key points failed."},
        {"zero_key_points", with([](PackageSpec& s) { s.keyPoints = "0"; }), "read standard face key points failed."},
        {"negative_key_points", with([](PackageSpec& s) { s.keyPoints = "-2 1 1"; }),
         "read standard face key points failed."},
        {"text_key_points", with([](PackageSpec& s) { s.keyPoints = "three"; }), "read standard face key points failed."},
        {"huge_key_points", with([](PackageSpec& s) { s.keyPoints = "2147483647 0 0 1 1"; }), "points (at most 16384)"},
        {"key_points_past_budget", with([](PackageSpec& s) { s.keyPoints = "16385 0 0"; }), "points (at most 16384)"},
        {"missing_key_points", with([](PackageSpec& s) { s.keyPointName = "none.txt"; }),
         "read standard face key points failed."},
        {"empty_key_point_name", with([](PackageSpec& s) { s.keyPointName = ""; }), "No standard face key points path."},
        {"no_size", with([](PackageSpec& s) { s.withSize = false; }), "No standard face size."},
        {"no_config", with([](PackageSpec& s) { s.configName = "none.json"; }), "fx file"},
        {"config_outside", with([](PackageSpec& s) { s.configName = "../makeup.json"; }), "is not inside the package"},
        {"config_absolute", with([](PackageSpec& s) { s.configName = "/etc/hostname"; }), "is not inside the package"},
        {"key_points_outside", with([](PackageSpec& s) { s.keyPointName = "../standface.txt"; }),
         "is not inside the package"},
        {"shader_outside", with([](PackageSpec& s) { s.parts = {R"({"filterType": "mask", "fragShaderPath": "../x.fs"})"}; }),
         "is not inside the package"},
    };
    for (const Case& c : cases) {
        calv_test::LogCapture log;
        EXPECT_FALSE(parse(package(c.name, c.spec))) << c.name;
        EXPECT_TRUE(log.contains(c.message)) << c.name << "\n" << log.text();
    }
    // The refusals of files outside the package are errors (level 6).
    calv_test::LogCapture log;
    EXPECT_FALSE(parse(package("outside_level", with([](PackageSpec& s) { s.keyPointName = "../k.txt"; }))));
    EXPECT_EQ(log.levelOf("is not inside the package"), VQEBasic::VQELog::callbackLevel(6));
}

TEST(FaceMakeupV2Parser, AnImageSequenceOutsideThePackageIsDropped) {
    calv_test::LogCapture log;
    auto config = parsePart("image_outside", R"({"filterType": "mask", "2d_sequence_resources": {"imageCount": 2,
        "path": "../../", "name": "m", "imageInterval": 0}, "mask_resources": {"imageCount": 1, "path": "in/",
        "name": "k", "imageInterval": 0}})");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->filters[0]->sequence.imageCount, 0);
    EXPECT_EQ(config->filters[0]->mask.imageCount, 1);
    EXPECT_EQ(log.levelOf("is not inside the package"), VQEBasic::VQELog::callbackLevel(6));
}

// Counts a package states are held to their budgets: a sequence of 2^31
// images is dropped (the part stays), more filters than the budget refuse
// the package; each is refused at once with one line.
TEST(FaceMakeupV2Parser, CountsPastTheirBudgetsAreRefused) {
    struct Row {
        const char* name;
        int imageCount;
        bool kept;
    };
    const Row rows[] = {{"huge", 2147483647, false}, {"negative", -5, false}, {"over", 1001, false},
                        {"at_budget", 1000, true}};
    for (const Row& row : rows) {
        calv_test::LogCapture log;
        auto config = parsePart(std::string("count_") + row.name,
                                R"({"filterType": "mask", "2d_sequence_resources": {"imageCount": )" +
                                    std::to_string(row.imageCount) + R"(, "path": "in/", "name": "k", "imageInterval": 0}})");
        ASSERT_TRUE(config) << row.name;
        EXPECT_EQ(config->filters[0]->sequence.imageCount, row.kept ? row.imageCount : 0) << row.name;
        EXPECT_EQ(log.contains("images (at most 1000)"), !row.kept) << row.name;
    }
    PackageSpec many;
    many.parts.assign(257, R"({"filterType": "points", "zPosition": 1})");
    calv_test::LogCapture log;
    EXPECT_FALSE(parse(package("many_filters", many)));
    EXPECT_TRUE(log.contains("257 filters (at most 256)")) << log.text();
    many.parts.resize(256);
    EXPECT_TRUE(parse(package("filters_at_budget", many)));
}

TEST(FaceMakeupV2Parser, ReadsAKeyPointFileOfThreePoints) {
    const std::string folder = platform::testing::scratchDir("makeup_parser", "key_points") + "/";
    makeup_test::writeText(folder + "k.txt", "3\n0 0\n1 1\n2 2\n9");
    std::vector<float> out;
    ASSERT_TRUE(FaceMakeupV2Parser::readKeyPoints(folder, folder + "k.txt", out));
    EXPECT_EQ(out, (std::vector<float>{0, 0, 1, 1, 2, 2}));
}

}  // namespace
