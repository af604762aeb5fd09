// Reading template folders: the files, every key table, the failures with
// their lines, and the bounds on names, counts and sizes from the folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/MusicVideo/parser/VQEMVParser.h"
#include "effect/Features/MusicVideo/tests/MVTestSupport.h"
#include "foundation/log/VQELog.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::MVTemplateSt;
using VQE::VQEMVParser;

const int kError = VQEBasic::VQELog::callbackLevel(6);

// A template.json with the given extra top-level members after "version".
std::string templateWith(const std::string& members) {
    return R"({"version": "1.0", "placeholder": "p.png", "fps": 25, "resolution": {"w": 64, "h": 48})" +
           (members.empty() ? std::string() : ", " + members) + "}";
}

class MVParserTest : public ::testing::Test {
protected:
    bool parse() {
        t = MVTemplateSt();
        t.templatePath = scratch.dir();
        return VQEMVParser::parseTemplateWithPath(scratch.dir(), &t);
    }
    mv_test::ScratchFolder scratch;
    MVTemplateSt t;
};

TEST_F(MVParserTest, ConfigMissingOrEmptyFailsBeforeTheTemplateIsRead) {
    for (bool empty : {false, true}) {
        calv_test::LogCapture log;
        scratch.write("template.json", "not json");  // would log its own line if read
        if (empty) scratch.write("config.json", "");
        EXPECT_FALSE(parse());
        EXPECT_EQ(log.levelOf("VQEMVParser: configFile File " + scratch.dir() + "/config.json read error!!!"), kError)
            << log.text();
        EXPECT_FALSE(log.contains("Template File")) << log.text();
        EXPECT_FALSE(log.contains("cJson")) << log.text();
    }
}

TEST_F(MVParserTest, MissingOrBrokenTemplateFailsWithItsLine) {
    scratch.write("config.json", "{}");
    {
        calv_test::LogCapture log;
        EXPECT_FALSE(parse());
        EXPECT_EQ(log.levelOf("VQEMVParser: Template File " + scratch.dir() + " read error!!!"), kError) << log.text();
    }
    scratch.write("template.json", "{ broken");
    calv_test::LogCapture log;
    EXPECT_FALSE(parse());
    EXPECT_EQ(log.levelOf("VQEMVParser: cJson " + scratch.dir() + " parse fail"), kError) << log.text();
}

TEST_F(MVParserTest, VersionIsRequiredAndResourcesAndEffectsMayBeAbsent) {
    scratch.writeTemplate(R"({"placeholder": "p.png", "fps": 25, "resolution": {"w": 1, "h": 1}})");
    {
        calv_test::LogCapture log;
        EXPECT_FALSE(parse());
        EXPECT_EQ(log.levelOf("VQEMVParser::[Error] invalid version"), kError) << log.text();
    }
    scratch.writeTemplate(templateWith(""));
    ASSERT_TRUE(parse());
    EXPECT_TRUE(t.resources.empty());
    EXPECT_TRUE(t.features.empty());
    EXPECT_TRUE(t.processors.empty());
    EXPECT_EQ(t.version, "1.0");
    EXPECT_EQ(t.placeholder, "p.png");
    EXPECT_EQ(t.fps, 25);
    EXPECT_EQ(t.resolution.w, 64);
    EXPECT_EQ(t.resolution.h, 48);
}

TEST_F(MVParserTest, ExpectedKeysAreLoggedAndTolerated) {
    scratch.writeTemplate(R"({"version": "2", "audioEffectInfo": {"audioType": 2, "audioRangeStrat": 1.5},
                            "resources": [{"rid": 3, "ts": {"dest_in": 0, "dest_out": 1}}]})");
    calv_test::LogCapture log;
    ASSERT_TRUE(parse());
    for (const char* key : {"placeholder", "fps", "resolution", "type", "from"})
        EXPECT_EQ(log.levelOf(std::string("VQEMVParser::[Error] invalid ") + key), kError) << key << log.text();
    EXPECT_EQ(log.levelOf("VQEMVParser::[Info] invalid audioEffectInfo"), kError);
    // Audio keys read before the first absent one keep their values.
    EXPECT_EQ(t.audioInfo.audioType, 2);
    EXPECT_FLOAT_EQ(t.audioInfo.audioRangeStrat, 1.5f);
    EXPECT_EQ(t.fps, 0);
    ASSERT_EQ(t.resources.size(), 1u);
    EXPECT_EQ(t.resources[0].from, VQE::MV_RESOURCE_FROM_NONE);
    EXPECT_TRUE(t.resources[0].type.empty());
}

