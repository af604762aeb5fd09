// The stretch package as the parser reads it and the configuration rules the
// filter applies when it takes the record.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <fstream>
#include <memory>
#include <string>

#include "effect/Features/FaceStretch/FaceStretchFeature.h"
#include "effect/Features/FaceStretch/FaceStretchFilter.h"
#include "effect/Features/FaceStretch/parser/FaceStretchParser.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::FaceStretchParser;
using VQE::vqe_filter_face_stretch_st;

struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};

class FaceStretchParserTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = platform::testing::scratchDir("face_stretch_parser", "pkg") + "/"; }
    bool parse(const std::string& content, const std::string* file, vqe_filter_face_stretch_st& record) {
        if (file) std::ofstream(m_dir + "stretch.json") << *file;
        FaceStretchParser parser;
        parser.setResourceDir(m_dir);
        std::unique_ptr<cJSON, JsonDeleter> json(cJSON_Parse(content.c_str()));
        return parser.parseContent(json.get(), &record);
    }
    std::string m_dir;
};

TEST_F(FaceStretchParserTest, ContentAndFile) {
    const std::string file = R"({"template": {"face": [1, 2, 3, 4], "width": 720, "height": 1280, "type": 0,
        "normalized": 1}, "stretch": {"src": [0.1, 0.2], "dst": [0.3, 0.4], "count": 1, "rate": 0.5, "index": 2}})";
    const std::string good = R"({"type": "FaceStretchCommon", "path": "stretch.json"})";
    vqe_filter_face_stretch_st record;
    ASSERT_TRUE(parse(good, &file, record));
    EXPECT_EQ(record.info.face.size(), 4u);
    EXPECT_EQ(record.info.width, 720);
    EXPECT_EQ(record.info.height, 1280);
    EXPECT_EQ(record.info.type, 0);
    EXPECT_EQ(record.info.normalized, 1);
    EXPECT_EQ(record.info.count, 1);
    EXPECT_FLOAT_EQ(record.info.rate, 0.5f);
    EXPECT_EQ(record.info.index, 2);
    EXPECT_FLOAT_EQ(record.info.dst[1], 0.4f);

    // Without both objects nothing is read, but the content still parses.
    const std::string half = R"({"template": {"width": 5}})";
    vqe_filter_face_stretch_st partial;
    EXPECT_TRUE(parse(good, &half, partial));
    EXPECT_EQ(partial.info.width, 0);
    EXPECT_EQ(partial.info.type, -1);

    struct Refused {
        std::string content;
        std::string file;
        const char* log;
    } refused[] = {
        {R"({"type": "FaceStretch", "path": "stretch.json"})", file, nullptr},
        {R"({"path": "stretch.json"})", file, nullptr},
        {R"({"type": "FaceStretchCommon"})", file, nullptr},
        {R"({"type": "FaceStretchCommon", "path": "../stretch.json"})", file, nullptr},
        {good, "", "Parser: Stretch Config file"},
        {good, "{nope", "Parser: Stretch cJson parse fail......"},
    };
    for (const Refused& r : refused) {
        calv_test::LogCapture log;
        vqe_filter_face_stretch_st other;
        EXPECT_FALSE(parse(r.content, &r.file, other)) << r.content << " / " << r.file;
        if (r.log) EXPECT_TRUE(log.contains(r.log)) << r.file;
    }
    VQE::vqe_base_filter_st notStretch;
    FaceStretchParser parser;
    std::unique_ptr<cJSON, JsonDeleter> json(cJSON_Parse(good.c_str()));
    EXPECT_FALSE(parser.parseContent(json.get(), &notStretch));
}

TEST(FaceStretchFeatureTest, WithoutAFilterTheInterfaceAnswersDefaults) {
    VQE::FaceStretchFeature feature;
    EXPECT_EQ(feature.getType(), "FaceStretch");
    EXPECT_EQ(feature.setIntensity(0.5f), -8);
    EXPECT_EQ(feature.setIndex(1), -8);
    EXPECT_EQ(feature.getStretchP().size(), 0);
    EXPECT_EQ(feature.getTemplateQ().size(), 0);
    feature.setDirty();
    VRC::Vec2 p;
    EXPECT_FALSE(feature.getTemplateP().get(0, p));
}

}  // namespace
