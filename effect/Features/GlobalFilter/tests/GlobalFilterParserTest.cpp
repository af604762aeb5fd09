#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "effect/Features/GlobalFilter/VQEGlobalFilterParserV2.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "render_core/testing/LogCapture.h"

using namespace VQE;
namespace fs = std::filesystem;

namespace {

// A scratch folder under the test output directory, emptied per test.
class GlobalFilterParser : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::path(CALV_TEST_OUTPUT_DIR) / "GlobalFilterParser" / info->name();
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }

    // Writes <root>/<folder>/<file> and returns <root>/<folder>.
    std::string write(const std::string& folder, const std::string& file, const std::string& text) {
        fs::create_directories(m_root / folder);
        std::ofstream(m_root / folder / file) << text;
        return (m_root / folder).string();
    }

    fs::path m_root;
    VQEGlobalFilterParserV2 m_parser;
};

TEST_F(GlobalFilterParser, ConfigFillsTheRecord) {
    const std::string dir = write("warm", "config.json", R"({
        "version": "1.2", "tag": "warm_tag", "cacheTargetKey": "warm_out",
        "content": {"warm": {"type": 7, "intensity": 0.75, "shader_type": 2, "file_num": 3,
                             "shader_blend_type": 4, "hdrTransType": 1, "hdrBakPath": "warm_hdr"},
                    "second": {"type": 99}}})");
    vqe_filter_color_filter_st r;
    ASSERT_TRUE(m_parser.parseFilter(dir, &r));
    EXPECT_EQ(r.protocolName, "vqe-filter-name-color-filter");
    EXPECT_EQ(r.version, "1.2");
    EXPECT_EQ(r.tag, "warm_tag");
    EXPECT_EQ(r.cacheTargetKey, "warm_out");
    EXPECT_EQ(r.type, 7);  // only the first member counts
    EXPECT_DOUBLE_EQ(r.intensity, 0.75);
    EXPECT_EQ(r.shaderType, 2);
    EXPECT_EQ(r.fileNum, 3);
    EXPECT_EQ(r.shaderBlendType, 4);
    EXPECT_EQ(r.hdrTransType, 1);
    EXPECT_EQ(r.fileType, 0);
    EXPECT_EQ(r.lookupImagePath, dir + "/warm/warm.png");
    EXPECT_EQ(r.hdrBakImagePath, dir + "/warm_hdr/warm_hdr.png");
    EXPECT_EQ(VQEGlobalFilterParserV2::kindOf(r), 2);
}

// Image paths and defaults for the small variations of one config.
struct PathCase {
    const char* name;
    const char* content;
    const char* lookup;  // relative to the folder
    const char* hdr;
    int fileType;
    int kind;
};

class GlobalFilterParserPaths : public GlobalFilterParser, public ::testing::WithParamInterface<PathCase> {};

TEST_P(GlobalFilterParserPaths, BuildsImagePathsFromTheFilterName) {
    const PathCase& c = GetParam();
    const std::string dir = write("warm", "config.json", std::string(R"({"content": )") + c.content + "}");
    vqe_filter_color_filter_st r;
    ASSERT_TRUE(m_parser.parseFilter(dir, &r));
    EXPECT_EQ(r.lookupImagePath, dir + c.lookup);
    EXPECT_EQ(r.hdrBakImagePath, dir + c.hdr);
    EXPECT_EQ(r.fileType, c.fileType);
    EXPECT_EQ(VQEGlobalFilterParserV2::kindOf(r), c.kind);
    EXPECT_DOUBLE_EQ(r.intensity, 1.0);
    EXPECT_EQ(r.type, -1);
}