TEST_F(MVParserTest, ResourceRecordsAndTheirDefaults) {
    scratch.writeTemplate(templateWith(R"("resources": [
        {"rid": 1, "type": "img", "from": "user", "ts": {"dest_in": 0, "dest_out": 3}},
        {"rid": 2, "type": "video", "from": "model", "content": "v.mp4", "default_content": "d",
         "resolution": {"w": 20, "h": 10}, "fill_mode": "AspectFit",
         "ts": {"src_in": 1, "src_out": 2, "dest_in": 3, "dest_out": 4}},
        {"rid": 3, "type": "img", "from": "other", "ts": {"dest_in": 0, "dest_out": 1, "fill_mode": "AspectFill"}}])"));
    ASSERT_TRUE(parse());
    ASSERT_EQ(t.resources.size(), 3u);
    const VQE::MVResourceSt& user = t.resources[0];
    EXPECT_EQ(user.from, VQE::MV_RESOURCE_FROM_USER);
    EXPECT_EQ(user.src_in, 0);
    EXPECT_EQ(user.src_out, 0);
    EXPECT_EQ(user.dest_out, 3);
    const VQE::MVResourceSt& model = t.resources[1];
    EXPECT_EQ(model.from, VQE::MV_RESOURCE_FROM_MODEL);
    EXPECT_EQ(model.content, "v.mp4");
    EXPECT_EQ(model.default_content, "d");
    EXPECT_EQ(model.resolution.w, 20);
    EXPECT_EQ(model.fill_mode, VQE::MV_FILL_MODE_ASPECT_FIT);
    EXPECT_EQ(model.src_in, 1);
    EXPECT_EQ(model.dest_in, 3);
    EXPECT_EQ(t.resources[2].from, VQE::MV_RESOURCE_FROM_NONE);
    EXPECT_EQ(t.resources[2].fill_mode, VQE::MV_FILL_MODE_UNSET);  // "fill_mode" inside "ts" is not read

    const auto paths = t.getRidPathMap();
    EXPECT_EQ(paths.at(2), "v.mp4");
    EXPECT_EQ(t.getPathRidMap().at("").size(), 2u);
}

TEST_F(MVParserTest, FailingResourceFailsTheTemplate) {
    for (const char* resource : {R"({"type": "img", "ts": {"dest_in": 0, "dest_out": 1}})",   // no rid
                                 R"({"rid": 1, "type": "img", "ts": {"dest_in": 0}})",        // no dest_out
                                 R"({"rid": 1, "type": "img"})"}) {                           // no ts
        scratch.writeTemplate(templateWith(std::string(R"("resources": [)") + resource + "]"));
        calv_test::LogCapture log;
        EXPECT_FALSE(parse()) << resource;
        EXPECT_EQ(log.levelOf("VQEMVParser::[Error] invalid resources"), kError) << resource;
    }
}

