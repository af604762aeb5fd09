// The inset file as the parser reads it: the content's type and path, the
// organ outlines, mixes, positions and padding rules, with their log texts.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <fstream>
#include <memory>
#include <string>

#include "effect/Features/FaceInset/parser/FaceInsetParser.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::FaceInsetParser;
using VQE::vqe_face_inset_info_st;
using VQE::vqe_filter_face_inset_st;

struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;
Json json(const std::string& text) { return Json(cJSON_Parse(text.c_str())); }

const char* const kPoint = R"({"relationType": "face106", "relationRef": 0, "idx": "46", "weight": 1})";
std::string mix(const std::string& points = kPoint) { return R"({"point": [)" + points + R"(], "alpha": 0.5})"; }
std::string position(const std::string& anchor = "[0.5, 0.5]") {
    return R"({"point0": {"point": [)" + std::string(kPoint) + R"(], "anchor": )" + anchor + "}}";
}

class FaceInsetParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = platform::testing::scratchDir("face_inset_parser", "pkg") + "/";
    }
    // Parses `insets` (the text of the array) through a content object.
    std::unique_ptr<vqe_filter_face_inset_st> parse(const std::string& insets, bool expectOk = true,
                                                    const std::string& type = "FaceInsetCommon") {
        std::ofstream(m_dir + "inset.json") << R"({"insets": )" << insets << "}";
        FaceInsetParser parser;
        parser.setResourceDir(m_dir);
        auto content = json(R"({"type": ")" + type + R"(", "path": "inset.json"})");
        std::unique_ptr<vqe_filter_face_inset_st> record(
            static_cast<vqe_filter_face_inset_st*>(parser.createProtocol()));
        EXPECT_EQ(parser.parseContent(content.get(), record.get()), expectOk) << insets;
        return record;
    }
    std::string m_dir;
};

// One inset object with the given extra members.
std::string inset(const std::string& members, const std::string& pos = position()) {
    return R"({"keyname": "k", "position": )" + pos + (members.empty() ? "" : ", " + members) + "}";
}

TEST_F(FaceInsetParserTest, ContentTypeAndFile) {
    EXPECT_EQ(parse("[" + inset(R"("part": "mouth", "paddingScale": 0.2)") + "]")->insets.size(), 1u);
    EXPECT_TRUE(parse("[" + inset(R"("part": "mouth", "paddingScale": 0.2)") + "]", false, "FaceInset")->insets.empty());
    {
        calv_test::LogCapture log;
        parse("[]", false);
        EXPECT_TRUE(log.contains("Parser: faceInsets arrary cJson parse fail....."));
    }
    {
        calv_test::LogCapture log;
        std::ofstream(m_dir + "inset.json") << "{broken";
        FaceInsetParser parser;
        parser.setResourceDir(m_dir);
        auto content = json(R"({"type": "FaceInsetCommon", "path": "inset.json"})");
        vqe_filter_face_inset_st record;
        EXPECT_FALSE(parser.parseContent(content.get(), &record));
        EXPECT_TRUE(log.contains("Parser: Inset cJson parse fail......"));
    }
    {
        calv_test::LogCapture log;
        FaceInsetParser parser;
        parser.setResourceDir(m_dir);
        auto content = json(R"({"type": "FaceInsetCommon", "path": "missing.json"})");
        vqe_filter_face_inset_st record;
        EXPECT_FALSE(parser.parseContent(content.get(), &record));
        EXPECT_TRUE(log.contains("Parser: Inset Config file"));
    }
    // The file must stay inside the package folder, and "path" is required.
    FaceInsetParser parser;
    parser.setResourceDir(m_dir);
    vqe_filter_face_inset_st record;
    auto outside = json(R"({"type": "FaceInsetCommon", "path": "../pkg/inset.json"})");
    EXPECT_FALSE(parser.parseContent(outside.get(), &record));
    auto noPath = json(R"({"type": "FaceInsetCommon"})");
    EXPECT_FALSE(parser.parseContent(noPath.get(), &record));
    VQE::vqe_base_filter_st other;
    EXPECT_FALSE(parser.parseContent(noPath.get(), &other));
}

TEST_F(FaceInsetParserTest, OrganOutlinesAndExplicitPoints) {
    const std::string three = "[" + mix() + ", " + mix() + ", " + mix() + "]";
    const std::string two = "[" + mix() + ", " + mix() + "]";
    struct Case {
        std::string members;
        size_t outline;
        bool parses;
    } cases[] = {
        {R"("part": "mouth", "paddingScale": 0.2)", 12, true},
        {R"("part": "mouth", "paddingScale": 0.2, "srcPoints": )" + three, 15, true},
        {R"("part": "none", "paddingScale": 0.2, "srcPoints": )" + three, 3, true},
        {R"("part": "none", "paddingScale": 0.2, "srcPoints": )" + two, 0, false},  // two are ignored
        {R"("part": "wholeface", "paddingScale": 0.2)", 43, true},
        {R"("paddingScale": 0.2, "srcPoints": )" + three, 0, false},                 // "part" is required
    };
    for (const Case& c : cases) {
        auto record = parse("[" + inset(c.members) + "]");
        ASSERT_EQ(record->insets.size(), c.parses ? 1u : 0u) << c.members;
        if (!c.parses) continue;
        const vqe_face_inset_info_st& info = record->insets[0];
        ASSERT_EQ(info.srcPoints.size(), c.outline) << c.members;
        EXPECT_TRUE(info.valid);
    }
    auto record = parse("[" + inset(R"("part": "mouth", "paddingScale": 0.2, "srcPoints": )" + three) + "]");
    const auto& src = record->insets[0].srcPoints;
    // The organ's landmarks come first, as weight-1 "face106" points.
    EXPECT_EQ(src[0].points[0].idx, "84");
    EXPECT_EQ(src[0].points[0].relationType, "face106");
    EXPECT_FLOAT_EQ(src[0].points[0].weight, 1.f);
    EXPECT_FLOAT_EQ(src[0].alpha, 1.f);
    EXPECT_EQ(src[11].points[0].idx, "95");
    EXPECT_EQ(src[12].points[0].idx, "46");
    EXPECT_FLOAT_EQ(src[12].alpha, 0.5f);
    auto whole = parse("[" + inset(R"("part": "wholeface", "paddingScale": 0.2)") + "]");
    EXPECT_EQ(whole->insets[0].srcPoints[9].points[0].idx, "42");
    EXPECT_EQ(whole->insets[0].srcPoints[10].points[0].idx, "32");
    EXPECT_EQ(whole->insets[0].srcPoints[42].points[0].idx, "0");
}

