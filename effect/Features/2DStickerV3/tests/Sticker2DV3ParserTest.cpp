// Parsing of 2D sticker V3 packages: the sticker file with its texture list
// and parts, each clip's keys and defaults, and the failures that reject the
// whole sticker.

#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "effect/Features/2DStickerV3/parser/Sticker2DV3Parser.h"
#include "effect/effect_framework/protocol/ParserFactory.h"

namespace VQE {
namespace {

using JsonPtr = std::unique_ptr<cJSON, void (*)(cJSON*)>;

JsonPtr parseJson(const std::string& text) { return JsonPtr(cJSON_Parse(text.c_str()), cJSON_Delete); }

// A one-point face clip; cases edit it with their own text.
const char* kBaseClip = R"({
  "textureIdx": {"type": "image", "idx": [0, 1]},
  "width": 100, "height": 50, "transformType": "FOLLOW", "zorder": 2,
  "transformParams": {
    "relation": {"face106": 1}, "relationIndex": [0],
    "position": {"point0": {"point": [{"relationType": "face106", "relationRef": 0, "idx": "46", "weight": 1}],
                            "anchor": [0.5, 0.5]}},
    "scale": {"scaleX": {"start_idx": {"relationType": "face106", "relationRef": 0, "idx": "0"},
                         "end_idx": {"relationType": "face106", "relationRef": 0, "idx": "32"}, "factor": 2}}
  }
})";

// The sticker file with one entity "e" holding `clip` as "c", over six images.
std::string stickerWith(const std::string& clip) {
    return R"({"texturefiles": ["a.png", "b.png", "c.png", "d.png", "e.png", "f.png"], "parts": {"e": {"c": )" +
           clip + "}}}";
}

// Replaces the value of a top-level member of the clip (adds it when absent,
// removes it when `value` is empty).
std::string editClip(const std::string& member, const std::string& value, const char* path = nullptr) {
    JsonPtr clip = parseJson(kBaseClip);
    cJSON* target = clip.get();
    if (path) {
        for (std::string rest = path; !rest.empty();) {
            const size_t dot = rest.find('.');
            target = cJSON_GetObjectItemCaseSensitive(target, rest.substr(0, dot).c_str());
            rest = dot == std::string::npos ? "" : rest.substr(dot + 1);
        }
    }
    cJSON_DeleteItemFromObjectCaseSensitive(target, member.c_str());
    if (!value.empty()) cJSON_AddItemToObject(target, member.c_str(), cJSON_Parse(value.c_str()));
    char* text = cJSON_PrintUnformatted(clip.get());
    std::string out = text;
    cJSON_free(text);
    return out;
}

struct Parsed {
    bool ok = false;
    std::unique_ptr<vqe_filter_2dsticker_v3_st> param;
    const vqe_2dsticker_v3_clip_st* clip() const { return param ? param->findClip("e", "c") : nullptr; }
};

Parsed parseSticker(const std::string& text, const std::string& dir = "/pkg") {
    Parsed out;
    out.param = std::make_unique<vqe_filter_2dsticker_v3_st>();
    JsonPtr root = parseJson(text);
    if (!root) return out;
    Sticker2DV3Parser parser;
    out.ok = parser.parseStickerConfig(root.get(), dir, out.param.get());
    return out;
}