TEST_F(MVParserTest, ServerAlgorithmsGetRidsAboveTheRidSumAndJoinTheClipInputs) {
    scratch.writeTemplate(templateWith(R"("resources": [
        {"rid": 1, "type": "img", "from": "user", "ts": {"dest_in": 0, "dest_out": 1}},
        {"rid": 2, "type": "img", "from": "user", "ts": {"dest_in": 0, "dest_out": 1}}],
      "effects": [{"eid": 7, "type": "Filter", "path": "fx", "clips": [
        {"cid": 1, "in_ts": 0, "out_ts": 1, "inputs": [1], "extrals": {"k": 1},
         "algorithms": [{"rid": 1, "algorithmName": "matting", "maskMergeMode": "multiply", "targetAlignMode": "centerFill",
                         "resultType": 2, "paramJSON": "{}", "needCalculateBox": true}]},
        {"cid": 2, "in_ts": 1, "out_ts": 2, "inputs": [2],
         "algorithms": [{"rid": 2, "algorithmName": "faceDetect", "needServerExcute": false},
                        {"rid": 2, "algorithmName": "seg", "maskMergeMode": "odd"}]}]}])"));
    ASSERT_TRUE(parse());
    ASSERT_EQ(t.processors.size(), 2u);
    const auto& first = t.processors[0];
    EXPECT_EQ(first.featureId, 7);
    EXPECT_EQ(first.inputs, (std::vector<int>{1, 4}));
    ASSERT_EQ(first.algorithms.size(), 1u);
    EXPECT_EQ(first.algorithms[0].outRid, 4);
    EXPECT_EQ(first.algorithms[0].maskMergeMode, VQE::MV_MASK_MERGE_MULTIPLY);
    EXPECT_EQ(first.algorithms[0].targetAlignMode, VQE::MV_TARGET_ALIGN_CENTER_FILL);
    EXPECT_EQ(first.algorithms[0].resultType, 2);
    EXPECT_TRUE(first.algorithms[0].needCalculateBox);
    EXPECT_NE(first.extrals.find("\"k\""), std::string::npos);
    const auto& second = t.processors[1];
    EXPECT_EQ(second.inputs, (std::vector<int>{2, 5}));  // the local algorithm gets none
    ASSERT_EQ(second.algorithms.size(), 2u);
    EXPECT_EQ(second.algorithms[0].outRid, 0);
    EXPECT_EQ(second.algorithms[1].outRid, 5);
    EXPECT_EQ(second.algorithms[1].maskMergeMode, VQE::MV_MASK_MERGE_NONE);
    EXPECT_EQ(second.algorithms[1].targetAlignMode, VQE::MV_TARGET_ALIGN_ORIGIN);
    // An absent mask is the folder itself.
    EXPECT_EQ(first.algorithms[0].defaultMask, scratch.dir() + "/");
}

TEST_F(MVParserTest, FailingClipEndsItsEffectsClipsAndKeepsTheEarlierOnes) {
    scratch.writeTemplate(templateWith(R"("effects": [
        {"eid": 1, "type": "Filter", "path": "a", "clips": [
            {"in_ts": 0, "out_ts": 1, "inputs": []},
            {"in_ts": 1, "inputs": []},
            {"in_ts": 2, "out_ts": 3, "inputs": []}]},
        {"eid": 2, "type": "Filter", "path": "b", "clips": [
            {"in_ts": 0, "out_ts": 1, "inputs": [], "algorithms": [{"algorithmName": "x"}, {"rid": 1}]}]}])"));
    calv_test::LogCapture log;
    ASSERT_TRUE(parse());
    ASSERT_EQ(t.features.size(), 2u);
    ASSERT_EQ(t.processors.size(), 1u);
    EXPECT_EQ(t.processors[0].out_ts, 1);
    EXPECT_EQ(log.count("VQEMVParser::[Error] parse clip error"), 2);
    EXPECT_EQ(log.levelOf("VQEMVParser::parseEffectClips   --- algorithm rid is lost"), kError);
}

TEST_F(MVParserTest, FailingElementsOfTheOtherArraysFailTheTemplate) {
    const struct {
        const char* members;
        const char* key;
    } cases[] = {
        {R"("effects": [{"eid": 1, "type": "Filter"}])", "effects"},
        {R"("postprocessors": [{"type": "Filter", "path": "p", "clips": [{"in_ts": 0}]}])", "postprocessors"},
        {R"("preprocessors": [{"path": "p"}])", "preprocessors"},
        {R"("animations": [{"type": "2DSticker", "path": "s", "clips": []}])", "animations"},
        {R"("animations": [{"type": "2DStickerV3", "path": "s", "clips": [{"entityName": "e", "clipName": "c"}]}])",
         "animations"},
    };
    for (const auto& c : cases) {
        scratch.writeTemplate(templateWith(c.members));
        calv_test::LogCapture log;
        EXPECT_FALSE(parse()) << c.members;
        EXPECT_EQ(log.levelOf(std::string("VQEMVParser::[Error] invalid ") + c.key), kError) << c.members;
    }
}

