// The sticker configuration: parts and their stop rules, defaults, triggered
// parts, the preload budget, points, texts, and the time-line message cells.

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effect/Features/Base/2DBase/StickerUtil/Parse/ParsePointUtil.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DParseUtil.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DParser.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DV2Parser.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/StickerPartsParseUtil.h"
#include "effect/Features/Base/3DBase/base/scene/TimeLineMessageParser.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"

using namespace VQE;

namespace {

struct JsonDeleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

Json json(const std::string& text) {
    Json j(cJSON_Parse(text.c_str()));
    EXPECT_TRUE(j) << text;
    return j;
}

// A complete part; `drop` removes one key, `extra` adds members.
std::string part(const std::string& drop = "", const std::string& extra = "") {
    const char* keys[][2] = {
        {"frameCount", "10"},
        {"width", "64"},
        {"height", "32"},
        {"positionType", "0"},
        {"positionRelationType", "1"},
        {"triggerLoop", "0"},
        {"triggerDelay", "0"},
        {"triggerType", "0"},
        {"triggerStop", "false"},
        {"zPosition", "1"},
        {"position", R"({"positionX": [{"index": 43, "x": 32, "y": 16}], "positionY": []})"},
        {"rotateCenter", "[]"},
        {"scale", R"({"scaleX": {"pointA": [{"index": 43, "x": 0, "y": 0}], "pointB": [{"index": 46, "x": 64, "y": 0}]},
                      "scaleY": {"pointA": [], "pointB": []}})"},
    };
    std::string out = "{";
    bool first = true;
    for (auto& kv : keys) {
        if (drop == kv[0]) continue;
        if (!first) out += ",";
        out += "\"" + std::string(kv[0]) + "\":" + kv[1];
        first = false;
    }
    if (!extra.empty()) out += "," + extra;
    return out + "}";
}

bool parseObject(const std::string& text, vqe_2dsticker_object_st& object) {
    Json j = json(text);
    return StickerPartsParseUtil::parseStickerObject(j.get(), object);
}

}  // namespace

TEST(Sticker2DParts, FirstFailingPartFailsTheFileALaterOneEndsTheList) {
    vqe_2dsticker_st sticker;
    Json first = json(R"({"parts": {"a": )" + part("width") + R"(, "b": )" + part() + "}}");
    EXPECT_FALSE(Sticker2DParseUtil::parseStickerConfig(first.get(), "/pkg/", sticker));

    vqe_2dsticker_st second;
    Json later = json(R"({"version": "2", "parts": {"b": )" + part() + R"(, "a": )" + part("width") + R"(, "c": )" +
                      part() + "}}");
    ASSERT_TRUE(Sticker2DParseUtil::parseStickerConfig(later.get(), "/pkg/", second));
    ASSERT_EQ(second.stickerObjects.size(), 1u);
    EXPECT_EQ(second.stickerObjects[0].name, "b");
    EXPECT_EQ(second.stickerObjects[0].resourceDir, "/pkg/");
    EXPECT_EQ(second.version, "2");

    Json noParts = json(R"({"version": "1"})");
    EXPECT_FALSE(Sticker2DParseUtil::parseStickerConfig(noParts.get(), "/pkg/", sticker));
}

// Counts past their budgets refuse before anything is made: a part of 2^31
// frames (its frame list would be gigabytes), a sticker of 257 parts.
TEST(Sticker2DParts, CountsPastTheirBudgetsAreRefused) {
    vqe_2dsticker_object_st object;
    EXPECT_FALSE(parseObject(part("frameCount", "\"frameCount\": 2147483647"), object));
    EXPECT_FALSE(parseObject(part("frameCount", "\"frameCount\": 10001"), object));
    vqe_2dsticker_object_st atBudget;
    EXPECT_TRUE(parseObject(part("frameCount", "\"frameCount\": 10000"), atBudget));
    EXPECT_EQ(atBudget.frameCount, 10000);

    const auto sticker = [](int parts) {
        std::string text = R"({"parts": {)";
        for (int i = 0; i < parts; ++i) text += (i ? ",\"p" : "\"p") + std::to_string(i) + "\": " + part();
        return text + "}}";
    };
    vqe_2dsticker_st many;
    EXPECT_FALSE(Sticker2DParseUtil::parseStickerConfig(json(sticker(257)).get(), "/pkg/", many));
    EXPECT_TRUE(many.stickerObjects.empty());
    vqe_2dsticker_st budget;
    EXPECT_TRUE(Sticker2DParseUtil::parseStickerConfig(json(sticker(256)).get(), "/pkg/", budget));
    EXPECT_EQ(budget.stickerObjects.size(), 256u);
}

