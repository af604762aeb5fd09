// "beauty.json" read into the beauty record: keys, paths joined to the
// folder, missing keys, and names that would lead out of the folder.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "effect/Features/Beauty/parser/VQEFaceBeautyParser.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::vqe_filter_b12_face_beauty_st;

std::string folderWith(const std::string& name, const std::string& json) {
    const std::string dir = platform::testing::scratchDir("beauty_parser", name);
    std::ofstream(dir + "/beauty.json") << json;
    return dir;
}

struct Row {
    const char* name;
    const char* json;
    bool parses;
    const char* type;
    const char* lookup;  // relative to the folder, after "/"
    std::map<std::string, std::string> map;  // name to path relative to the folder
};

class FaceBeautyParserRows : public ::testing::TestWithParam<Row> {};

TEST_P(FaceBeautyParserRows, ReadsTheRecord) {
    const Row& r = GetParam();
    const std::string dir = folderWith(r.name, r.json);
    VQE::VQEFaceBeautyParser parser;
    std::unique_ptr<vqe_filter_b12_face_beauty_st> record = parser.parseFilter(dir);
    if (!r.parses) {
        EXPECT_EQ(record, nullptr);
        return;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->beautyType, r.type);
    EXPECT_EQ(record->lookupPath, dir + "/" + r.lookup);
    std::map<std::string, std::string> expected;
    for (const auto& e : r.map) expected[e.first] = dir + "/" + e.second;
    EXPECT_EQ(record->lookUpMap, expected);
    EXPECT_EQ(record->protocolName, "vqe-filter-name-b12-face-beauty");
    EXPECT_EQ(record->recordKind, 1000);
    EXPECT_EQ(record->tag, "beauty");
}

INSTANTIATE_TEST_SUITE_P(
    FaceBeautyParser, FaceBeautyParserRows,
    ::testing::Values(
        Row{"Full", R"({"tag": "beauty", "content": {"beautyType": "BeautyTypeR375", "lookupPath": "lut.png"}})", true,
            "BeautyTypeR375", "lut.png", {}},
        Row{"NoLookupPath", R"({"tag": "beauty", "content": {"beautyType": "BeautyTypeR375"}})", true,
            "BeautyTypeR375", "", {}},
        Row{"TwoExtraTables",
            R"({"tag": "beauty", "content": {"lookUpSkin": "skin.png", "lookUpCustom": "c/custom.png"}})", true, "",
            "", {{"lookUpSkin", "skin.png"}, {"lookUpCustom", "c/custom.png"}}},
        Row{"AllTablesWrongTypeIgnored",
            R"({"tag": "beauty", "content": {"beautyType": 3, "lookUpGray": "g.png", "lookUpSkin": 7,
                "lookUpOrigin": "o.png", "lookUpCustom": ["x"], "lookupPath": "l.png"}})",
            true, "", "l.png", {{"lookUpGray", "g.png"}, {"lookUpOrigin", "o.png"}}},
        Row{"NoContent", R"({"tag": "beauty"})", false, "", "", {}},
        Row{"NoTag", R"({"content": {"beautyType": "BeautyTypeR375"}})", false, "", "", {}},
        Row{"NotJson", R"({"tag": "beauty", "content": )", false, "", "", {}},
        Row{"LookupLeavesFolder", R"({"tag": "beauty", "content": {"lookupPath": "../x.png"}})", false, "", "", {}},
        Row{"TableLeavesFolder", R"({"tag": "beauty", "content": {"lookUpGray": "a/../../x.png"}})", false, "", "",
            {}},
        Row{"AbsoluteTable", R"({"tag": "beauty", "content": {"lookUpSkin": "/etc/x.png"}})", false, "", "", {}}),
    [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

TEST(FaceBeautyParser, OutsideNameIsRefusedWithAnErrorLine) {
    const std::string dir = folderWith("outside", R"({"tag": "b", "content": {"lookupPath": "../x.png"}})");
    calv_test::LogCapture log;
    VQE::VQEFaceBeautyParser parser;
    EXPECT_EQ(parser.parseFilter(dir), nullptr);
    EXPECT_EQ(log.levelOf("leaves the folder"), VQEBasic::VQELog::callbackLevel(6)) << log.text();
}

TEST(FaceBeautyParser, EmptyOrMissingFileGivesNoRecordAndOneDebugLine) {
    for (const char* name : {"empty", "missing"}) {
        const std::string dir = platform::testing::scratchDir("beauty_parser", name);
        if (std::string(name) == "empty") std::ofstream(dir + "/beauty.json");
        calv_test::LogCapture log;
        VQE::VQEFaceBeautyParser parser;
        EXPECT_EQ(parser.parseFilter(dir), nullptr) << name;
        const std::string line = "Parser: Mask fx file " + dir + "/beauty.json is not valid";
        EXPECT_EQ(log.count(line), 1) << name << "\n" << log.text();
        EXPECT_EQ(log.levelOf(line), VQEBasic::VQELog::callbackLevel(3)) << name;
    }
}

TEST(FaceBeautyParser, RegisteredUnderFaceBeauty) {
    EXPECT_TRUE(VQE::VQEFaceBeautyParser::registerParser());
    std::unique_ptr<VQE::BaseParser> parser(VQE::ParserFactory::getParser("FaceBeauty"));
    ASSERT_NE(parser, nullptr);
    EXPECT_NE(dynamic_cast<VQE::VQEFaceBeautyParser*>(parser.get()), nullptr);
    std::unique_ptr<VQE::vqe_protocol_param_st> made(parser->createProtocol());
    EXPECT_NE(dynamic_cast<vqe_filter_b12_face_beauty_st*>(made.get()), nullptr);
}

}  // namespace
