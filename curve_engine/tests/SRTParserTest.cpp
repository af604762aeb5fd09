// Subtitle data: accepted texts replace the lines and raise the dirty flag;
// every refused text logs one line and keeps the previous state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/component/SRTParser.h"
#include "foundation/log/VQELog.h"

using namespace CurveEngine;

namespace {

struct LevelLine {
    int level;
    std::string text;
};

std::vector<LevelLine>& logged() {
    static std::vector<LevelLine> lines;
    return lines;
}

class SRTParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        logged().clear();
        VQEBasic::VQELog::GetSingleton()->addLogFunc("srt_test", [](int level, const char* text) {
            // Kept from the operation's name on: the sink sees the line with its prefix.
            const std::string line(text);
            const size_t at = line.find("setSRTInfo");
            if (at != std::string::npos) logged().push_back({level, line.substr(at)});
            return 0;
        });
    }
    void TearDown() override { VQEBasic::VQELog::GetSingleton()->remvLogFunc("srt_test"); }

    VRC::SharePtr<Entity2D> entity{new Entity2D("lyrics")};
    SRTParser* parser = nullptr;
};

const char* kTwoLines = R"({"header":{"title":"Song","artist":"Band","title":"Other"},
    "content":[{"text":"first","timeId":"1500"},{"text":"second","timeId":"12.75","extra":1}]})";

}  // namespace

TEST_F(SRTParserTest, AcceptedTextReplacesLinesAndRaisesDirty) {
    parser = entity->addComponent<SRTParser>();
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(entity->getComponent("SRTParser"), parser);
    EXPECT_EQ(parser->getSRTData(), nullptr);
    EXPECT_FALSE(parser->isDirty());

    ASSERT_TRUE(parser->setSRTInfo(kTwoLines));
    EXPECT_TRUE(parser->isDirty());
    CE_SRTData* data = parser->getSRTData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->getSize(), 2);
    EXPECT_EQ(data->data(0)->getIndex(), 0);
    EXPECT_DOUBLE_EQ(data->data(0)->getStartTime(), 1500.0);
    EXPECT_EQ(data->data(0)->getText(), "first");
    EXPECT_EQ(data->data(1)->getIndex(), 1);
    EXPECT_DOUBLE_EQ(data->data(1)->getStartTime(), 12.75);
    EXPECT_EQ(data->data(1)->getText(), "second");
    EXPECT_EQ(data->data(-1), nullptr);
    EXPECT_EQ(data->data(data->getSize()), nullptr);
    EXPECT_STREQ(data->getHeaderItem("title"), "Song");  // the first value of a repeated name stays
    EXPECT_STREQ(data->getHeaderItem("artist"), "Band");
    EXPECT_EQ(data->getHeaderItem("album"), nullptr);
    EXPECT_EQ(data->getHeaderItem(nullptr), nullptr);

    // The reader lowers the flag; the same text again changes nothing.
    parser->setDirty(false);
    EXPECT_TRUE(parser->setSRTInfo(kTwoLines));
    EXPECT_FALSE(parser->isDirty());
    EXPECT_EQ(parser->getSRTData(), data);

    // A line a reader still holds outlives the data that a new text replaces.
    VRC::SharePtr<CE_SRTLine> held(data->data(1));
    ASSERT_TRUE(parser->setSRTInfo(R"({"header":{},"content":[{"text":"c","timeId":"9"},{"text":"b","timeId":"3"},
        {"text":"a","timeId":"3"}]})"));
    EXPECT_TRUE(parser->isDirty());
    EXPECT_EQ(held->getText(), "second");
    // Out-of-order and duplicate times keep the document's order and indices.
    data = parser->getSRTData();
    ASSERT_EQ(data->getSize(), 3);
    const char* texts[] = {"c", "b", "a"};
    const double times[] = {9, 3, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(data->data(i)->getIndex(), i);
        EXPECT_EQ(data->data(i)->getText(), texts[i]);
        EXPECT_DOUBLE_EQ(data->data(i)->getStartTime(), times[i]);
    }
    EXPECT_TRUE(logged().empty());
}

