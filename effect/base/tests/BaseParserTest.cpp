#include "effect/base/BaseParser.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "render_core/core/CBundle.h"

using namespace VQE;

namespace {

const std::string kData = std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/features/";

// Reads the processors of a fixture's "content" the way a feature parser does.
class ProcessorParser : public BaseParser {
public:
    std::map<std::string, vqe_processor_info_st> processors;
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override {
        parseProcessors(cJSON_GetObjectItem(content, "processors"), processors, getResourceDir());
        return BaseParser::parseContent(content, param);
    }
};

}  // namespace

TEST(BaseParser, CommonKeysOfAFeature) {
    ProcessorParser parser;
    parser.setResourceDir(kData + "sticker/");
    auto p = parser.parse(kData + "sticker/content.json");
    ASSERT_TRUE(p);
    EXPECT_NE(dynamic_cast<vqe_base_filter_st*>(p.get()), nullptr);
    EXPECT_EQ(p->tag, "sticker_0");
    EXPECT_TRUE(p->usefbo);
    EXPECT_TRUE(p->needblend);  // absent: default
    EXPECT_TRUE(p->enable);
    EXPECT_TRUE(p->isbegin);
    EXPECT_FALSE(p->isend);
    EXPECT_FALSE(p->visible);
    EXPECT_FALSE(p->istexturereuse);  // mistyped: default
    EXPECT_EQ(p->cacheTargetKey, "sticker_out");
    EXPECT_TRUE(p->requirement.hasAlgorithm(0));
    EXPECT_TRUE(p->requirement.hasParam(28));
    EXPECT_EQ(p->requirement.blitWidth, 256);
    EXPECT_EQ(p->requirement.blitHeight, 144);
    ASSERT_TRUE(p->requireparam);
    EXPECT_EQ(p->requireparam->GetInt("faceCount"), 3);
    EXPECT_FLOAT_EQ(p->viewportScale.x, 0.25f);
    EXPECT_FLOAT_EQ(p->viewportScale.y, 0.5f);
    EXPECT_FLOAT_EQ(p->viewportScale.width, 1.f);
    EXPECT_FLOAT_EQ(p->viewportScale.height, 1.f);
    ASSERT_EQ(p->targets.size(), 2u);  // the element without "index" is skipped
    EXPECT_EQ(p->targets[0].tag, "blend");
    EXPECT_EQ(p->targets[1].tag, "mix");
    EXPECT_EQ(p->targets[1].index, 1);
    ASSERT_TRUE(p->mergeInfo);
    EXPECT_TRUE(p->mergeInfo->isNeedMerge);
    EXPECT_TRUE(p->mergeInfo->isMainResourcePackage);
    EXPECT_EQ(p->mergeInfo->identity, "sticker-main");
    EXPECT_EQ(p->mergeInfo->subscribedKeys, (std::vector<std::string>{"face", "hand"}));
}

TEST(BaseParser, ProcessorsExpandNumberedPathsInsideTheFolder) {
    ProcessorParser parser;
    const std::string dir = kData + "sticker/";
    parser.setResourceDir(dir);
    ASSERT_TRUE(parser.parse(dir + "content.json"));
    auto& procs = parser.processors;
    ASSERT_EQ(procs.count("frames"), 1u);
    EXPECT_EQ(procs["frames"].textures,
              (std::vector<std::string>{dir + "anim/frame_0.png", dir + "anim/frame_1.png", dir + "anim/frame_2.png"}));
    EXPECT_FLOAT_EQ(procs["frames"].fps, 24.f);
    EXPECT_EQ(procs["frames"].textureType, "image");
    EXPECT_FLOAT_EQ(procs["frames"].duration, -1.f);
    EXPECT_TRUE(procs["frames"].ispremult);
    EXPECT_EQ(procs["frames"].preloadCount, 1);
    EXPECT_EQ(procs["still"].textures, (std::vector<std::string>{dir + "still.png"}));
    EXPECT_FALSE(procs["still"].ispremult);
    EXPECT_EQ(procs["still"].preloadCount, 4);
    // Names that leave the feature folder are dropped.
    EXPECT_EQ(procs["escape"].textures, (std::vector<std::string>{dir + "inside.png"}));
    // "%d" is replaced as text: other conversions stay as they are.
    EXPECT_EQ(procs["format"].textures,
              (std::vector<std::string>{dir + "x_0_%s_%n_%d.png", dir + "x_1_%s_%n_%d.png"}));
    ASSERT_EQ(procs.count("sky"), 1u);
    EXPECT_EQ(procs["sky"].skybox[0], (std::vector<std::string>{dir + "px_0.png", dir + "px_1.png"}));
    EXPECT_TRUE(procs["sky"].skybox[1].empty());
    EXPECT_EQ(procs["sky"].skybox[3], (std::vector<std::string>{dir + "ny.png"}));
    // A skybox with "textures" ends the reading.
    EXPECT_EQ(procs.count("badsky"), 0u);
    EXPECT_EQ(procs.count("after_bad_one"), 0u);
}

TEST(BaseParser, FilesThatYieldNoRecord) {
    const char* cases[] = {"no_tag", "no_content", "merge_main_without_keys", "not_json", "empty", "missing"};
    for (const char* c : cases) {
        BaseParser parser;
        EXPECT_FALSE(parser.parse(kData + c + "/content.json")) << c;
    }
    BaseParser parser;
    EXPECT_FALSE(parser.parse(static_cast<cJSON*>(nullptr)));
}

TEST(BaseParser, MergeInfoWithoutMainPackageNeedsNoKeys) {
    BaseParser parser;
    auto p = parser.parse(kData + "merge_plain/content.json");
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->mergeInfo->isNeedMerge);
    EXPECT_FALSE(p->mergeInfo->isMainResourcePackage);
    EXPECT_TRUE(p->mergeInfo->subscribedKeys.empty());
    EXPECT_EQ(p->mergeInfo->identity, "side");

    cJSON* root = cJSON_Parse(R"({"tag": "t", "content": {}})");
    auto q = parser.parse(root);
    cJSON_Delete(root);
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->mergeInfo->isNeedMerge);

    root = cJSON_Parse(R"({"tag": "t", "content": {"mergeInfo": {"identity": 5}}})");
    EXPECT_FALSE(parser.parse(root));
    cJSON_Delete(root);
}

TEST(BaseParser, ReplacePathsWithCountTable) {
    struct Case {
        unsigned count;
        std::vector<std::string> in;
        std::vector<std::string> out;
    } cases[] = {
        {3, {"frame_%d.png"}, {"/pkg/frame_0.png", "/pkg/frame_1.png", "/pkg/frame_2.png"}},
        {0, {"frame_%d.png"}, {"/pkg/frame_%d.png"}},
        {2, {"a.png", "b_%d.png"}, {"/pkg/a.png", "/pkg/b_%d.png"}},
        {1, {"%d%d"}, {"/pkg/0%d"}},
        {2, {}, {}},
        {1, {"../%d.png"}, {}},
        {BaseParser::kMaxExpandedPaths + 1, {"f_%d.png"}, {}},
    };
    for (auto& c : cases) {
        BaseParser::replacePathsWithCount(c.count, c.in, "/pkg/");
        EXPECT_EQ(c.in, c.out) << c.count;
    }
}