TEST(Sticker2DParts, RequiredAndOptionalKeys) {
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {part(), true},
        {part("frameCount"), false},
        {part("height"), false},
        {part("positionType"), false},
        {part("positionRelationType"), false},
        {part("triggerStop"), false},
        {part("zPosition"), false},
        {part("position"), false},
        {part("rotateCenter"), false},
        {part("scale"), false},
        // Both position arrays empty fail; an empty rotateCenter is fine.
        {part("position", R"("position": {"positionX": [], "positionY": []})"), false},
        {part("position", R"("position": {"positionX": [{"index": 1}]})"), false},
        {part("rotateCenter", R"("rotateCenter": [])"), true},
        // Each of the four scale arrays is required.
        {part("scale", R"("scale": {"scaleX": {"pointA": []}, "scaleY": {"pointA": [], "pointB": []}})"), false},
        {part("scale", R"("scale": {"scaleX": {"pointA": [], "pointB": []}, "scaleY": {"pointB": []}})"), false},
        {part("scale", R"("scale": {"scaleX": {"pointA": [], "pointB": []}, "scaleY": {"pointA": []}})"), false},
        {part("scale", R"("scale": {"scaleX": {"pointB": []}, "scaleY": {"pointA": [], "pointB": []}})"), false},
        // A broken message cell stops the part.
        {part("", R"("messageInfo": [{"role": 1}])"), false},
    };
    for (const Case& c : cases) {
        vqe_2dsticker_object_st object;
        EXPECT_EQ(parseObject(c.text, object), c.ok) << c.text;
    }
}

