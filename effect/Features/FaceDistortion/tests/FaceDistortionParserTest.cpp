// The "FaceDistortion" content reader: filter types, the trigger's
// all-or-nothing animation keys, the distortion list's complete items and
// landmark bounds, paths that leave the package, and the file failures.
#include "effect/Features/FaceDistortion/parser/FaceDistortionParser.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "render_core/testing/LogCapture.h"

namespace VQE {
namespace {

std::shared_ptr<cJSON> json(const std::string& text) {
    return std::shared_ptr<cJSON>(cJSON_Parse(text.c_str()), cJSON_Delete);
}

std::string item(int type, int pos, const char* extra = "") {
    return "{\"type\": " + std::to_string(type) + ", \"pos\": " + std::to_string(pos) +
           ", \"angle\": 30, \"offsetX\": 0.5, \"offsetY\": -0.5, \"radiusX\": 2, \"radiusY\": 3, \"min\": 0.1, "
           "\"max\": 0.9" + extra + "}";
}

// A package folder per test process, with a file outside it.
class FaceDistortionParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = ::testing::TempDir() + "fdparser_" + std::to_string(::getpid()) + "/";
        m_pkg = m_root + "pkg/";
        ::mkdir(m_root.c_str(), 0755);
        ::mkdir(m_pkg.c_str(), 0755);
        write(m_root + "d.json", R"({"distortions": []})");
    }
    void TearDown() override {
        for (const char* name : {"pkg/list.json", "pkg/empty.json", "pkg/bad.json", "pkg/noarray.json", "d.json"})
            std::remove((m_root + name).c_str());
        ::rmdir(m_pkg.c_str());
        ::rmdir(m_root.c_str());
    }
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    std::unique_ptr<vqe_filter_face_distortion_st> parse(const std::string& content, bool* ok) {
        FaceDistortionParser parser;
        parser.setResourceDir(m_pkg);
        std::unique_ptr<vqe_protocol_param_st> param(parser.createProtocol());
        auto tree = json(content);
        *ok = parser.parseContent(tree.get(), param.get());
        return std::unique_ptr<vqe_filter_face_distortion_st>(
            dynamic_cast<vqe_filter_face_distortion_st*>(param.release()));
    }

    std::string m_root, m_pkg;
};