TEST_F(FaceInsetParserTest, MixesPositionsAndPadding) {
    const std::string noWeight = R"({"relationType": "face106", "relationRef": 0, "idx": "46"})";
    struct Case {
        std::string text;
        bool parses;
        const char* log;
    } cases[] = {
        // A point without "weight" fails its mix: as point0 the whole inset.
        {inset(R"("part": "mouth", "paddingScale": 0.2)",
               R"({"point0": {"point": [)" + noWeight + R"(], "anchor": [0, 0]}})"),
         false, "Parser: point0 point parse fail....."},
        {inset(R"("part": "mouth", "paddingScale": 0.2)", position("[0.5]")), false,
         "Parser: point0 anchor parse fail....."},
        {inset(R"("part": "mouth", "paddingScale": 0.2)", R"({"point1": {}})"), false, "Parser: point0 parse fail....."},
        {inset(R"("part": "mouth", "paddingType": 1)"), true, "Parser: point1 parse fail....."},
        {inset(R"("part": "mouth", "paddingType": 0)"), false, nullptr},
        {inset(R"("part": "mouth", "paddingType": 2)"), true, nullptr},
        {R"({"position": )" + position() + R"(, "part": "mouth", "paddingScale": 1})", false,
         "Parser: keyname parse fail....."},
        {inset(R"("part": "none", "paddingScale": 1, "srcPoints": [)" + mix(noWeight) + "," + mix(noWeight) + "," +
               mix(noWeight) + "]"),
         false, "Parser: m_round_points parse fail....."},
        {inset(R"("part": "mouth", "paddingScale": 1, "srcPoints": [{"alpha": 1}, {}, {}])"), true,
         "Parser: srcPointsArray parse fail....."},
    };
    for (const Case& c : cases) {
        calv_test::LogCapture log;
        auto record = parse("[" + c.text + "]");
        EXPECT_EQ(record->insets.size(), c.parses ? 1u : 0u) << c.text;
        if (c.log) EXPECT_TRUE(log.contains(c.log)) << c.text;
    }
    // The mix with a weightless point fails alone; the outline keeps the others.
    auto record = parse("[" + inset(R"("part": "mouth", "paddingScale": 1, "srcPoints": [)" + mix() + "," +
                                    mix(noWeight) + "," + mix() + "]") + "]");
    ASSERT_EQ(record->insets.size(), 1u);
    EXPECT_EQ(record->insets[0].srcPoints.size(), 14u);

    auto full = parse("[" + inset(R"("part": "lefteye", "paddingType": 1, "paddingPoints": [)" + mix() + "," + mix() +
                                  "," + mix() + R"(], "indexList": [0, 1, 9], "ctrlOut": true, "faceID": 2,
                                  "rotateType": 1, "rotate": 30)",
                                  R"({"point0": {"point": [)" + std::string(kPoint) + R"(], "anchor": [0.1, 0.2]},
                                     "point1": {"point": [)" + std::string(kPoint) + R"(], "anchor": [1, 2, 3]}})") +
                       "]");
    ASSERT_EQ(full->insets.size(), 1u);
    const vqe_face_inset_info_st& info = full->insets[0];
    EXPECT_EQ(info.positions.size(), 2u);
    EXPECT_FLOAT_EQ(info.positions[0].anchor.y, 0.2f);
    EXPECT_EQ(info.paddingPoints.size(), 3u);
    EXPECT_EQ(info.indexList, (std::vector<uint16_t>{0, 1, 9}));
    EXPECT_TRUE(info.ctrlOut);
    EXPECT_EQ(info.faceID, 2);
    EXPECT_EQ(info.rotateType, 1);
    EXPECT_FLOAT_EQ(info.rotate, 30.f);
}

TEST_F(FaceInsetParserTest, TwoInsetsWithOneKeyBothParseAndAFailingOneIsLeftOut) {
    const std::string good = inset(R"("part": "nose", "paddingScale": 0.1)");
    auto record = parse("[" + good + ", null, " + inset(R"("part": "nose")") + ", " + good + "]");
    ASSERT_EQ(record->insets.size(), 2u);
    EXPECT_EQ(record->insets[0].keyname, record->insets[1].keyname);
}

}  // namespace