TEST_F(MVParserTest, ProcessorsAnimationsAndEngineConfiguration) {
    scratch.writeTemplate(templateWith(R"("lustrin_tag": {"calvorine_config": {"a": 1}},
        "postprocessors": [{"type": "Filter", "path": "post", "clips": [{"in_ts": 0, "out_ts": 4}]}],
        "preprocessors": [{"type": "Filter", "path": "pre"}],
        "animations": [{"type": "2DStickerV3", "path": "s", "clips": [
            {"entityName": "e", "clipName": "c", "loopCount": 2, "startTime": 1.5, "speed": 3}]}],
        "resolution_scale": true)"),
                          R"({"postFilters": [{"type": "Filter", "path": "post2"}], "Graphs": [1, 2]})");
    ASSERT_TRUE(parse());
    ASSERT_EQ(t.postprocessors.size(), 2u);
    EXPECT_EQ(t.postprocessors[0].kind, VQE::MV_FILTER_POSTPROCESSOR);
    EXPECT_EQ(t.postprocessors[0].clips.size(), 1u);
    EXPECT_EQ(t.postprocessors[1].path, "post2");
    ASSERT_EQ(t.preprocessors.size(), 1u);
    EXPECT_EQ(t.preprocessors[0].kind, VQE::MV_FILTER_PREPROCESSOR);
    ASSERT_EQ(t.animations.size(), 1u);
    ASSERT_EQ(t.animations[0].clips.size(), 1u);
    EXPECT_EQ(t.animations[0].clips[0].speed, 3);
    EXPECT_EQ(t.animations[0].clips[0].loopCount, 2);
    EXPECT_EQ(t.animations[0].clips[0].startTime, 1.5);
    EXPECT_TRUE(t.resolution_scale);
    EXPECT_TRUE(t.graphs.empty());
    // The inner object's printed text wrapped as a string member.
    ASSERT_FALSE(t.engineConfig.empty());
    EXPECT_NE(t.engineConfig.find("\"calvorine_config\""), std::string::npos);
    EXPECT_NE(t.engineConfig.find("\\\"a\\\""), std::string::npos) << t.engineConfig;
}

// ---- preprocess.json ------------------------------------------------------------------

const char* kTwoClips = R"("resources": [
        {"rid": 1, "type": "bgimg", "from": "user", "ts": {"dest_in": 0, "dest_out": 1}},
        {"rid": 2, "type": "img", "from": "user", "ts": {"dest_in": 0, "dest_out": 1}}],
    "effects": [{"eid": 7, "type": "Filter", "path": "a", "clips": [
        {"cid": 1, "in_ts": 0, "out_ts": 1, "inputs": [1]}, {"cid": 2, "in_ts": 1, "out_ts": 2, "inputs": [2]}]}])";

TEST_F(MVParserTest, PreprocessAlgorithmsAttachToClipsOrTheTemplate) {
    scratch.writeTemplate(templateWith(kTwoClips), R"({"algorithms": [
        {"clip": "7#2", "rid": 2, "outRid": 20, "algorithmName": "matting"},
        {"startTime": 0.5, "endTime": 1.5, "rid": 1, "algorithmName": "faceDetect", "needServerExcute": false}]})");
    ASSERT_TRUE(parse());
    ASSERT_EQ(t.processors[1].algorithms.size(), 1u);
    EXPECT_EQ(t.processors[1].algorithms[0].outRid, 20);
    EXPECT_FALSE(t.processors[1].algorithms[0].hasTimeRange);
    EXPECT_TRUE(t.processors[0].algorithms.empty());
    ASSERT_EQ(t.algorithms.size(), 1u);
    EXPECT_TRUE(t.algorithms[0].hasTimeRange);
    EXPECT_EQ(t.algorithms[0].startTime, 0.5);
    EXPECT_EQ(t.algorithms[0].endTime, 1.5);
    EXPECT_FALSE(t.algorithms[0].isVideoInput);  // "bgimg" stays without "MVUploadVideo"
    EXPECT_EQ(t.algorithms[0].classNameHash(), 0xd7c33fa1e9bbec51ULL);
}

TEST_F(MVParserTest, ClipTextWithoutHashFailsThePreprocessPart) {
    scratch.writeTemplate(templateWith(kTwoClips), R"({"algorithms": [{"clip": "7-2", "rid": 2, "algorithmName": "m"}]})");
    calv_test::LogCapture log;
    EXPECT_FALSE(parse());
    EXPECT_EQ(log.levelOf("VQEMVParser::parsePreAlgorithm   --- base preprocessor config parsed failed"), kError);
    EXPECT_EQ(log.levelOf("VQEMVParser::[Error] invalid algorithms"), kError);
}

