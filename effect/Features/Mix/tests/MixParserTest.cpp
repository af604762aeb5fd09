// Reading "Mix" packages: the layout record the mix record owns, the
// failures that leave no record, and the factories' registries.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "effect/Features/Mix/MixFeature.h"
#include "effect/Features/Mix/MixInterface.h"
#include "effect/Features/Mix/MixParser.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::vqe_filter_mix_st;

class MixParserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VQE::MixFeature::registerFeature(); }

    // Parses a package "content.json" given as text; null on failure.
    static std::unique_ptr<vqe_filter_mix_st> parse(const std::string& json) {
        std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_Parse(json.c_str()), cJSON_Delete);
        EXPECT_TRUE(root) << json;
        if (!cJSON_GetObjectItem(root.get(), "tag")) cJSON_AddStringToObject(root.get(), "tag", "Mix_test");
        VQE::MixParser parser;
        parser.setResourceDir("/pkg/");
        std::unique_ptr<VQE::vqe_protocol_param_st> record = parser.parse(root.get());
        return std::unique_ptr<vqe_filter_mix_st>(dynamic_cast<vqe_filter_mix_st*>(record.release()));
    }
};

const char* const kGrid = R"({"tag": "Mix_grid", "needblend": false,
  "viewport_scale": {"x": 0.1, "y": 0.2, "width": 0.5, "height": 0.6},
  "content": {"mix_type": "Mix_ColRow",
    "background": {"type": "Filter", "path": "bg"},
    "mix_shaders": {"vertex_shader": {"source": "v.vs"}, "fragment_shader": {"source": "f.fs"}},
    "mix_param": {"col_num": 3, "row_num": 2, "col_gap": 0.1, "row_gap": 0.05,
                  "viewport_area": {"x": 0.25, "y": 0, "width": 0.5, "height": 1}},
    "sampler_map_index": [1, 0, -1]}})";

TEST_F(MixParserTest, GridPackageFillsTheLayoutRecord) {
    auto mix = parse(kGrid);
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->filterType, "Mix");
    EXPECT_EQ(mix->mixType, "Mix_ColRow");
    auto* grid = dynamic_cast<VQE::vqe_mix_colrow_st*>(mix->layout.get());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->filterType, "Mix_ColRow");
    EXPECT_EQ(grid->columns, 3);
    EXPECT_EQ(grid->rows, 2);
    EXPECT_FLOAT_EQ(grid->columnGap, 0.1f);
    EXPECT_FLOAT_EQ(grid->rowGap, 0.05f);
    EXPECT_FLOAT_EQ(grid->viewportArea.x, 0.25f);
    EXPECT_FLOAT_EQ(grid->viewportArea.width, 0.5f);
    EXPECT_EQ(grid->samplerMap, (std::vector<int>{1, 0, -1}));
    EXPECT_EQ(grid->backgroundType, "Filter");
    EXPECT_EQ(grid->backgroundPath, "bg");
    EXPECT_EQ(grid->vertexShaderKey, "vertex_shader");
    EXPECT_EQ(grid->vertexShaderPath, "v.vs");
    EXPECT_EQ(grid->fragmentShaderKey, "fragment_shader");
    EXPECT_EQ(grid->fragmentShaderPath, "f.fs");
    // The common keys reach the record the chain's node reads.
    EXPECT_FLOAT_EQ(grid->viewportScale.x, 0.1f);
    EXPECT_FLOAT_EQ(grid->viewportScale.height, 0.6f);
    EXPECT_EQ(grid->tag, "Mix_grid");
    EXPECT_FALSE(grid->needblend);
}

TEST_F(MixParserTest, UvPackageReadsTheAtlas) {
    auto mix = parse(R"({"content": {"mix_type": "Mix_UV",
      "mix_shaders": {"vertex_shader": {"source": "v.vs"}, "fragment_shader": {"source": "f.fs"}},
      "mix_param": {"uvImagePath": "atlas.png", "uvColumnNum": 2, "uvRowNum": 3, "uvCount": 5},
      "sampler_map_index": [0]}})");
    ASSERT_TRUE(mix);
    auto* uv = dynamic_cast<VQE::vqe_mix_uv_st*>(mix->layout.get());
    ASSERT_TRUE(uv);
    EXPECT_EQ(uv->uvImagePath, "atlas.png");
    EXPECT_EQ(uv->uvColumnNum, 2);
    EXPECT_EQ(uv->uvRowNum, 3);
    EXPECT_EQ(uv->uvCount, 5);
}