TEST(Sticker2DV3ParserTest, BaseClipReadsEveryKeyAndTheDefaults) {
    Parsed p = parseSticker(stickerWith(kBaseClip));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.param->texturefiles.size(), 6u);
    EXPECT_EQ(p.param->texturefiles[1], "/pkg/b.png");
    const vqe_2dsticker_v3_clip_st* c = p.clip();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "c");
    EXPECT_EQ(c->type, "image");
    EXPECT_EQ(c->idx, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(c->width, 100);
    EXPECT_EQ(c->height, 50);
    EXPECT_EQ(c->zorder, 2);
    EXPECT_FLOAT_EQ(c->alphaFactor, 1.0f);
    EXPECT_FLOAT_EQ(c->fps, -1.0f);
    EXPECT_EQ(c->ispremult, 1);
    EXPECT_EQ(c->preloadCount, 1);
    EXPECT_FLOAT_EQ(c->preloadErrMargin, -1.0f);
    EXPECT_EQ(c->multiResolutionAdaption, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(c->gender.type, 0);
    const auto& t = c->transformParams;
    ASSERT_EQ(t.relation.size(), 13u);
    EXPECT_EQ(t.relation[STICKER_V3_FACE106], 1);
    EXPECT_EQ(t.relation[STICKER_V3_HAND], 0);
    EXPECT_EQ(t.relationIdCount, 1);
    ASSERT_EQ(t.position.size(), 4u);
    EXPECT_TRUE(t.position[0].hasAnchor);
    EXPECT_FALSE(t.position[1].hasAnchor);
    ASSERT_EQ(t.position[0].points.size(), 1u);
    EXPECT_EQ(t.position[0].points[0].idx, "46");
    EXPECT_TRUE(t.scaleX.valid);
    EXPECT_TRUE(t.scaleX.hasFactor);
    EXPECT_FLOAT_EQ(t.scaleX.factor, 2.0f);
    EXPECT_FALSE(t.scaleY.valid);
}

struct ClipCase {
    const char* name;
    std::string clip;
    bool ok;
    std::function<void(const vqe_2dsticker_v3_clip_st&)> check;
};

const std::string kPoint = R"({"relationType": "face106", "relationRef": 0, "idx": "1", "weight": 1})";

std::vector<ClipCase> clipCases() {
    return {
        {"RangeOfOneFrame", editClip("range", "[3, 3]", "textureIdx"), true,
         [](const auto& c) { EXPECT_EQ(c.idx, (std::vector<int32_t>{3})); }},
        {"RangeCountingDown", editClip("range", "[5, 2]", "textureIdx"), true,
         [](const auto& c) { EXPECT_EQ(c.idx, (std::vector<int32_t>{5, 4, 3, 2})); }},
        {"RangeWinsOverIdx", editClip("range", "[1, 2]", "textureIdx"), true,
         [](const auto& c) { EXPECT_EQ(c.idx, (std::vector<int32_t>{1, 2})); }},
        {"RangeBeyondTextureFilesRejected", editClip("range", "[0, 1000000000]", "textureIdx"), false, nullptr},
        {"NegativeRangeRejected", editClip("range", "[-1, 2]", "textureIdx"), false, nullptr},
        {"IdxBeyondTextureFilesRejected", editClip("idx", "[0, 6]", "textureIdx"), false, nullptr},
        {"ShortRangeRejected", editClip("range", "[3]", "textureIdx"), false, nullptr},
        {"ImageWithoutRangeOrIdx", editClip("idx", "", "textureIdx"), false, nullptr},
        {"Mp4Rejected", editClip("type", "\"mp4\"", "textureIdx"), false, nullptr},
        {"TextureNeedsItsKey", editClip("type", "\"texture\"", "textureIdx"), false, nullptr},
        {"OtherTransformTypeLoads", editClip("transformType", "\"STATIC\""), true,
         [](const auto& c) { EXPECT_EQ(c.transformType, "STATIC"); }},
        {"MissingWidth", editClip("width", ""), false, nullptr},
        {"MissingZorder", editClip("zorder", ""), false, nullptr},
        {"MissingTransformType", editClip("transformType", ""), false, nullptr},
        {"ShortAdaptionIsAbsent", editClip("multiResolutionAdaption", "[1]"), true,
         [](const auto& c) { EXPECT_EQ(c.multiResolutionAdaption, (std::vector<int32_t>{-1, -1})); }},
        {"AdaptionRead", editClip("multiResolutionAdaption", "[0, 3]"), true,
         [](const auto& c) { EXPECT_EQ(c.multiResolutionAdaption, (std::vector<int32_t>{0, 3})); }},
        {"GenderTypeThreeKept", editClip("gender", R"({"type": 3})"), true,
         [](const auto& c) {
             EXPECT_EQ(c.gender.type, 3);
             EXPECT_FLOAT_EQ(c.gender.threshlod, 0.5f);
         }},
        {"GenderThreshold", editClip("gender", R"({"type": 2, "threshlod": 0.7})"), true,
         [](const auto& c) { EXPECT_FLOAT_EQ(c.gender.threshlod, 0.7f); }},
        {"Point0EmptyArray", editClip("point0", R"({"point": [], "anchor": [0, 0]})", "transformParams.position"),
         false, nullptr},
        {"Point0Missing", editClip("point0", "", "transformParams.position"), false, nullptr},
        {"Point2WithoutAnchor", editClip("point2", "{\"point\": [" + kPoint + "]}", "transformParams.position"),
         false, nullptr},
        {"PointMissingWeight",
         editClip("point0", R"({"point": [{"relationType": "face106", "relationRef": 0, "idx": "1"}], "anchor": [0, 0]})",
                  "transformParams.position"),
         false, nullptr},
        {"OnePointWithoutScaleMembers", editClip("scale", "{}", "transformParams"), false, nullptr},
        {"OnePointWithoutScale", editClip("scale", "", "transformParams"), false, nullptr},
        {"OnePointScaleYOnly",
         editClip("scale", R"({"scaleY": {"start_idx": {"relationType": "face106", "relationRef": 0, "idx": "0"}}})",
                  "transformParams"),
         true,
         [](const auto& c) {
             EXPECT_FALSE(c.transformParams.scaleX.valid);
             EXPECT_FALSE(c.transformParams.scaleY.valid);  // no end point
             EXPECT_FALSE(c.transformParams.scaleY.hasFactor);
         }},
        {"MissingRelation", editClip("relation", "", "transformParams"), false, nullptr},
        {"MissingRelationIndex", editClip("relationIndex", "", "transformParams"), false, nullptr},
    };
}

TEST(Sticker2DV3ParserTest, ClipRows) {
    for (const ClipCase& row : clipCases()) {
        SCOPED_TRACE(row.name);
        Parsed p = parseSticker(stickerWith(row.clip));
        EXPECT_EQ(p.ok, row.ok);
        if (row.ok && row.check) {
            ASSERT_NE(p.clip(), nullptr);
            row.check(*p.clip());
        }
    }
}

TEST(Sticker2DV3ParserTest, TwoPointFollowNeedsNoScaleAndReadsOnlyScaleY) {
    JsonPtr clip = parseJson(kBaseClip);
    cJSON* transform = cJSON_GetObjectItem(clip.get(), "transformParams");
    cJSON* position = cJSON_GetObjectItem(transform, "position");
    cJSON_AddItemToObject(position, "point1",
                          cJSON_Parse(("{\"point\": [" + kPoint + "], \"anchor\": [1, 0.5]}").c_str()));
    char* text = cJSON_PrintUnformatted(clip.get());
    std::string withScale = text;
    cJSON_free(text);
    Parsed p = parseSticker(stickerWith(withScale));
    ASSERT_TRUE(p.ok);
    EXPECT_FALSE(p.clip()->transformParams.scaleX.valid);  // scaleX ignored with two points

    cJSON_DeleteItemFromObject(transform, "scale");
    text = cJSON_PrintUnformatted(clip.get());
    std::string withoutScale = text;
    cJSON_free(text);
    EXPECT_TRUE(parseSticker(stickerWith(withoutScale)).ok);
}

TEST(Sticker2DV3ParserTest, FirstEntityAndFirstClipOfANameWin) {
    const std::string other = editClip("zorder", "9");
    // cJSON keeps repeated members in document order.
    const std::string text = R"({"texturefiles": ["a.png", "b.png"], "parts": {
        "e": {"c": )" + std::string(kBaseClip) + R"(, "c": )" + other + R"(},
        "e": {"c": )" + other + R"(, "d": )" + other + "}}}";
    Parsed p = parseSticker(text);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.param->parts.size(), 1u);
    EXPECT_EQ(p.clip()->zorder, 2);
    EXPECT_EQ(p.param->parts.at("e").clips.count("d"), 0u);
}

