// The "FaceDistortionV2" content reader: the example package, the keys each
// primitive type needs, landmarks the face kind lacks, the all-or-nothing
// hand-distance and trigger items, and the file failures with their log lines.
#include "effect/Features/FaceDistortionV2/parser/FaceDistortionV2Parser.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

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

const char* kCommon =
    R"("c_idx1": 74, "c_idx2": 74, "c_idx3": 74, "c_lamda1": 0, "c_lamda2": 0, "rx_cood": 2, "rx_idx1": 52,
       "rx_idx2": 55, "rx_scale": 1, "ry_cood": 2, "ry_idx1": 52, "ry_idx2": 55, "ry_scale": 1, "angle_type": 0,
       "angle_dir_start_idx": 0, "angle_dir_end_idx": 0)";
const char* kScale = R"(, "scale_x": 0.3, "scale_y": 0.3, "range_min": -1, "range_max": 1, "sign_x": 0, "sign_y": 0)";
const char* kTarget = R"(, "t_idx1": 16, "t_idx2": 46, "t_idx3": 46, "t_lamda1": 0, "t_lamda2": 0.3)";
const char* kShift = R"(, "curve": 1.5, "t_scale": 0.3)";
const char* kEx = R"(, "ext_s0_x": 0.4, "ext_s0_y": 0.4, "ext_px": 0.8, "ext_py": 0.8, "ext_curve0_x": 2,
    "ext_curve0_y": 2, "ext_curve1_x": 2, "ext_curve1_y": 2)";

std::string item(int type, const std::string& extra, const std::string& common = kCommon) {
    return "{\"type\": " + std::to_string(type) + ", " + common + extra + "}";
}

class FaceDistortionV2ParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pkg = ::testing::TempDir() + "fdv2parser_" + std::to_string(::getpid()) + "/";
        ::mkdir(m_pkg.c_str(), 0755);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(m_pkg + name) << text; }
    std::unique_ptr<vqe_filter_face_distortionV2_st> parse(const std::string& content) {
        FaceDistortionV2Parser parser;
        parser.setResourceDir(m_pkg);
        std::unique_ptr<vqe_filter_face_distortionV2_st> record(new vqe_filter_face_distortionV2_st());
        auto tree = json(content);
        m_ok = parser.parseContent(tree.get(), record.get());
        return record;
    }
    std::string m_pkg;
    bool m_ok = false;
};

TEST_F(FaceDistortionV2ParserTest, ExamplePackageLoads) {
    FaceDistortionV2Parser::registerParser();
    FaceDistortionV2Parser parser;
    const std::string dir = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceDistortionV2/resources/FaceDistortionV2Example/distortion/";
    parser.setResourceDir(dir);
    std::unique_ptr<vqe_protocol_param_st> record = parser.parse(dir + "content.json");
    ASSERT_TRUE(record);
    auto* v2 = dynamic_cast<vqe_filter_face_distortionV2_st*>(record.get());
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->filterType, "FaceDistortionV2Common");
    EXPECT_EQ(v2->tag, "FaceDistortionV2Example");
    EXPECT_EQ(v2->faceType, "default");
    ASSERT_EQ(v2->items.size(), 7u);
    int kinds[9] = {};
    for (const auto& it : v2->items) ++kinds[it.type];
    for (int t : {1, 2, 3, 4, 5, 8}) EXPECT_GE(kinds[t], 1) << t;
    EXPECT_FALSE(v2->trigger);
    EXPECT_FALSE(v2->handDistance);
}