TEST_F(MixParserTest, BrokenPackagesFailWithTheirLine) {
    const std::string shaders =
        R"("mix_shaders": {"vertex_shader": {"source": "v.vs"}, "fragment_shader": {"source": "f.fs"}})";
    struct Case {
        const char* name;
        std::string content;
        const char* line;
    };
    const Case cases[] = {
        {"no cells across", R"("mix_type": "Mix_ColRow", )" + shaders +
                                R"(, "mix_param": {"col_num": 0, "row_num": 2}, "sampler_map_index": [0])",
         "parse vqe_mix_colrow_st filter fail"},
        {"negative rows", R"("mix_type": "Mix_ColRow", )" + shaders +
                              R"(, "mix_param": {"col_num": 2, "row_num": -1}, "sampler_map_index": [0])",
         "parse vqe_mix_colrow_st filter fail"},
        {"no row count", R"("mix_type": "Mix_ColRow", )" + shaders +
                             R"(, "mix_param": {"col_num": 2}, "sampler_map_index": [0])",
         "parse vqe_mix_colrow_st filter fail"},
        {"no shaders", R"("mix_type": "Mix_ColRow", "mix_param": {"col_num": 1, "row_num": 1}, "sampler_map_index": [0])",
         "MixParser: type: Mix_ColRow, has no jsonShaders"},
        {"no param", R"("mix_type": "Mix_ColRow", )" + shaders + R"(, "sampler_map_index": [0])",
         "MixParser: type: Mix_ColRow, has no jsonParam"},
        {"no sampler map", R"("mix_type": "Mix_ColRow", )" + shaders + R"(, "mix_param": {"col_num": 1, "row_num": 1})",
         "parse MixParser fail"},
        {"unknown layout", R"("mix_type": "Mix_Spiral", )" + shaders, "parse MixParser fail"},
        {"no layout", shaders, "parse MixParser fail"},
        {"uv without count", R"("mix_type": "Mix_UV", )" + shaders +
                                 R"(, "mix_param": {"uvImagePath": "a.png", "uvColumnNum": 2, "uvRowNum": 2},
                                    "sampler_map_index": [0])",
         "MixParserUV: Error !!! parse uv count fail !!!"},
        {"uv without image", R"("mix_type": "Mix_UV", )" + shaders +
                                 R"(, "mix_param": {"uvColumnNum": 2}, "sampler_map_index": [0])",
         "MixParserUV: Error !!! parse uv image path fail !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calv_test::LogCapture log;
        EXPECT_FALSE(parse("{\"content\": {" + c.content + "}}"));
        EXPECT_TRUE(log.contains(c.line));
    }
}

TEST_F(MixParserTest, MissingBackgroundOrShaderSourcesAreLoggedButKept) {
    calv_test::LogCapture log;
    auto mix = parse(R"({"content": {"mix_type": "Mix_ColRow",
      "mix_shaders": {"vertex_shader": {"source": "v.vs"}},
      "mix_param": {"col_num": 1, "row_num": 1}, "sampler_map_index": []}})");
    ASSERT_TRUE(mix);
    EXPECT_TRUE(log.contains("Parser: Error: parse mix background fail!!!!!"));
    EXPECT_TRUE(log.contains("Parser: Error: parse vqe_mix_colrow_st filter fail!!!!!"));
    EXPECT_EQ(mix->layout->vertexShaderPath, "v.vs");
    EXPECT_TRUE(mix->layout->backgroundType.empty());
}

TEST_F(MixParserTest, FactoriesMakeNewInstancesByName) {
    auto a = VQE::MixParserFactory::getMixParser("Mix_ColRow");
    auto b = VQE::MixParserFactory::getMixParser("Mix_ColRow");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());  // engine threads never share a parser
    EXPECT_FALSE(VQE::MixParserFactory::getMixParser("Mix_Spiral"));
    std::unique_ptr<VQE::MixInterface> grid(VQE::VQEMixFilterFactory::createFilter("Mix_ColRow"));
    std::unique_ptr<VQE::MixInterface> uv(VQE::VQEMixFilterFactory::createFilter("Mix_UV"));
    EXPECT_TRUE(grid);
    EXPECT_TRUE(uv);
    EXPECT_FALSE(VQE::VQEMixFilterFactory::createFilter("Mix_Spiral"));
}

}  // namespace