TEST(Sticker2DParts, DefaultsAndReadValues) {
    vqe_2dsticker_object_st object;
    ASSERT_TRUE(parseObject(part(), object));
    EXPECT_FLOAT_EQ(object.alphaFactor, 1.f);
    EXPECT_EQ(object.blendMode, 0);
    EXPECT_EQ(object.hdrTransType, 0);
    EXPECT_FALSE(object.detectAction.triggerDisappear);
    EXPECT_FALSE(object.detectAction.triggerRestart);
    EXPECT_EQ(object.preloadFrameCount, 5);
    EXPECT_TRUE(object.messagesRegistered);
    EXPECT_FALSE(object.messageDriven);
    EXPECT_EQ(object.loopCount, 0);
    EXPECT_EQ(object.showCount, 0);
    ASSERT_EQ(object.positionX.size(), 1u);
    EXPECT_EQ(object.positionX[0].index, 43);
    EXPECT_FLOAT_EQ(object.positionX[0].x, 32.f);
    EXPECT_EQ(object.xPointB[0].index, 46);

    vqe_2dsticker_object_st read;
    ASSERT_TRUE(parseObject(part("", R"("alphaFactor": 0.5, "blendMode": 15, "hdrTransType": 2,
        "triggerDisappear": true, "messageInfo": [{"key": "go", "role": 2, "action": 1}])"), read));
    EXPECT_FLOAT_EQ(read.alphaFactor, 0.5f);
    EXPECT_EQ(read.blendMode, 15);
    EXPECT_EQ(read.hdrTransType, 2);
    EXPECT_TRUE(read.detectAction.triggerDisappear);
    EXPECT_FALSE(read.messagesRegistered);
    EXPECT_TRUE(read.messageDriven);
    ASSERT_EQ(read.messageProtocol->cells.size(), 1u);
    EXPECT_EQ(read.messageProtocol->cells[0].key, "go");
}

TEST(Sticker2DParts, TriggeredPartStartsPlayedOut) {
    vqe_2dsticker_object_st object;
    std::string text = part("triggerType", R"("triggerType": 4)");
    text.replace(text.find("\"triggerLoop\":0"), 15, "\"triggerLoop\":2");
    ASSERT_TRUE(parseObject(text, object));
    EXPECT_EQ(object.detectAction.triggerType, 4);
    EXPECT_EQ(object.loopCount, 2);
    EXPECT_EQ(object.showCount, 20);
}

TEST(Sticker2DParts, PointsStopAtTheFirstMissingKey) {
    struct Case {
        const char* text;
        int index;
        float x, y;
    } cases[] = {
        {R"({"index": 7})", 7, 0.f, 0.f},
        {R"({"index": 7, "y": 3})", 7, 0.f, 0.f},
        {R"({"index": 7, "x": 2})", 7, 2.f, 0.f},
        {R"({"x": 2, "y": 3})", 0, 0.f, 0.f},
        {R"({"index": 7, "x": 2, "y": 3})", 7, 2.f, 3.f},
    };
    for (const Case& c : cases) {
        vqe_detect_point_st p;
        Json j = json(c.text);
        EXPECT_TRUE(ParsePointUtil::parsePoint(j.get(), p));
        EXPECT_EQ(p.index, c.index) << c.text;
        EXPECT_FLOAT_EQ(p.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.text;
    }
    std::vector<vqe_detect_point_st> points;
    Json array = json(R"([{"index": 3}, {"index": 4, "x": 1, "y": 1}])");
    ASSERT_TRUE(StickerPartsParseUtil::parsePointArray(array.get(), points));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].index, 3);
    EXPECT_FLOAT_EQ(points[0].x, 0.f);
}

TEST(Sticker2DParts, PreloadBudgetKeepsTheSmallestPartsWhole) {
    vqe_2dsticker_st sticker;
    auto add = [&](const char* name, int w, int h, int frames, int z) {
        vqe_2dsticker_object_st o;
        o.name = name;
        o.width = w;
        o.height = h;
        o.frameCount = frames;
        o.zPosition = z;
        sticker.stickerObjects.push_back(o);
    };
    add("large", 1000, 1000, 50, 0);
    add("small", 100, 100, 10, 2);
    add("medium", 500, 500, 100, 1);
    StickerPartsParseUtil::calculatePreloadFrameCount(sticker, 120);
    ASSERT_EQ(sticker.stickerObjects.size(), 3u);
    EXPECT_EQ(sticker.stickerObjects[0].name, "small");
    EXPECT_EQ(sticker.stickerObjects[0].preloadFrameCount, 10);
    EXPECT_EQ(sticker.stickerObjects[1].preloadFrameCount, 100);
    EXPECT_EQ(sticker.stickerObjects[2].preloadFrameCount, 3);

    // 2048 x 2048 x 128 frames x 4 bytes is 2 GiB: more than 32 bits hold.
    vqe_2dsticker_st huge;
    vqe_2dsticker_object_st o;
    o.width = o.height = 2048;
    o.frameCount = 128;
    huge.stickerObjects.push_back(o);
    StickerPartsParseUtil::calculatePreloadFrameCount(huge, 120);
    EXPECT_EQ(huge.stickerObjects[0].preloadFrameCount, 3);
}

TEST(Sticker2DParts, FileIsBudgetedThenOrderedByZPosition) {
    calv_test::TempFolder dir("sticker_parse");
    std::string big = part("zPosition", R"("zPosition": 0)");
    big.replace(big.find("\"width\":64"), 10, "\"width\":4000");
    const std::string file = dir.write("sticker.json", R"({"parts": {"top": )" + part("zPosition", R"("zPosition": 9)") +
                                                          R"(, "bottom": )" + big + "}}");
    vqe_2dsticker_st sticker;
    ASSERT_TRUE(Sticker2DParseUtil::parseStickerConfigFile(file, dir.path() + "/", sticker, 1));
    ASSERT_EQ(sticker.stickerObjects.size(), 2u);
    EXPECT_EQ(sticker.stickerObjects[0].name, "bottom");
    EXPECT_EQ(sticker.stickerObjects[1].name, "top");
    // 1 MiB: the small part (64 x 32 x 10 x 4) fits, the wide one does not.
    EXPECT_EQ(sticker.stickerObjects[1].preloadFrameCount, 10);
    EXPECT_EQ(sticker.stickerObjects[0].preloadFrameCount, 3);

    EXPECT_FALSE(Sticker2DParseUtil::parseStickerConfigFile(dir.path() + "/missing.json", dir.path(), sticker, 1));
    const std::string broken = dir.write("broken.json", "{parts");
    EXPECT_FALSE(Sticker2DParseUtil::parseStickerConfigFile(broken, dir.path(), sticker, 1));
}

TEST(Sticker2DParts, FeatureParsersReadTheContentAndNameTheType) {
    calv_test::TempFolder dir("sticker_content");
    dir.write("sticker.json", R"({"parts": {"p": )" + part() + "}}");
    dir.write("content.json", R"({"tag": "s", "content": {"path": "sticker.json", "memoryCache": 50}})");
    dir.write("outside/content.json", R"({"tag": "s", "content": {"path": "../sticker.json"}})");
    dir.write("nopath/content.json", R"({"tag": "s", "content": {}})");

    for (int generation = 1; generation <= 2; ++generation) {
        std::unique_ptr<Sticker2DParser> parser(generation == 1 ? new Sticker2DParser() : new Sticker2DV2Parser());
        parser->setResourceDir(dir.path() + "/");
        auto param = parser->parse(dir.path() + "/content.json");
        ASSERT_TRUE(param);
        auto* record = dynamic_cast<vqe_filter_2dsticker_st*>(param.get());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->filterType, generation == 1 ? "2DSticker" : "2DStickerV2");
        EXPECT_EQ(record->sticker.resourceDir, dir.path() + "/");
        ASSERT_EQ(record->sticker.stickerObjects.size(), 1u);
        EXPECT_EQ(parser->getMemoryCache(), 50);

        // A configuration file outside the feature folder is refused.
        parser->setResourceDir(dir.path() + "/outside/");
        EXPECT_FALSE(parser->parse(dir.path() + "/outside/content.json"));
        parser->setResourceDir(dir.path() + "/nopath/");
        EXPECT_FALSE(parser->parse(dir.path() + "/nopath/content.json"));
    }
    Sticker2DParser parser;
    EXPECT_FALSE(parser.parseContent(nullptr, nullptr));
}