TEST_F(SRTParserTest, StartTimesNeedALeadingInteger) {
    parser = entity->addComponent<SRTParser>();
    struct Case {
        const char* timeId;
        bool accepted;
        double start;
    } cases[] = {
        {"0.5", true, 0.5},       {"-3", true, -3},          {"7s", true, 7},  {"  +12.5", true, 12.5},
        {".5", false, 0},         {"abc", false, 0},         {"", false, 0},   {"2147483648", false, 0},
        {"-2147483648", true, -2147483648.0},
    };
    for (const Case& c : cases) {
        logged().clear();
        parser->setDirty(false);
        const std::string json =
            std::string(R"({"header":{},"content":[{"text":"t","timeId":")") + c.timeId + R"("}]})";
        EXPECT_EQ(parser->setSRTInfo(json.c_str()), c.accepted) << c.timeId;
        EXPECT_EQ(parser->isDirty(), c.accepted) << c.timeId;
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(parser->getSRTData()->data(0)->getStartTime(), c.start) << c.timeId;
            EXPECT_TRUE(logged().empty()) << c.timeId;
        } else {
            ASSERT_EQ(logged().size(), 1u) << c.timeId;
            EXPECT_EQ(logged()[0].text, "setSRTInfo: \"timestamp\" convert double failed.");
        }
    }
}

TEST_F(SRTParserTest, RefusedTextsLogOneLineAndKeepThePreviousState) {
    parser = entity->addComponent<SRTParser>();
    ASSERT_TRUE(parser->setSRTInfo(kTwoLines));
    parser->setDirty(false);
    CE_SRTData* before = parser->getSRTData();
    struct Case {
        const char* json;
        const char* line;
    } cases[] = {
        {R"({"header":{},"content":[)", "setSRTInfo: Json format is error: "},
        {R"({"content":[]})", "setSRTInfo: Can't find \"header\" or \"content\" key."},
        {R"({"Header":{},"content":[]})", "setSRTInfo: Can't find \"header\" or \"content\" key."},
        {R"({"header":{}})", "setSRTInfo: Can't find \"header\" or \"content\" key."},
        {R"({"header":{"track":3},"content":[]})", "setSRTInfo: \"header\" parse failed."},
        {R"({"header":["a"],"content":[]})", "setSRTInfo: \"header\" parse failed."},
        {R"({"header":{},"content":[{"text":5,"timeId":"1"}]})", "setSRTInfo: \"text\" parse failed."},
        {R"({"header":{},"content":[{"timeId":"1"}]})", "setSRTInfo: \"text\" parse failed."},
        {R"({"header":{},"content":[{"text":"a","timeId":1}]})", "setSRTInfo: \"timeId\" parse failed."},
        {R"({"header":{},"content":[{"text":"a","timeId":"1"},{"text":"b","timeId":".5"}]})",
         "setSRTInfo: \"timestamp\" convert double failed."},
        {"", "setSRTInfo: Json format is error: "},
        {nullptr, "setSRTInfo: Json format is error: (null text)"},
    };
    for (const Case& c : cases) {
        logged().clear();
        EXPECT_FALSE(parser->setSRTInfo(c.json)) << (c.json ? c.json : "null");
        ASSERT_EQ(logged().size(), 1u) << (c.json ? c.json : "null");
        EXPECT_EQ(logged()[0].level, VQEBasic::VQELog::callbackLevel(6));
        EXPECT_EQ(logged()[0].text.rfind(c.line, 0), 0u) << logged()[0].text;
        EXPECT_EQ(parser->getSRTData(), before);
        EXPECT_FALSE(parser->isDirty());
        ASSERT_EQ(before->getSize(), 2);
    }
    // The last accepted text still counts as the last info.
    EXPECT_TRUE(parser->setSRTInfo(kTwoLines));
    EXPECT_FALSE(parser->isDirty());
}

TEST_F(SRTParserTest, EmptyContentIsAcceptedWithItsHeader) {
    parser = entity->addComponent<SRTParser>();
    // Before any accepted text an empty one is not taken for the last info.
    EXPECT_FALSE(parser->setSRTInfo(""));
    logged().clear();
    ASSERT_TRUE(parser->setSRTInfo(R"({"header":{"lang":"en"},"content":[]})"));
    ASSERT_EQ(logged().size(), 1u);
    EXPECT_EQ(logged()[0].text, "setSRTInfo: contentSize is 0.");
    EXPECT_TRUE(parser->isDirty());
    ASSERT_NE(parser->getSRTData(), nullptr);
    EXPECT_EQ(parser->getSRTData()->getSize(), 0);
    EXPECT_STREQ(parser->getSRTData()->getHeaderItem("lang"), "en");
}