TEST_F(MVParserTest, UploadVideoTurnsBackgroundsIntoVideosBeforeTheVideoRidsAreTaken) {
    scratch.writeTemplate(templateWith(kTwoClips),
                          R"({"stickers": [{"startTime": 0, "endTime": 1, "rid": 1, "outRid": 9, "path": "st"}]})");
    scratch.write("extra.json", R"({"MVUploadVideo": true})");
    ASSERT_TRUE(parse());
    EXPECT_EQ(t.resources[0].type, "video");
    ASSERT_EQ(t.stickers.size(), 1u);
    EXPECT_TRUE(t.stickers[0].isVideoInput);
    EXPECT_EQ(t.stickers[0].path, scratch.dir() + "/st");
    EXPECT_FALSE(t.stickers[0].excuteContinuously);
    EXPECT_EQ(t.stickers[0].excuteTimes, 1);
    EXPECT_EQ(t.stickers[0].classNameHash(), 0xe5fe73ba617d4035ULL);

    scratch.write("extra.json", "{ not json");
    calv_test::LogCapture log;
    ASSERT_TRUE(parse());
    EXPECT_EQ(t.resources[0].type, "bgimg");
    EXPECT_EQ(log.levelOf("VQEMVParser::parseTemplateWithPath: extraJson " + scratch.dir() + "/extra.json parse fail"),
              VQEBasic::VQELog::callbackLevel(8));
}

TEST_F(MVParserTest, BaseKeyFailuresEndTheirArrayOnly) {
    const struct {
        const char* element;
        const char* line;
    } cases[] = {
        {R"({"startTime": 0, "endTime": 1, "algorithmName": "m"})", "preprocessor rid is lost"},
        {R"({"endTime": 1, "rid": 1, "algorithmName": "m"})", "satrt time parse fail"},
        {R"({"startTime": 0, "rid": 1, "algorithmName": "m"})", "end time parse fail"},
        {R"({"clip": 7, "rid": 1, "algorithmName": "m"})", "attached clip parse fail"},
    };
    for (const auto& c : cases) {
        scratch.writeTemplate(templateWith(kTwoClips),
                              std::string(R"({"algorithms": [{"startTime": 0, "endTime": 1, "rid": 2, "algorithmName": "a"}, )") +
                                  c.element +
                                  R"(, {"startTime": 0, "endTime": 1, "rid": 1, "algorithmName": "b"}]})");
        calv_test::LogCapture log;
        EXPECT_TRUE(parse()) << c.element;
        ASSERT_EQ(t.algorithms.size(), 1u) << c.element;  // the ones after it are dropped too
        EXPECT_EQ(t.algorithms[0].algorithmName, "a");
        EXPECT_EQ(log.levelOf(std::string("VQEMVParser::parseBasePreprocessor   --- ") + c.line), kError) << c.element;
    }
}

