// The body distortion configuration: filter types, the distortion file and
// its items, and the three logged file failures.
#include <gtest/gtest.h>
#include <cjson/cJSON.h>

#include <fstream>
#include <memory>
#include <string>

#include "effect/Features/BodyDistortion/parser/BodyDistortionParser.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::BodyDistortionParser;
using VQE::vqe_filter_body_distortion_st;

struct Json {
    explicit Json(const std::string& text) : root(cJSON_Parse(text.c_str())) {}
    ~Json() { cJSON_Delete(root); }
    cJSON* root;
};

class BodyDistortionParserTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = platform::testing::scratchDir("body_parser", "pkg") + "/"; }
    void write(const std::string& name, const std::string& text) { std::ofstream(m_dir + name) << text; }
    // Parses a content object; the record is kept for inspection.
    bool parse(const std::string& content) {
        BodyDistortionParser parser;
        parser.setResourceDir(m_dir);
        m_record.reset(static_cast<vqe_filter_body_distortion_st*>(parser.createProtocol()));
        Json json(content);
        return parser.parseContent(json.root, m_record.get());
    }
    std::string m_dir;
    std::unique_ptr<vqe_filter_body_distortion_st> m_record;
};

TEST_F(BodyDistortionParserTest, ItemsInFileOrderWithTheirDefaults) {
    write("d.json", R"({"distortions": [
        {"scale": 0.5},
        {"count": 7},
        {"scale": 1},
        {"scale": 0.5, "count": 9, "prob": 0.7, "head_rate": 0.2},
        {"scale": 1.2, "count": 11, "fragmentShader": "default"},
        {"scale": 1.1, "fragmentShader": "shaders/leg.glsl"},
        {"scale": 1.1, "fragmentShader": "../x.glsl"},
        {"scale": "big"}
    ]})");
    ASSERT_TRUE(parse(R"({"type": "BodyDistortionCommon", "path": "d.json"})"));
    EXPECT_EQ(m_record->filterType, "BodyDistortionCommon");
    ASSERT_EQ(m_record->items.size(), 5u);
    const auto& it = m_record->items;
    EXPECT_FLOAT_EQ(it[0].scale, 0.5f);
    EXPECT_EQ(it[0].count, 5);
    EXPECT_FLOAT_EQ(it[0].prob, 0.5f);
    EXPECT_FLOAT_EQ(it[0].head_rate, 0.33333f);
    EXPECT_EQ(it[0].fragmentShader, "default");
    EXPECT_EQ(it[1].count, 30);
    EXPECT_EQ(it[2].count, 9);
    EXPECT_FLOAT_EQ(it[2].prob, 0.7f);
    EXPECT_FLOAT_EQ(it[2].head_rate, 0.2f);
    EXPECT_EQ(it[3].count, 11);
    EXPECT_EQ(it[3].fragmentShader, "default");
    EXPECT_EQ(it[4].fragmentShader, m_dir + "shaders/leg.glsl");
}

TEST_F(BodyDistortionParserTest, TypeWhitelistAndMissingPath) {
    write("d.json", R"({"distortions": []})");
    struct Case {
        const char* content;
        bool ok;
    };
    const Case cases[] = {
        {R"({"type": "LegDistortionCommon", "path": "d.json"})", true},
        {R"({"type": "BodyDistortionCommon", "path": "d.json"})", true},
        {R"({"type": "AllSlimCommon", "path": "d.json"})", true},
        {R"({"type": "FaceDistortion", "path": "d.json"})", false},
        {R"({"path": "d.json"})", false},
        {R"({"type": "LegDistortionCommon"})", false},
        {R"({"type": "LegDistortionCommon", "path": "../d.json"})", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.content), c.ok) << c.content;
        if (c.ok) {
            EXPECT_TRUE(m_record->items.empty());
        }
    }
    BodyDistortionParser parser;
    EXPECT_FALSE(parser.parseContent(nullptr, m_record.get()));
    Json json(R"({"type": "LegDistortionCommon", "path": "d.json"})");
    VQE::vqe_base_filter_st other;
    EXPECT_FALSE(parser.parseContent(json.root, &other));
}

TEST_F(BodyDistortionParserTest, FileFailuresAreLogged) {
    write("empty.json", "");
    write("bad.json", "{ not json");
    write("noarray.json", R"({"items": []})");
    struct Case {
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        {"missing.json", "Parser: Distortion fx file"},
        {"empty.json", "Parser: Distortion fx file"},
        {"bad.json", "Parser: Distortion cJson parse fail"},
        {"noarray.json", "Parser: Distortion arrary cJson parse fail"},
    };
    for (const Case& c : cases) {
        calv_test::LogCapture log;
        EXPECT_FALSE(parse(std::string(R"({"type": "LegDistortionCommon", "path": ")") + c.path + "\"}")) << c.path;
        EXPECT_TRUE(log.contains(c.message)) << c.path;
    }
}

TEST(BodyDistortionParserRegistration, ConstructorAndRegistration) {
    vqe_filter_body_distortion_st record;
    EXPECT_EQ(record.filterType, "LegDistortionCommon");
    VQE::vqe_body_distortion_item_st item;
    item.scale = 3;
    item.count = 1;
    item.fragmentShader = "x";
    item.clear();
    EXPECT_FLOAT_EQ(item.scale, 0.0f);
    EXPECT_EQ(item.count, 10);
    EXPECT_EQ(item.fragmentShader, "default");
    EXPECT_EQ(BodyDistortionParser::registerParser(), 1);
}

}  // namespace

namespace {

TEST(BodyDistortionExamples, BodyLegAndSlimmingPackagesParse) {
    struct Case {
        const char* folder;
        const char* type;
        float scale;
        const char* shader;  // "default" or the file in the package
    };
    for (const Case c : {Case{"body", "BodyDistortionCommon", 0.85f, "default"},
                         Case{"leg", "LegDistortionCommon", 1.15f, "default"},
                         Case{"allslim", "AllSlimCommon", 1.0f, "allslim.frag"}}) {
        const std::string dir =
            std::string(CALV_SOURCE_DIR) + "/effect/Features/BodyDistortion/resources/" + c.folder + "/distortion/";
        BodyDistortionParser parser;
        parser.setResourceDir(dir);
        auto record = parser.parse(dir + "content.json");
        ASSERT_TRUE(record) << c.folder;
        auto* body = dynamic_cast<vqe_filter_body_distortion_st*>(record.get());
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->filterType, c.type);
        EXPECT_TRUE(body->requirement.hasAlgorithm(11));
        ASSERT_EQ(body->items.size(), 1u);
        EXPECT_FLOAT_EQ(body->items[0].scale, c.scale);
        if (std::string(c.shader) == "default") {
            EXPECT_EQ(body->items[0].fragmentShader, "default");
        } else {
            EXPECT_EQ(body->items[0].fragmentShader, dir + c.shader);
        }
    }
}

}  // namespace