INSTANTIATE_TEST_SUITE_P(
    GlobalFilterParser, GlobalFilterParserPaths,
    ::testing::Values(
        PathCase{"Png", R"({"warm": {"shader_type": 1}})", "/warm/warm.png", "//.png", 0, 1},
        PathCase{"Jpeg", R"({"warm": {"shader_type": 1, "file_type": 1}})", "/warm/warm.jpg", "//.jpg", 1, 1},
        PathCase{"OtherFileTypeIsPng", R"({"warm": {"file_type": 5}})", "/warm/warm.png", "//.png", 5, 1},
        PathCase{"HdrBackup", R"({"warm": {"hdrTransType": 1, "hdrBakPath": "warm_hdr"}})", "/warm/warm.png",
                 "/warm_hdr/warm_hdr.png", 0, 1},
        // The backup name is only read for HDR transform type 1.
        PathCase{"HdrType2IgnoresBackup", R"({"warm": {"hdrTransType": 2, "hdrBakPath": "warm_hdr"}})",
                 "/warm/warm.png", "//.png", 0, 1},
        PathCase{"EmptyContent", R"({})", "//.png", "//.png", 0, 1},
        PathCase{"ShiftKind", R"({"s": {"shader_type": 3}})", "/s/s.png", "//.png", 0, 3},
        PathCase{"NestedName", R"({"a/b": {"shader_type": 1}})", "/a/b/a/b.png", "//.png", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Every failure: false and a log line, and the record keeps what was read.
struct FailCase {
    const char* name;
    const char* config;  // nullptr: no config.json at all
    const char* logPart;
};

class GlobalFilterParserFailures : public GlobalFilterParser, public ::testing::WithParamInterface<FailCase> {};

TEST_P(GlobalFilterParserFailures, FailWithALogLine) {
    const FailCase& c = GetParam();
    std::string dir = (m_root / "f").string();
    fs::create_directories(dir);
    if (c.config) dir = write("f", "config.json", c.config);
    calv_test::LogCapture log;
    vqe_filter_color_filter_st r;
    EXPECT_FALSE(m_parser.parseFilter(dir, &r));
    EXPECT_TRUE(log.contains(c.logPart)) << c.logPart;
}

INSTANTIATE_TEST_SUITE_P(
    GlobalFilterParser, GlobalFilterParserFailures,
    ::testing::Values(FailCase{"Missing", nullptr, "is not valid"},
                      FailCase{"Empty", "", "is not valid"},
                      FailCase{"Malformed", R"({"content": {"warm": )", "cJson parse fail"},
                      FailCase{"NoContent", R"({"tag": "t"})", "has no 'content'"},
                      FailCase{"ContentNotAnObject", R"({"content": "warm"})", "has no 'content'"},
                      FailCase{"NameLeavesFolder", R"({"content": {"../../x": {}}})", "leaves the folder"},
                      FailCase{"AbsoluteName", R"({"content": {"/etc": {}}})", "leaves the folder"},
                      FailCase{"HdrNameLeavesFolder",
                               R"({"content": {"w": {"hdrTransType": 1, "hdrBakPath": ".."}}})",
                               "leaves the folder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlobalFilterParser, FailureKeepsWhatWasRead) {
    const std::string dir = write("f", "config.json", R"({"version": "3", "tag": "kept"})");
    vqe_filter_color_filter_st r;
    EXPECT_FALSE(m_parser.parseFilter(dir, &r));
    EXPECT_EQ(r.version, "3");
    EXPECT_EQ(r.tag, "kept");
}

TEST_F(GlobalFilterParser, EmptyFolderFailsWithoutReading) {
    calv_test::LogCapture log;
    vqe_filter_color_filter_st r;
    r.type = 5;
    EXPECT_FALSE(m_parser.parseFilter("", &r));
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(log.count(), 0u);
    EXPECT_FALSE(m_parser.parseFilter((m_root / "x").string(), nullptr));
}

TEST_F(GlobalFilterParser, GestureContent) {
    const std::string dir = write("g", "content.json", R"({"requireparam": {"hand_frame_count": 6}})");
    vqe_filter_content_st c;
    ASSERT_TRUE(m_parser.parseContentV2(dir, &c));
    EXPECT_EQ(c.handFrameCount, 6);

    vqe_filter_content_st absent;
    write("h", "content.json", R"({"requireparam": {}})");
    ASSERT_TRUE(m_parser.parseContentV2((m_root / "h").string(), &absent));
    EXPECT_EQ(absent.handFrameCount, 0);

    calv_test::LogCapture log;
    write("n", "content.json", R"({"other": {}})");
    EXPECT_FALSE(m_parser.parseContentV2((m_root / "n").string(), &c));
    EXPECT_TRUE(log.contains("has no 'requireparam'"));
    write("m", "content.json", R"({"requireparam": )");
    EXPECT_FALSE(m_parser.parseContentV2((m_root / "m").string(), &c));
    EXPECT_TRUE(log.contains("cJson parse fail"));
    EXPECT_FALSE(m_parser.parseContentV2((m_root / "none").string(), &c));
    EXPECT_TRUE(log.contains("VQEGlobalFilterParserV2 fx file"));
    EXPECT_FALSE(m_parser.parseContentV2("", &c));
}

// An effect package refers to a colour filter folder by a path relative to
// its own folder.
TEST_F(GlobalFilterParser, PackageContentPointsAtAFilterFolder) {
    write("pkg/filters/cool", "config.json", R"({"tag": "cool", "content": {"cool": {"intensity": 0.5}}})");
    const std::string pkg = write("pkg", "content.json", R"({"tag": "f", "content": {"path": "filters/cool"}})");
    m_parser.setResourceDir(pkg);
    auto record = m_parser.parse(pkg + "/content.json");
    ASSERT_TRUE(record);
    auto* filter = dynamic_cast<vqe_filter_color_filter_st*>(record.get());
    ASSERT_NE(filter, nullptr);
    EXPECT_DOUBLE_EQ(filter->intensity, 0.5);
    EXPECT_EQ(filter->lookupImagePath, pkg + "/filters/cool/cool/cool.png");

    // Without "path", or with one that leaves the package, nothing is parsed.
    write("pkg2", "content.json", R"({"tag": "f", "content": {}})");
    m_parser.setResourceDir((m_root / "pkg2").string());
    EXPECT_FALSE(m_parser.parse((m_root / "pkg2/content.json").string()));
    calv_test::LogCapture log;
    write("pkg3", "content.json", R"({"tag": "f", "content": {"path": "../pkg/filters/cool"}})");
    m_parser.setResourceDir((m_root / "pkg3").string());
    EXPECT_FALSE(m_parser.parse((m_root / "pkg3/content.json").string()));
    EXPECT_GE(log.levelOf("pkg/filters/cool"), 0);

    vqe_protocol_param_st plain;
    cJSON* content = cJSON_Parse(R"({"path": "filters/cool"})");
    EXPECT_FALSE(m_parser.parseContent(content, &plain));  // not a colour filter record
    EXPECT_FALSE(m_parser.parseContent(nullptr, filter));
    cJSON_Delete(content);
}

}  // namespace

TEST(GlobalFilterParserRegistration, FilterTypeCreatesThisParser) {
    VQEGlobalFilterParserV2::registerParser();
    std::unique_ptr<BaseParser> parser(ParserFactory::getParser("Filter"));
    ASSERT_TRUE(parser);
    EXPECT_NE(dynamic_cast<VQEGlobalFilterParserV2*>(parser.get()), nullptr);
    std::unique_ptr<vqe_protocol_param_st> record(parser->createProtocol());
    EXPECT_NE(dynamic_cast<vqe_filter_color_filter_st*>(record.get()), nullptr);
}