TEST_F(FaceDistortionV2ParserTest, ItemsNeedTheirTypesKeysAndTheFacesLandmarks) {
    const std::string noScale = item(1, "");
    const std::string catEye = item(1, kScale);  // landmark 74: in every layout
    std::string farAngle = kCommon;
    farAngle.replace(farAngle.find("\"angle_type\": 0"), 15, "\"angle_type\": 1");
    farAngle.replace(farAngle.find("\"angle_dir_end_idx\": 0"), 22, "\"angle_dir_end_idx\": 90");
    write("human.json", "{\"distortions\": [" + item(1, kScale) + "," + noScale + "," + item(3, std::string(kShift) + kTarget) +
                            "," + item(3, kShift) + "," + item(5, std::string(kScale) + kEx) + "," + item(5, kScale) +
                            "," + item(8, kTarget) + "," + item(6, "") + "," + item(1, kScale, farAngle) + "]}");
    auto human = parse(R"({"type": "FaceDistortionV2Common", "path": "human.json", "lockPortrait": true})");
    ASSERT_TRUE(m_ok);
    EXPECT_TRUE(human->lockPortrait);
    // Complete: the Bulge, the Shift with its target, the BulgeEx, the Stretch,
    // the type without a primitive and the turned Bulge (90 < 106).
    ASSERT_EQ(human->items.size(), 6u);
    EXPECT_EQ(human->items[1].type, 3);
    EXPECT_FLOAT_EQ(human->items[1].t_lamda2, 0.3f);
    EXPECT_EQ(human->items[4].type, 6);

    // On cat faces (82 points) the direction landmark 90 is refused.
    write("cat.json", "{\"faceType\": \"cat\", \"distortions\": [" + catEye + "," + item(1, kScale, farAngle) + "]}");
    auto cat = parse(R"({"type": "FaceDistortionV2Common", "path": "cat.json"})");
    ASSERT_TRUE(m_ok);
    EXPECT_EQ(cat->faceType, "cat");
    EXPECT_EQ(cat->items.size(), 1u);
    // Dogs have 76: the eye landmark 74 passes, 80 does not.
    std::string dogFar = kCommon;
    dogFar.replace(dogFar.find("\"rx_idx2\": 55"), 13, "\"rx_idx2\": 80");
    write("dog.json", "{\"faceType\": \"dog\", \"distortions\": [" + catEye + "," + item(1, kScale, dogFar) + "]}");
    EXPECT_EQ(parse(R"({"type": "FaceDistortionV2Common", "path": "dog.json"})")->items.size(), 1u);
    // A negative Shift target keeps its meaning; a negative centre does not.
    std::string negCentre = kCommon;
    negCentre.replace(negCentre.find("\"c_idx2\": 74"), 12, "\"c_idx2\": -1");
    write("neg.json", "{\"distortions\": [" +
                          item(3, std::string(kShift) + R"(, "t_idx1": -1, "t_idx2": 46, "t_idx3": 46, "t_lamda1": 0, "t_lamda2": 0)") +
                          "," + item(1, kScale, negCentre) + "]}");
    auto neg = parse(R"({"type": "FaceDistortionV2Common", "path": "neg.json"})");
    ASSERT_EQ(neg->items.size(), 1u);
    EXPECT_EQ(neg->items[0].t_idx1, -1);
}

TEST_F(FaceDistortionV2ParserTest, HandDistanceAndTriggerAreAllOrNothing) {
    auto full = json(R"({"direct": -1, "frameCount": 0, "minRatio": 1, "maxRatio": 3, "orientationRatio": 0.5})");
    auto hand = FaceDistortionV2Parser::parseHandDistanceAnimator(full.get());
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->direct, -1);
    EXPECT_EQ(hand->frameCount, 1);  // at least one frame
    EXPECT_FLOAT_EQ(hand->maxRatio, 3.f);
    EXPECT_FLOAT_EQ(hand->orientationRatio, 0.5f);
    auto partial = json(R"({"direct": 1, "frameCount": 5, "minRatio": 1, "maxRatio": 3})");
    EXPECT_FALSE(FaceDistortionV2Parser::parseHandDistanceAnimator(partial.get()));

    write("d.json", R"({"distortions": []})");
    auto withBoth = parse(R"({"type": "FaceDistortionV2Common", "path": "d.json",
        "handDistance": {"direct": 1, "frameCount": 5, "minRatio": 1, "maxRatio": 3, "orientationRatio": 1},
        "trigger": {"triggerType": 4, "triggerDelay": 0, "triggerLoop": 0, "triggerStop": false, "triggerKeep": true,
                    "disableOnceTrigger": false, "animationEnabale": true, "animationDuration": 10,
                    "animationAutoReverse": false, "animationKeyValues": [0, 1], "animationKeyTimes": [0, 10]}})");
    ASSERT_TRUE(m_ok);
    ASSERT_TRUE(withBoth->handDistance);
    ASSERT_TRUE(withBoth->trigger);
    EXPECT_EQ(withBoth->trigger->actionMask, 4);
    auto noAnimation = parse(R"({"type": "FaceDistortionV2Common", "path": "d.json",
        "trigger": {"triggerType": 4, "triggerDelay": 0, "triggerLoop": 0, "triggerStop": false, "triggerKeep": true,
                    "disableOnceTrigger": false}, "handDistance": {"direct": 1}})");
    ASSERT_TRUE(m_ok);
    EXPECT_FALSE(noAnimation->trigger);
    EXPECT_FALSE(noAnimation->handDistance);
}

TEST_F(FaceDistortionV2ParserTest, FileFailuresAreFalseWithTheirLogLines) {
    calv_test::LogCapture log(0);
    write("bad.json", "{ not json");
    write("noarray.json", R"({"faceType": "default"})");
    struct Case {
        const char* content;
        const char* line;
    };
    const Case cases[] = {
        {R"({"type": "FaceDistortionV2Common", "path": "missing.json"})", "Parser: DistortionV2 fx file"},
        {R"({"type": "FaceDistortionV2Common", "path": "bad.json"})", "Parser: DistortionV2 cJson parse fail....."},
        {R"({"type": "FaceDistortionV2Common", "path": "noarray.json"})",
         "Parser: DistortionV2 arrary cJson parse fail....."},
        {R"({"type": "FaceDistortionV2Common"})", nullptr},
        {R"({"path": "noarray.json"})", nullptr},
        {R"({"type": "FaceDistortionV2Common", "path": "../outside.json"})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        parse(c.content);
        EXPECT_FALSE(m_ok);
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line));
        }
    }
    EXPECT_FALSE(FaceDistortionV2Parser().parseContent(nullptr, nullptr));
}

}  // namespace
}  // namespace VQE