TEST_F(MVParserTest, KindFailuresFailThePreprocessPart) {
    const struct {
        const char* preprocess;
        const char* line;
    } cases[] = {
        {R"({"algorithms": [{"startTime": 0, "endTime": 1, "rid": 1}]})", "invalid algorithms"},
        {R"({"stickers": [{"startTime": 0, "endTime": 1, "rid": 1}]})", "parsePreSticker   --- sticker path is lost"},
        {R"({"stickers": [{"clip": "9#9", "rid": 1, "path": "s"}]})", "base preprocessor config parsed failed"},
        {R"({"preFilters": [{"type": "Filter"}]})", "invalid preFilters"},
        {R"({"postFilters": [{"path": "x"}]})", "invalid postFilters"},
    };
    for (const auto& c : cases) {
        scratch.writeTemplate(templateWith(kTwoClips), c.preprocess);
        calv_test::LogCapture log;
        EXPECT_FALSE(parse()) << c.preprocess;
        EXPECT_EQ(log.levelOf(c.line), kError) << c.preprocess << log.text();
    }
    scratch.writeTemplate(templateWith(kTwoClips), "{ broken");
    calv_test::LogCapture log;
    EXPECT_FALSE(parse());
    EXPECT_EQ(log.levelOf("VQEMVParser: cJson " + scratch.dir() + "/preprocess.json parse fail"), kError);
}

TEST_F(MVParserTest, MissingOutRidIsLoggedAndAccepted) {
    scratch.writeTemplate(templateWith(kTwoClips),
                          R"({"algorithms": [{"startTime": 0, "endTime": 1, "rid": 1, "algorithmName": "m"}]})");
    calv_test::LogCapture log;
    ASSERT_TRUE(parse());
    EXPECT_EQ(t.algorithms.size(), 1u);
    EXPECT_EQ(log.levelOf("VQEMVParser::parseBasePreprocessor   --- outRid is lost"), kError);
}

TEST(MVClipText, FindsTheFirstProcessorOfFeatureAndClip) {
    std::vector<VQE::MVProcessorSt> processors(3);
    processors[0].featureId = 7;
    processors[0].cid = 1;
    processors[1].featureId = 7;
    processors[1].cid = 2;
    processors[2].featureId = 0;
    processors[2].cid = 0;
    const struct {
        const char* text;
        int index;
    } cases[] = {{"7#2", 1}, {"7#1", 0}, {"7-2", -1}, {"x#y", 2}, {"#", 2}, {"8#1", -1}, {"7#2#3", 1}};
    for (const auto& c : cases) EXPECT_EQ(VQEMVParser::findClipIndexByIndicateStr(c.text, processors), c.index) << c.text;
}

// ---- bounds on what the folder holds ---------------------------------------------------------

TEST_F(MVParserTest, NamesLeavingTheFolderCountAsAbsent) {
    // A mask leaving the folder is the folder itself, as an absent one.
    scratch.writeTemplate(templateWith(kTwoClips),
                          R"({"algorithms": [{"startTime": 0, "endTime": 1, "rid": 1, "algorithmName": "m",
                              "defaultMask": "../x"}, {"startTime": 0, "endTime": 1, "rid": 1, "algorithmName": "m",
                              "defaultMask": "masks/../m.png"}]})");
    ASSERT_TRUE(parse());
    ASSERT_EQ(t.algorithms.size(), 2u);
    EXPECT_EQ(t.algorithms[0].defaultMask, scratch.dir() + "/");
    EXPECT_EQ(t.algorithms[1].defaultMask, scratch.dir() + "/m.png");

    const struct {
        std::string members;
        std::string preprocess;
        const char* line;
    } refused[] = {
        {kTwoClips, R"({"stickers": [{"startTime": 0, "endTime": 1, "rid": 1, "path": "../x"}]})",
         "sticker path is lost"},
        {R"("effects": [{"eid": 1, "type": "Filter", "path": "../x"}])", "", "invalid effects"},
        {R"("postprocessors": [{"type": "Filter", "path": "/etc"}])", "", "invalid postprocessors"},
        {R"("animations": [{"type": "2DStickerV3", "path": "a/../../x", "clips": []}])", "", "invalid animations"},
    };
    for (const auto& c : refused) {
        scratch.writeTemplate(templateWith(c.members), c.preprocess);
        calv_test::LogCapture log;
        EXPECT_FALSE(parse()) << c.members << c.preprocess;
        EXPECT_EQ(log.levelOf(c.line), kError) << c.line << log.text();
    }
}

TEST_F(MVParserTest, ArraysHoldAtMostAThousandElements) {
    const auto resources = [](int n) {
        std::string s = R"("resources": [)";
        for (int i = 0; i < n; ++i)
            s += std::string(i ? "," : "") + R"({"rid": 1, "type": "img", "ts": {"dest_in": 0, "dest_out": 1}})";
        return s + "]";
    };
    scratch.writeTemplate(templateWith(resources(1000)));
    ASSERT_TRUE(parse());
    EXPECT_EQ(t.resources.size(), 1000u);
    scratch.writeTemplate(templateWith(resources(1001)));
    calv_test::LogCapture log;
    EXPECT_FALSE(parse());
    EXPECT_EQ(log.levelOf("VQEMVParser::[Error] invalid resources"), kError);

    // An over-long "inputs" fails its clip.
    std::string inputs;
    for (int i = 0; i < 1001; ++i) inputs += std::string(i ? "," : "") + "1";
    scratch.writeTemplate(templateWith(R"("effects": [{"eid": 1, "type": "Filter", "path": "a", "clips": [
        {"in_ts": 0, "out_ts": 1, "inputs": [1]}, {"in_ts": 1, "out_ts": 2, "inputs": [)" + inputs + "]}]}]"));
    ASSERT_TRUE(parse());
    EXPECT_EQ(t.processors.size(), 1u);
}

