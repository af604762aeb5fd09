// The face-mesh landmark overlay without GL: its parser, the choice of faces
// and the pull of the mesh onto the landmarks.
#include <gtest/gtest.h>
#include <cjson/cJSON.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/FaceMeshLandmark/filter/FaceMeshLandmarkFilter.h"
#include "effect/Features/FaceMeshLandmark/parser/FaceMeshLandmarkParser.h"
#include "effect/Features/FaceMeshLandmark/tests/FaceMeshLandmarkTestSupport.h"
#include "effect/effect_framework/protocol/ParserFactory.h"

namespace {

using VQE::FaceMeshLandmarkFilter;
using VQE::FaceMeshLandmarkParser;
using VQE::vqe_filter_FaceMeshLandmark_st;

constexpr char kWeights[] = R"("outlineWeight": [1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1])";

class FaceMeshLandmarkParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("face_mesh_parser_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_dir / "mesh.vert") << "vertex text";
        std::ofstream(m_dir / "mesh.frag") << "fragment text";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Parses `body` (the members of the content object); the record or null.
    std::unique_ptr<vqe_filter_FaceMeshLandmark_st> parse(const std::string& body) {
        FaceMeshLandmarkParser parser;
        parser.setResourceDir(m_dir.string());  // no trailing "/": the parser adds it
        std::unique_ptr<vqe_filter_FaceMeshLandmark_st> record(
            static_cast<vqe_filter_FaceMeshLandmark_st*>(parser.createProtocol()));
        cJSON* json = cJSON_Parse(("{" + body + "}").c_str());
        EXPECT_NE(json, nullptr) << body;
        const bool ok = parser.parseContent(json, record.get());
        cJSON_Delete(json);
        return ok ? std::move(record) : nullptr;
    }

    std::filesystem::path m_dir;
};

std::string content(int shaderType, bool second, const std::string& vert = "mesh.vert",
                    const std::string& weights = kWeights) {
    std::string s = R"("FaceId": [1, 0], "ShaderType": )" + std::to_string(shaderType) + R"(, "vertShader": ")" +
                    vert + R"(", "fragShader": "mesh.frag", "inputImageTexture1": "first", )";
    if (second) s += R"("inputImageTexture2": "second", )";
    return s + R"("intensity": 0.7, "noseWeight": 0.25, "mouthWeight": 0.5, )" + weights;
}

TEST_F(FaceMeshLandmarkParserTest, ReadsEveryKeyAndThePackagesShaders) {
    auto record = parse(content(0, true));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->filterType, "FaceMeshLandmark");
    EXPECT_EQ(record->FaceId, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(record->ShaderType, 0);
    EXPECT_EQ(record->vertSource, "vertex text");
    EXPECT_EQ(record->fragSource, "fragment text");
    EXPECT_EQ(record->inputImageTexture1, "first");
    EXPECT_EQ(record->inputImageTexture2, "second");
    EXPECT_FLOAT_EQ(record->intensity, 0.7f);
    EXPECT_FLOAT_EQ(record->noseWeight, 0.25f);
    EXPECT_FLOAT_EQ(record->mouthWeight, 0.5f);
    EXPECT_EQ(record->outlineWeight.size(), 17u);
    EXPECT_EQ(record->resourceDir, m_dir.string() + "/");
}

TEST_F(FaceMeshLandmarkParserTest, TheSecondTextureIsNeededOnlyForTwoTextureShaders) {
    EXPECT_TRUE(parse(content(1, false)));
    EXPECT_FALSE(parse(content(0, false)));
    EXPECT_FALSE(parse(content(2, false)));
}