TEST(Sticker2DV3ParserTest, StickerLevelRows) {
    struct Row {
        const char* name;
        std::string text;
        bool ok;
    } rows[] = {
        {"NoParts", R"({"texturefiles": []})", false},
        {"NoTextureFiles", R"({"parts": {}})", false},
        {"EmptyParts", R"({"texturefiles": [], "parts": {}})", true},
        {"EmptyEntity", R"({"texturefiles": [], "parts": {"e": {}}})", true},
        {"TextureLeavesPackage", R"({"texturefiles": ["../x.png"], "parts": {}})", false},
        {"AbsoluteTexture", R"({"texturefiles": ["/etc/passwd"], "parts": {}})", false},
        {"FailedClipFailsSticker", stickerWith(editClip("width", "")), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseSticker(row.text).ok, row.ok);
    }
}

class Sticker2DV3PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/sticker_v3_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + m_dir).c_str()); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(m_dir + "/" + name) << text;
    }
    std::string m_dir;
};

TEST_F(Sticker2DV3PackageTest, ContentPathLeadsToTheStickerFile) {
    Sticker2DV3Parser::registerParser();
    write("sticker.json", stickerWith(kBaseClip));
    write("content.json", R"({"tag": "s1", "content": {"path": "sticker.json"}})");
    std::unique_ptr<BaseParser> parser(ParserFactory::getParser("2DStickerV3"));
    ASSERT_NE(parser, nullptr);
    parser->setResourceDir(m_dir);
    std::unique_ptr<vqe_protocol_param_st> param = parser->parse(m_dir + "/content.json");
    ASSERT_NE(param, nullptr);
    auto* sticker = dynamic_cast<vqe_filter_2dsticker_v3_st*>(param.get());
    ASSERT_NE(sticker, nullptr);
    EXPECT_EQ(sticker->filterType, "2DStickerV3");
    EXPECT_EQ(sticker->tag, "s1");
    EXPECT_EQ(sticker->texturefiles[0], m_dir + "/a.png");
    EXPECT_NE(sticker->findClip("e", "c"), nullptr);
}

TEST_F(Sticker2DV3PackageTest, BrokenFilesFail) {
    struct Row {
        const char* name;
        const char* content;
        const char* file;  // null: not written
    } rows[] = {
        {"MissingFile", R"({"tag": "s", "content": {"path": "none.json"}})", nullptr},
        {"EmptyFile", R"({"tag": "s", "content": {"path": "sticker.json"}})", ""},
        {"NotJson", R"({"tag": "s", "content": {"path": "sticker.json"}})", "{oops"},
        {"NoPath", R"({"tag": "s", "content": {}})", "{}"},
        {"PathLeavesPackage", R"({"tag": "s", "content": {"path": "../sticker.json"}})", "{}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::remove((m_dir + "/sticker.json").c_str());
        if (row.file) write("sticker.json", row.file);
        write("content.json", row.content);
        Sticker2DV3Parser parser;
        parser.setResourceDir(m_dir);
        EXPECT_EQ(parser.parse(m_dir + "/content.json"), nullptr);
    }
}

}  // namespace
}  // namespace VQE