TEST_F(MVParserTest, GeneratedRidsStayWithinTheIntRange) {
    scratch.writeTemplate(templateWith(R"("resources": [
        {"rid": 2147483647, "type": "img", "ts": {"dest_in": 0, "dest_out": 1}},
        {"rid": 2147483647, "type": "img", "ts": {"dest_in": 0, "dest_out": 1}}],
      "effects": [{"eid": 7, "type": "Filter", "path": "fx", "clips": [
        {"in_ts": 0, "out_ts": 1, "inputs": [1], "algorithms": [{"rid": 1, "algorithmName": "matting"}]},
        {"in_ts": 1, "out_ts": 2, "inputs": [1], "algorithms": [{"rid": 1, "algorithmName": "m", "needServerExcute": false}]}]}])"));
    calv_test::LogCapture log;
    ASSERT_TRUE(parse());
    ASSERT_EQ(t.processors.size(), 0u);  // the first clip fails and ends the effect's clips
    EXPECT_EQ(log.levelOf("VQEMVParser::parseEffectClips   --- no rid left for algorithm matting"), kError);
}

TEST_F(MVParserTest, OversizedTemplateFileIsUnreadable) {
    std::string big = templateWith(R"("pad": ")");
    big.pop_back();
    big += std::string(VQEMVParser::kMaxTemplateFileBytes, ' ') + "\"}";
    scratch.writeTemplate(big);
    calv_test::LogCapture log;
    EXPECT_FALSE(parse());
    EXPECT_EQ(log.levelOf("VQEMVParser: Template File " + scratch.dir() + " read error!!!"), kError);
}

TEST_F(MVParserTest, ExecutionCountsAndSidesAreBounded) {
    scratch.writeTemplate(templateWith(kTwoClips),
                          R"({"stickers": [{"startTime": 0, "endTime": 1, "rid": 1, "path": "s", "excuteTimes": 1000000000,
                              "excuteContinuously": true}]})");
    ASSERT_TRUE(parse());
    ASSERT_EQ(t.stickers.size(), 1u);
    EXPECT_EQ(t.stickers[0].excuteTimes, VQEMVParser::kMaxExcuteTimes);
    EXPECT_TRUE(t.stickers[0].excuteContinuously);

    for (const char* resolution : {R"({"w": -5, "h": 10})", R"({"w": 100000, "h": 10})", R"({"w": 10, "h": 100000})"}) {
        scratch.writeTemplate(R"({"version": "1", "resolution": )" + std::string(resolution) +
                              R"(, "resources": [{"rid": 1, "type": "img", "resolution": )" + resolution +
                              R"(, "ts": {"dest_in": 0, "dest_out": 1}}]})");
        calv_test::LogCapture log;
        ASSERT_TRUE(parse()) << resolution;
        EXPECT_EQ(t.resolution.w == 10 ? t.resolution.h : t.resolution.w, 0) << resolution;
        EXPECT_EQ(t.resources[0].resolution.w == 10 ? t.resources[0].resolution.h : t.resources[0].resolution.w, 0);
        EXPECT_EQ(log.count("VQEMVParser::[Error] invalid resolution"), 2) << resolution;
    }
}

TEST(MVExampleTemplate, ParsesIntoItsRecords) {
    MVTemplateSt t;
    t.templatePath = mv_test::exampleTemplate();
    ASSERT_TRUE(VQEMVParser::parseTemplateWithPath(t.templatePath, &t));
    EXPECT_EQ(t.resources.size(), 2u);
    EXPECT_EQ(t.features.size(), 2u);
    ASSERT_EQ(t.processors.size(), 2u);
    EXPECT_EQ(t.postprocessors.size(), 1u);
    EXPECT_EQ(t.algorithms.size(), 1u);
    EXPECT_FALSE(t.algorithms[0].needServerExcute);
    ASSERT_EQ(t.processors[1].stickers.size(), 1u);
    EXPECT_EQ(t.processors[1].stickers[0].excuteTimes, 2);
    EXPECT_EQ(t.resources[0].fill_mode, VQE::MV_FILL_MODE_ASPECT_FILL);
}

}  // namespace