TEST_F(FaceMeshLandmarkParserTest, MissingOrMistypedKeysAndShortWeightListsFail) {
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"no FaceId", R"("ShaderType": 1, "vertShader": "", "fragShader": "", "inputImageTexture1": "a",
                         "intensity": 1, "noseWeight": 1, "mouthWeight": 1, )" + std::string(kWeights)},
        {"16 weights", content(1, true, "mesh.vert", R"("outlineWeight": [1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1])")},
        {"no outlineWeight", content(1, true, "mesh.vert", R"("other": 0)")},
    };
    for (const Case& c : cases) EXPECT_FALSE(parse(c.body)) << c.what;
    // A mistyped key.
    EXPECT_FALSE(parse(R"("FaceId": [0], "ShaderType": "1", "vertShader": "", "fragShader": "",
                          "inputImageTexture1": "a", "intensity": 1, "noseWeight": 1, "mouthWeight": 1, )" +
                       std::string(kWeights)));
    FaceMeshLandmarkParser parser;
    vqe_filter_FaceMeshLandmark_st record;
    EXPECT_FALSE(parser.parseContent(nullptr, &record));
}

TEST_F(FaceMeshLandmarkParserTest, ShaderNamesLeavingThePackageOrMissingGiveEmptySources) {
    std::ofstream(m_dir.parent_path() / "outside.vert") << "secret";
    auto record = parse(content(1, false, "../outside.vert"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->vertSource, "");
    record = parse(content(1, false, "absent.vert"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->vertSource, "");
    EXPECT_EQ(FaceMeshLandmarkParser::readShaderContent(m_dir.string() + "/", ""), "");
    std::filesystem::remove(m_dir.parent_path() / "outside.vert");
}

TEST(FaceMeshLandmarkFaces, ChosenAreTheIdsBelowTheCountInOrderAtMostFive) {
    EXPECT_EQ(FaceMeshLandmarkFilter::chooseFaces({0, 1}, 1), (std::vector<int32_t>{0}));
    EXPECT_EQ(FaceMeshLandmarkFilter::chooseFaces({1, 0}, 1), (std::vector<int32_t>{0}));
    EXPECT_EQ(FaceMeshLandmarkFilter::chooseFaces({6, 5, 4, 3, 2, 1, 0}, 7), (std::vector<int32_t>{6, 5, 4, 3, 2}));
    EXPECT_EQ(FaceMeshLandmarkFilter::chooseFaces({-1, 2}, 3), (std::vector<int32_t>{2}));
    EXPECT_TRUE(FaceMeshLandmarkFilter::chooseFaces({}, 3).empty());
}

// Records do not copy, so the weights come on the heap.
std::unique_ptr<vqe_filter_FaceMeshLandmark_st> weights(float outline, float nose, float mouth) {
    auto w = std::make_unique<vqe_filter_FaceMeshLandmark_st>();
    w->outlineWeight.assign(17, outline);
    w->noseWeight = nose;
    w->mouthWeight = mouth;
    return w;
}

TEST(FaceMeshLandmarkGeometry, WeightsOfOneKeepTheMeshAndZeroSnapToTheLandmarks) {
    face_mesh_test::SyntheticMesh synthetic(1);
    const float w = synthetic.kWidth, h = synthetic.kHeight;
    const std::vector<float>& raw = synthetic.vertices[0];
    auto meshAt = [&](int i) { return VRC::Vec2(2.f * raw[3 * i] / w - 1.f, 2.f * raw[3 * i + 1] / h - 1.f); };
    auto landmarkAt = [&](int i) { return VRC::Vec2(2.f * (i + 0.5f) / w - 1.f, 2.f * (3.f + 0.5f * i) / h - 1.f); };

    std::vector<VRC::Vec3> vertices;
    std::vector<VRC::Vec2> uvs;
    ASSERT_TRUE(FaceMeshLandmarkFilter::buildOneFaceMesh(synthetic.mesh, *synthetic.faces, 0, *weights(1, 1, 1),
                                                         vertices, uvs));
    ASSERT_EQ(vertices.size(), 153u);
    ASSERT_EQ(uvs.size(), 153u);
    for (int i = 0; i < 153; ++i) {
        EXPECT_NEAR(vertices[i].x, meshAt(i).x, 1e-5f) << i;
        EXPECT_NEAR(vertices[i].y, meshAt(i).y, 1e-5f) << i;
        EXPECT_EQ(vertices[i].z, 0.f);
        EXPECT_NEAR(uvs[i].x, raw[3 * i] / w, 1e-6f);
        EXPECT_NEAR(uvs[i].y, raw[3 * i + 1] / h, 1e-6f);
    }

    vertices.clear();
    uvs.clear();
    ASSERT_TRUE(FaceMeshLandmarkFilter::buildOneFaceMesh(synthetic.mesh, *synthetic.faces, 0, *weights(0, 0, 0),
                                                         vertices, uvs));
    auto pulled = [](int i) { return i <= 32 || (i >= 43 && i <= 46) || (i >= 84 && i <= 103); };
    for (int i = 0; i < 153; ++i) {
        const VRC::Vec2 expected = pulled(i) ? landmarkAt(i) : meshAt(i);
        EXPECT_NEAR(vertices[i].x, expected.x, 1e-5f) << i;
        EXPECT_NEAR(vertices[i].y, expected.y, 1e-5f) << i;
        // The texture still samples where the mesh lies.
        EXPECT_NEAR(uvs[i].x, raw[3 * i] / w, 1e-6f);
    }
}

TEST(FaceMeshLandmarkGeometry, OutlineWeightsAreMirroredAndLipsComeFromTheLipContour) {
    face_mesh_test::SyntheticMesh synthetic(1);
    auto w = weights(1, 1, 0);
    for (int i = 0; i < 17; ++i) w->outlineWeight[i] = i == 3 ? 0.f : 1.f;
    auto& extra = synthetic.faces->face_info.extra_infos[0];
    extra.lips_count = 64;
    for (int i = 0; i < 64; ++i) extra.lips[i] = AIPoint{100.f + i, 50.f};
    std::vector<VRC::Vec3> vertices;
    std::vector<VRC::Vec2> uvs;
    ASSERT_TRUE(FaceMeshLandmarkFilter::buildOneFaceMesh(synthetic.mesh, *synthetic.faces, 0, *w, vertices, uvs));
    const float width = synthetic.kWidth;
    // Outline points 3 and 29 share weight 3; point 4 keeps the mesh.
    EXPECT_NEAR(vertices[3].x, 2.f * 3.5f / width - 1.f, 1e-5f);
    EXPECT_NEAR(vertices[29].x, 2.f * 29.5f / width - 1.f, 1e-5f);
    EXPECT_NEAR(vertices[4].x, 2.f * synthetic.vertices[0][12] / width - 1.f, 1e-5f);
    // Landmark 84 <- lip point 60, 85 <- 2, 103 <- 33.
    EXPECT_NEAR(vertices[84].x, 2.f * 160.f / width - 1.f, 1e-5f);
    EXPECT_NEAR(vertices[85].x, 2.f * 102.f / width - 1.f, 1e-5f);
    EXPECT_NEAR(vertices[103].x, 2.f * 133.f / width - 1.f, 1e-5f);
}

TEST(FaceMeshLandmarkGeometry, MeshesShorterThanTheKindAreSkipped) {
    face_mesh_test::SyntheticMesh synthetic(1);
    synthetic.mesh.face_mesh_info[0].vertex_count = 152 * 3;
    std::vector<VRC::Vec3> vertices;
    std::vector<VRC::Vec2> uvs;
    EXPECT_FALSE(FaceMeshLandmarkFilter::buildOneFaceMesh(synthetic.mesh, *synthetic.faces, 0, *weights(1, 1, 1),
                                                          vertices, uvs));
    EXPECT_TRUE(vertices.empty());
}

TEST(FaceMeshLandmarkRegistration, TheParserIsFoundByName) {
    FaceMeshLandmarkParser::registerParser();
    std::unique_ptr<VQE::BaseParser> parser(VQE::ParserFactory::getParser("FaceMeshLandmark"));
    ASSERT_TRUE(parser);
    std::unique_ptr<VQE::vqe_protocol_param_st> record(parser->createProtocol());
    EXPECT_NE(dynamic_cast<vqe_filter_FaceMeshLandmark_st*>(record.get()), nullptr);
}

}  // namespace
