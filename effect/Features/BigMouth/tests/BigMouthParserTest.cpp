// The big-mouth content reader: defaults, the trigger's all-or-nothing
// animation keys, and refused content.
#include "effect/Features/BigMouth/parser/BigMouthParser.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render_core/testing/LogCapture.h"

namespace VQE {
namespace {

std::shared_ptr<cJSON> json(const std::string& text) {
    return std::shared_ptr<cJSON>(cJSON_Parse(text.c_str()), cJSON_Delete);
}

const char* kFullTrigger =
    R"({"triggerType": 8, "triggerDelay": 2, "triggerLoop": 3, "triggerStop": true, "triggerKeep": true,
        "disableOnceTrigger": true, "animationEnabale": true, "animationDuration": 20,
        "animationAutoReverse": true, "animationKeyValues": [0, "x", 1, 0], "animationKeyTimes": [0, 10, 20]})";

TEST(BigMouthParserTest, ContentWithTriggerAndParts) {
    std::string text = std::string(R"({"type": "BigMouthEmplace", "triggerSubType": 3, "intensity": 0.8,
        "smoothRatio": 0.25, "defaultInvisible": true, "eraseMask": "m.png", "pickPartsBit": 2,
        "parts": [{"partType": 2, "scale": 1.5, "offsetX": 0.1, "offsetY": -0.2},
                  {"partType": "mouth", "scale": 2}], "trigger": )") + kFullTrigger + "}";
    auto root = json(text);
    BigMouthParser parser;
    std::unique_ptr<vqe_protocol_param_st> param(parser.createProtocol());
    ASSERT_TRUE(parser.parseContent(root.get(), param.get()));
    auto* c = dynamic_cast<vqe_filter_big_mouth_st*>(param.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->filterType, "BigMouthEmplace");
    EXPECT_EQ(c->triggerSubType, 3);
    EXPECT_FLOAT_EQ(c->intensity, 0.8f);
    EXPECT_FLOAT_EQ(c->smoothRatio, 0.25f);
    EXPECT_TRUE(c->defaultInvisible);
    EXPECT_EQ(c->eraseMask, "m.png");
    EXPECT_EQ(c->pickPartsBit, 2);
    ASSERT_EQ(c->parts.size(), 2u);
    EXPECT_EQ(c->parts[0].partType, 2);
    EXPECT_FLOAT_EQ(c->parts[0].offsetY, -0.2f);
    // A value of the wrong type stays zero; the rest of the entry is read.
    EXPECT_EQ(c->parts[1].partType, 0);
    EXPECT_FLOAT_EQ(c->parts[1].scale, 2.f);
    EXPECT_FLOAT_EQ(c->parts[1].offsetX, 0.f);

    ASSERT_TRUE(c->trigger);
    const vqe_ft_trigger_st& t = *c->trigger;
    EXPECT_EQ(t.actionMask, 8);
    EXPECT_EQ(t.delay, 2);
    EXPECT_EQ(t.loopCount, 3);
    EXPECT_TRUE(t.stopWithoutAction && t.keep && t.once && t.animation && t.autoReverse);
    EXPECT_EQ(t.animationLength, 20);
    EXPECT_EQ(t.keyValues, (std::vector<double>{0, 1, 0}));  // the string is skipped
    EXPECT_EQ(t.keyTimes, (std::vector<double>{0, 10, 20}));
}

TEST(BigMouthParserTest, DefaultsWithOnlyType) {
    auto root = json(R"({"type": "BigMouthPick"})");
    BigMouthParser parser;
    std::unique_ptr<vqe_protocol_param_st> param(parser.createProtocol());
    ASSERT_TRUE(parser.parseContent(root.get(), param.get()));
    auto* c = dynamic_cast<vqe_filter_big_mouth_st*>(param.get());
    EXPECT_EQ(c->filterType, "BigMouthPick");
    EXPECT_EQ(c->triggerSubType, 1);
    EXPECT_FLOAT_EQ(c->intensity, 1.f);
    EXPECT_FLOAT_EQ(c->smoothRatio, 0.5f);
    EXPECT_FALSE(c->defaultInvisible);
    EXPECT_FALSE(c->trigger);
    EXPECT_TRUE(c->parts.empty());
}