TEST(Sticker2DParts, NamesThatLeaveThePackageAreInvalid) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {{"face", true}, {"sub/face", true}, {"..", false}, {"../face", false}, {"/etc", false}, {"", false}};
    for (const Case& c : cases) {
        vqe_2dsticker_object_st o;
        o.frameCount = 1;
        o.width = o.height = 8;
        o.name = c.name;
        EXPECT_EQ(o.isValid(), c.valid) << c.name;
    }
    vqe_2dsticker_object_st o;
    o.name = "p";
    o.width = o.height = 8;
    EXPECT_FALSE(o.isValid());  // no frames
    EXPECT_EQ(o.framePath(7), "p/p_007.png");
}

TEST(Sticker2DParts, TextsForTheLog) {
    vqe_detect_point_st p;
    p.index = 43;
    p.x = 1.5f;
    p.y = -2.f;
    EXPECT_EQ(p.toString(), "[43,(1.500000,-2.000000)]");

    vqe_detect_action_st a;
    a.triggerLoop = 2;
    a.triggerType = 4;
    a.triggerDelay = 3;
    a.triggerStop = true;
    EXPECT_EQ(a.toString(),
              "triggerLoop: 2\ntriggerType: 4\ntriggerDelay: 3\ntriggerStop: 1\ntriggerDisappear: 0\ntriggerRestart: 0\n");

    vqe_2dsticker_object_st o;
    o.name = "hat";
    o.frameCount = 3;
    o.width = 10;
    o.height = 20;
    o.positionX.push_back(p);
    o.xPointA.push_back(vqe_detect_point_st());
    const std::string expected = "hat:\nblendMode: 0\nalphaFactor: 1.000000\nframeCount: 3\nwidth,height: (10,20)\n"
                                 "zPosition: 0\npositionType: 0\npositionRelationType: 0\n" +
                                 vqe_detect_action_st().toString() +
                                 "XPointA[0]: [0,(0.000000,0.000000)]\npositionX[0]: [43,(1.500000,-2.000000)]\n";
    EXPECT_EQ(o.toString(), expected);

    vqe_2dsticker_st s;
    s.version = "1.0";
    s.stickerObjects.push_back(o);
    EXPECT_EQ(s.toString(), "version: 1.0\nstickerObject[0]:\n" + expected + "\n");
}