TEST_F(FaceDistortionParserTest, ListKeepsCompleteItemsInsideTheLayout) {
    write(m_pkg + "list.json", "{\"intensityInitialValue\": 0.6, \"distortions\": [" + item(1, 74, ", \"scale\": 2") +
                                   "," + item(2, 3) +  // no scale: dropped
                                   "," + item(3, 10, ", \"scale\": 1") +  // kept, draws nothing
                                   "," + item(1, 120, ", \"scale\": 1") +  // past the layout: refused
                                   "," + item(2, 105, ", \"scale\": -1") + "]}");
    calv_test::LogCapture log;
    bool ok = false;
    auto r = parse(R"({"type": "FaceDistortionCommon", "lockPortrait": true, "path": "list.json"})", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(r->filterType, "FaceDistortionCommon");
    EXPECT_TRUE(r->lockPortrait);
    EXPECT_FALSE(r->trigger);
    EXPECT_FLOAT_EQ(r->intensityInitialValue, 0.6f);
    ASSERT_EQ(r->items.size(), 3u);
    const vqe_face_distortion_item_st& a = r->items[0];
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.pos, 74);
    EXPECT_EQ(a.angle, 30);
    EXPECT_FLOAT_EQ(a.offsetX, 0.5f);
    EXPECT_FLOAT_EQ(a.offsetY, -0.5f);
    EXPECT_FLOAT_EQ(a.radiusX, 2.f);
    EXPECT_FLOAT_EQ(a.radiusY, 3.f);
    EXPECT_FLOAT_EQ(a.min, 0.1f);
    EXPECT_FLOAT_EQ(a.max, 0.9f);
    EXPECT_FLOAT_EQ(a.scale, 2.f);
    EXPECT_EQ(r->items[1].type, 3);
    EXPECT_EQ(r->items[2].pos, 105);
    EXPECT_TRUE(log.contains("landmark 120")) << log.text();

    // The cat layout ends at 81.
    write(m_pkg + "list.json", "{\"distortions\": [" + item(1, 81, ", \"scale\": 1") + "," +
                                   item(1, 82, ", \"scale\": 1") + "]}");
    r = parse(R"({"type": "FaceDistortionCat", "path": "list.json"})", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(r->items.size(), 1u);
    EXPECT_EQ(r->items[0].pos, 81);
}

TEST_F(FaceDistortionParserTest, TriggerNeedsEveryAnimationKey) {
    write(m_pkg + "list.json", R"({"distortions": []})");
    const std::string full = R"("triggerType": 2, "triggerDelay": 1, "triggerLoop": 0, "triggerStop": false,
        "triggerKeep": true, "disableOnceTrigger": false, "animationEnabale": true, "animationDuration": 4,
        "animationAutoReverse": false, "animationKeyValues": [0, 1], "animationKeyTimes": [0, 4])";
    bool ok = false;
    auto r = parse(R"({"type": "FaceDistortionCommon", "path": "list.json", "trigger": {)" + full + "}}", &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(r->trigger);
    EXPECT_EQ(r->trigger->actionMask, 2);
    EXPECT_EQ(r->trigger->animationLength, 4);
    EXPECT_EQ(r->trigger->keyValues, (std::vector<double>{0, 1}));
    // Without the key times there is no trigger; the package still loads.
    std::string partial = full.substr(0, full.find(", \"animationKeyTimes\""));
    r = parse(R"({"type": "FaceDistortionCommon", "path": "list.json", "trigger": {)" + partial + "}}", &ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(r->trigger);
}

TEST_F(FaceDistortionParserTest, RefusedContentAndFileFailures) {
    write(m_pkg + "empty.json", "");
    write(m_pkg + "bad.json", "{ not json");
    write(m_pkg + "noarray.json", R"({"items": []})");
    struct Case {
        const char* content;
        bool ok;
        const char* logLine;  // empty: none asked for
    };
    const Case cases[] = {
        // The morph needs no list.
        {R"({"type": "FaceDistortionHonest"})", true, ""},
        {R"({"lockPortrait": true, "path": "list.json"})", false, ""},
        {R"({"type": "FaceDistortionCommon"})", false, ""},
        {R"({"type": "FaceDistortionCommon", "path": "../d.json"})", false, ""},
        {R"({"type": "FaceDistortionCommon", "path": "missing.json"})", false,
         "Parser: Distortion fx file"},
        {R"({"type": "FaceDistortionCommon", "path": "empty.json"})", false, "Parser: Distortion fx file"},
        {R"({"type": "FaceDistortionCommon", "path": "bad.json"})", false, "Parser: Distortion cJson parse fail....."},
        {R"({"type": "FaceDistortionCommon", "path": "noarray.json"})", false,
         "Parser: Distortion arrary cJson parse fail....."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        calv_test::LogCapture log;
        bool ok = !c.ok;
        parse(c.content, &ok);
        EXPECT_EQ(ok, c.ok);
        if (*c.logLine) {
            EXPECT_TRUE(log.contains(c.logLine)) << log.text();
        }
    }
    // A record of another kind and a missing object are refused.
    FaceDistortionParser parser;
    vqe_base_filter_st other;
    auto tree = json(R"({"type": "FaceDistortionHonest"})");
    EXPECT_FALSE(parser.parseContent(tree.get(), &other));
    std::unique_ptr<vqe_protocol_param_st> param(parser.createProtocol());
    EXPECT_FALSE(parser.parseContent(nullptr, param.get()));
    // The reshape list reader: empty path refused, no type or initial intensity read.
    vqe_filter_face_distortion_st record;
    EXPECT_FALSE(FaceDistortionParser::parseResharpConfig("", &record));
    write(m_pkg + "list.json", "{\"intensityInitialValue\": 0.2, \"distortions\": [" +
                                   item(1, 74, ", \"scale\": 2") + "]}");
    EXPECT_TRUE(FaceDistortionParser::parseResharpConfig(m_pkg + "list.json", &record));
    EXPECT_EQ(record.items.size(), 1u);
    EXPECT_FLOAT_EQ(record.intensityInitialValue, 1.f);
    EXPECT_EQ(record.filterType, "FaceDistortionCommon");
}

TEST_F(FaceDistortionParserTest, ExamplePackageReads) {
    FaceDistortionParser parser;
    parser.setResourceDir(std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceDistortion/resources/FaceDistortionExample/");
    std::unique_ptr<vqe_protocol_param_st> param = parser.parse(parser.getResourceDir() + "content.json");
    auto* r = dynamic_cast<vqe_filter_face_distortion_st*>(param.get());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->filterType, "FaceDistortionCommon");
    ASSERT_TRUE(r->trigger);
    EXPECT_EQ(r->items.size(), 5u);
    // Its trigger needs no action: the distortion fades in over ten frames once and then holds.
    FTTriggerStatus status;
    status.setTriggerItem(r->trigger.get());
    std::vector<float> values;
    for (int frame = 0; frame < 30; ++frame) {
        status.switchTiggerStatus(0);
        values.push_back(status.calculateAnimationValue());
    }
    EXPECT_FLOAT_EQ(values[0], 0.1f);
    for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]) << i;
    EXPECT_FLOAT_EQ(values.back(), 1.f);
}

}  // namespace
}  // namespace VQE