TEST(BigMouthParserTest, TriggerTable) {
    const char* anim = R"("animationEnabale": false, "animationDuration": 5, "animationAutoReverse": false,
                          "animationKeyValues": [0, 1], "animationKeyTimes": [0, 5])";
    struct Case {
        const char* name;
        std::string text;
        bool present;
        int type, delay;
        bool once;
    };
    const Case cases[] = {
        {"animation off still counts", std::string("{") + anim + "}", true, 0, 0, false},
        {"no key times: no trigger",
         R"({"triggerType": 1, "triggerDelay": 0, "triggerLoop": 0, "triggerStop": false, "triggerKeep": false,
             "animationEnabale": true, "animationDuration": 5, "animationAutoReverse": false,
             "animationKeyValues": [0, 1]})",
         false, 0, 0, false},
        {"key times not an array", R"({"animationEnabale": true, "animationDuration": 5, "animationAutoReverse": false,
             "animationKeyValues": [0, 1], "animationKeyTimes": 3})",
         false, 0, 0, false},
        {"once flag only after all trigger keys",
         std::string(R"({"triggerType": 4, "triggerDelay": 3, "disableOnceTrigger": true, )") + anim + "}", true, 4, 3,
         false},
        {"reading stops at a wrong type",
         std::string(R"({"triggerType": "x", "triggerDelay": 3, )") + anim + "}", true, 0, 0, false},
        {"all trigger keys", std::string(R"({"triggerType": 2, "triggerDelay": 1, "triggerLoop": 1,
             "triggerStop": false, "triggerKeep": false, "disableOnceTrigger": true, )") + anim + "}",
         true, 2, 1, true},
    };
    for (const Case& c : cases) {
        auto root = json(c.text);
        ASSERT_TRUE(root) << c.name;
        std::unique_ptr<vqe_ft_trigger_st> t = BigMouthParser::parseTrigger(root.get());
        ASSERT_EQ(t != nullptr, c.present) << c.name;
        if (!t) continue;
        EXPECT_EQ(t->actionMask, c.type) << c.name;
        EXPECT_EQ(t->delay, c.delay) << c.name;
        EXPECT_EQ(t->once, c.once) << c.name;
    }
}

TEST(BigMouthParserTest, IncompleteTriggerLeavesNoTrigger) {
    auto root = json(R"({"type": "BigMouthEmplace", "trigger": {"triggerType": 1, "animationEnabale": true}})");
    BigMouthParser parser;
    std::unique_ptr<vqe_protocol_param_st> param(parser.createProtocol());
    ASSERT_TRUE(parser.parseContent(root.get(), param.get()));
    EXPECT_FALSE(dynamic_cast<vqe_filter_big_mouth_st*>(param.get())->trigger);
}

TEST(BigMouthParserTest, RefusedContent) {
    const char* texts[] = {R"({})", R"({"type": 3})", R"({"type": null})"};
    BigMouthParser parser;
    for (const char* text : texts) {
        calv_test::LogCapture log;
        auto root = json(text);
        std::unique_ptr<vqe_protocol_param_st> param(parser.createProtocol());
        EXPECT_FALSE(parser.parseContent(root.get(), param.get())) << text;
        EXPECT_TRUE(log.contains("Parser: Error: parse BigMouth filter fail!!!!!")) << text;
    }
    // A record of another kind and an absent object are refused the same way.
    vqe_base_filter_st other;
    auto root = json(R"({"type": "BigMouthPick"})");
    EXPECT_FALSE(parser.parseContent(root.get(), &other));
    std::unique_ptr<vqe_protocol_param_st> param(parser.createProtocol());
    EXPECT_FALSE(parser.parseContent(nullptr, param.get()));
}

TEST(BigMouthParserTest, ExamplePackageReads) {
    const std::string dir = std::string(CALV_SOURCE_DIR) + "/effect/Features/BigMouth/resources/bigmouth/";
    BigMouthParser parser;
    std::unique_ptr<vqe_protocol_param_st> pick = parser.parse(dir + "pick/content.json");
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->filterType, "BigMouthPick");
    std::unique_ptr<vqe_protocol_param_st> emplace = parser.parse(dir + "emplace/content.json");
    ASSERT_TRUE(emplace);
    auto* c = dynamic_cast<vqe_filter_big_mouth_st*>(emplace.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->filterType, "BigMouthEmplace");
    EXPECT_EQ(c->triggerSubType, 3);
    ASSERT_TRUE(c->trigger);
    EXPECT_EQ(c->trigger->actionMask, 4);  // mouth open
    EXPECT_EQ(c->trigger->keyTimes.size(), 2u);
}

}  // namespace
}  // namespace VQE