TEST(Sticker2DParts, ClearKeepsTheResourceDirAndCopiesShareTheProtocol) {
    vqe_2dsticker_object_st o;
    o.resourceDir = "/pkg/";
    o.name = "x";
    o.frameCount = 4;
    o.positionX.resize(2);
    vqe_2dsticker_object_st copy = o;
    EXPECT_EQ(copy.messageProtocol, o.messageProtocol);
    o.clear();
    EXPECT_EQ(o.resourceDir, "/pkg/");
    EXPECT_TRUE(o.name.empty());
    EXPECT_TRUE(o.positionX.empty());
    EXPECT_EQ(o.frameCount, 0);
    EXPECT_EQ(copy.positionX.size(), 2u);
}

TEST(TimeLineMessageParserTest, CellsAndStopRule) {
    vqe_timeline_message_protocol_st protocol;
    EXPECT_TRUE(TimeLineMessageParser::parseMessage(nullptr, protocol));
    Json empty = json("[]");
    EXPECT_TRUE(TimeLineMessageParser::parseMessage(empty.get(), protocol));
    EXPECT_TRUE(protocol.cells.empty());

    Json cells = json(R"([{"key": "a", "role": 1, "operation": 2},
                          {"key": "b", "role": 2, "action": 1},
                          {"role": 1},
                          {"key": "d", "role": 1}])");
    EXPECT_FALSE(TimeLineMessageParser::parseMessage(cells.get(), protocol));
    ASSERT_EQ(protocol.cells.size(), 2u);
    EXPECT_EQ(protocol.cells[0].key, "a");
    EXPECT_EQ(protocol.cells[0].operation, 2);
    EXPECT_EQ(protocol.cells[0].action, 0);
    EXPECT_EQ(protocol.cells[1].role, 2);
    EXPECT_EQ(protocol.cells[1].action, 1);

    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{R"({"key": "k", "role": 3})", true},
                 {R"({"key": "k"})", false},
                 {R"({"key": 5, "role": 1})", false},
                 {R"({"key": "k", "role": "x"})", false}};
    for (const Case& c : cases) {
        vqe_timeline_message_cell_st cell;
        Json j = json(c.text);
        EXPECT_EQ(TimeLineMessageParser::parseMessageCell(j.get(), cell), c.ok) << c.text;
    }
    // Members of an object are cells too.
    vqe_timeline_message_protocol_st fromObject;
    Json object = json(R"({"first": {"key": "x", "role": 1}})");
    EXPECT_TRUE(TimeLineMessageParser::parseMessage(object.get(), fromObject));
    EXPECT_EQ(fromObject.cells.size(), 1u);
}
