#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <memory>

#include "effect/Features/FaceDistortionV3/parser/FaceDistortionV3Parser.h"
#include "effect/Features/FaceDistortionV3/tests/FaceParserTestSupport.h"

namespace VQE {
namespace {

using face_parser_test::json;

TEST(FaceDistortionV3Parser, FillsKeysAndJoinsPaths) {
    struct Case {
        const char* dir;
        const char* text;
        const char* points;
        const char* organs;
        int maxFaces, reshape, adjust;
        float initial;
    };
    const Case cases[] = {
        {"/pkg", R"({"pointsFile":"p.txt","organsFile":"o.txt","maxFaceNum":5,"reshapeType":1,"adjustType":1,
            "intensityInitialValue":0.5})", "/pkg/p.txt", "/pkg/o.txt", 5, 1, 1, 0.5f},
        {"/pkg/", R"({"pointsFile":"p.txt"})", "/pkg/p.txt", "", 3, 0, 0, 1.f},
        // Names are normalised inside the package; absolute ones and ones
        // that climb out of it are refused and leave no file.
        {"/pkg", R"({"pointsFile":"sub/../p.txt","organsFile":"../secret.txt"})", "/pkg/p.txt", "", 3, 0, 0, 1.f},
        {"/pkg", R"({"pointsFile":"/etc/passwd","organsFile":"a/../../o.txt"})", "", "", 3, 0, 0, 1.f},
        // Wrong types keep the defaults.
        {"/pkg", R"({"pointsFile":3,"maxFaceNum":"4","reshapeType":true,"intensityInitialValue":"x"})", "", "", 3, 0,
         0, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FaceDistortionV3Parser parser;
        parser.setResourceDir(c.dir);
        std::unique_ptr<vqe_protocol_param_st> param(parser.createProtocol());
        auto* config = dynamic_cast<vqe_filter_face_distortion_v3_st*>(param.get());
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->filterType, "FaceDistortionV3");
        auto tree = json(c.text);
        ASSERT_TRUE(parser.parseContent(tree.get(), config));
        EXPECT_EQ(config->pointsFile, c.points);
        EXPECT_EQ(config->organsFile, c.organs);
        EXPECT_EQ(config->maxFaceNum, c.maxFaces);
        EXPECT_EQ(config->reshapeType, c.reshape);
        EXPECT_EQ(config->adjustType, c.adjust);
        EXPECT_FLOAT_EQ(config->intensityInitialValue, c.initial);
    }
}

TEST(FaceDistortionV3Parser, RefusesMissingInputs) {
    FaceDistortionV3Parser parser;
    face_parser_test::expectRefusesMissingInputs<vqe_filter_face_distortion_v3_st>(parser);
}

}  // namespace
}  // namespace VQE
