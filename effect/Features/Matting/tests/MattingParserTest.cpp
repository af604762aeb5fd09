// The matting package reader (defaults, failures, trigger, border clips,
// lookup table, line sequences, the log lines and their levels), the border
// helpers and the feature's keyed setters and clip calls.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "effect/Features/Matting/HeadSegFilter.h"
#include "effect/Features/Matting/MattingFeature.h"
#include "effect/Features/Matting/MattingFilter.h"
#include "effect/Features/Matting/MattingUtil.h"
#include "effect/Features/Matting/OutlineFilter.h"
#include "effect/Features/Matting/parser/MattingParser.h"
#include "effect/algorithm/HeadSegment/HeadSegmentAlgorithm.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/testing/LogCapture.h"

namespace VQE {
namespace {

struct Parsed {
    bool ok = false;
    std::unique_ptr<vqe_filter_matting_st> record;
};

Parsed parse(const char* json) {
    MattingParser parser;
    parser.setResourceDir("/pkg/matting/");
    Parsed p;
    p.record = std::make_unique<vqe_filter_matting_st>();
    cJSON* content = cJSON_Parse(json);
    p.ok = parser.parseContent(content, p.record.get());
    cJSON_Delete(content);
    return p;
}

int errorLevel() { return VQEBasic::VQELog::callbackLevel(6); }

// Lines that end with `text` (so "BORDER_LENGTH" does not count "BORDER_LENGTH_UNIT").
int linesEndingWith(const calv_test::LogCapture& log, const std::string& text) {
    int n = 0;
    for (std::string line : log.all()) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) ++n;
    }
    return n;
}
int infoLevel() { return VQEBasic::VQELog::callbackLevel(4); }

TEST(MattingParserTest, EmptyContentIsACommonRecordWithTheDefaults) {
    const Parsed p = parse("{}");
    ASSERT_TRUE(p.ok);
    const vqe_filter_matting_st& r = *p.record;
    EXPECT_EQ(r.filterType, "MattingTypeCommon");
    EXPECT_EQ(r.activeRect, (std::vector<double>{0, 0, 1, 1}));
    EXPECT_FALSE(r.border);
    EXPECT_FALSE(r.trigger);
    EXPECT_FALSE(r.lutFilter);
    EXPECT_FALSE(r.seqLines);
    EXPECT_FALSE(r.isDebug);
    EXPECT_FALSE(r.defaultInvisible);
    EXPECT_FALSE(r.reverseMask);
    EXPECT_FLOAT_EQ(r.indensity, 0.5f);
    EXPECT_FLOAT_EQ(r.bgBlendAlpha, 1.0f);
    EXPECT_FLOAT_EQ(r.bgGamma, 1.0f);
    EXPECT_FLOAT_EQ(r.maskBlurIndensity, 0.5f);
    EXPECT_FLOAT_EQ(r.headFactor, 1.3f);
    EXPECT_EQ(r.resourceDir, "/pkg/matting/");
}

TEST(MattingParserTest, ScalarKeysAreReadOnlyWithTheirType) {
    const Parsed p = parse(R"({"mattingType": "MattingSkySeg", "isDebug": true, "reverseMask": true,
        "bgBlendAlpha": 0.5, "bgGamma": 2.2, "maskBlurIndensity": 0, "defaultInvisible": true,
        "indensity": "strong", "headFactor": 2, "activeRect": [0.25, "x", 0.5, 0.75]})");
    ASSERT_TRUE(p.ok);
    const vqe_filter_matting_st& r = *p.record;
    EXPECT_EQ(r.filterType, "MattingSkySeg");
    EXPECT_TRUE(r.isDebug);
    EXPECT_TRUE(r.reverseMask);
    EXPECT_TRUE(r.defaultInvisible);
    EXPECT_FLOAT_EQ(r.bgBlendAlpha, 0.5f);
    EXPECT_FLOAT_EQ(r.bgGamma, 2.2f);
    EXPECT_FLOAT_EQ(r.maskBlurIndensity, 0.f);
    EXPECT_FLOAT_EQ(r.indensity, 0.5f);  // a string is not a float
    EXPECT_FLOAT_EQ(r.headFactor, 2.f);
    // Non-numeric elements are skipped; three values are stored as three.
    EXPECT_EQ(r.activeRect, (std::vector<double>{0.25, 0.5, 0.75}));
}

TEST(MattingParserTest, ConfigurationFailures) {
    struct Case {
        const char* name;
        const char* json;
        const char* message;  // logged at error level besides the parse failure
    } cases[] = {
        {"fps 0", R"({"border": {"type": 2, "fps": 0, "color": ["FF0000"]}})", "fps is not valid! 0.000000"},
        {"fps negative", R"({"border": {"type": 1, "fps": -1.5, "color": ["FF0000"]}})",
         "fps is not valid! -1.500000"},
        {"border without colours", R"({"border": {"type": 1, "fps": 1}})", nullptr},
        {"border without fps", R"({"border": {"type": 1, "color": ["FF0000"]}})", nullptr},
        {"type 3 without clips", R"({"border": {"type": 3, "fps": 1, "color": []}})", nullptr},
        {"lut without path", R"({"fliter": {"intensity": 0.5}})", nullptr},
        {"seq lines without fps", R"({"seqLines": {"lineClips": []}})", nullptr},
        {"seq lines without clips", R"({"seqLines": {"fps": 10}})", nullptr},
        {"second line clip without frameCount",
         R"({"seqLines": {"fps": 10, "lineClips": [{"frameCount": 5}, {"backColor": "FF0000"}]}})", nullptr},
    };
    for (const Case& c : cases) {
        calv_test::LogCapture log;
        const Parsed p = parse(c.json);
        EXPECT_FALSE(p.ok) << c.name;
        EXPECT_EQ(log.levelOf("Parser: Error: parse matting filter fail!!!!!"), errorLevel()) << c.name;
        if (c.message) {
            EXPECT_EQ(log.levelOf(c.message), errorLevel()) << c.name << "\n" << log.text();
        }
    }
}

TEST(MattingParserTest, NullRecordOrContentFails) {
    MattingParser parser;
    cJSON* content = cJSON_Parse("{}");
    vqe_base_filter_st other;
    EXPECT_FALSE(parser.parseContent(content, &other));
    EXPECT_FALSE(parser.parseContent(content, nullptr));
    vqe_filter_matting_st record;
    EXPECT_FALSE(parser.parseContent(nullptr, &record));
    cJSON_Delete(content);
    std::unique_ptr<vqe_protocol_param_st> made(parser.createProtocol());
    EXPECT_NE(dynamic_cast<vqe_filter_matting_st*>(made.get()), nullptr);
}

TEST(MattingParserTest, TriggerNeedsEveryAnimationKey) {
    const char* full = R"({"trigger": {"triggerType": 32, "triggerDelay": 2, "triggerLoop": 1, "triggerStop": true,
        "triggerKeep": false, "disableOnceTrigger": true, "animationEnabale": true, "animationDuration": 10,
        "animationAutoReverse": false, "animationKeyValues": [0, 1], "animationKeyTimes": [0, 10]}})";
    const Parsed p = parse(full);
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.record->trigger);
    EXPECT_EQ(p.record->trigger->actionMask, 32);
    EXPECT_EQ(p.record->trigger->delay, 2);
    EXPECT_TRUE(p.record->trigger->once);
    EXPECT_EQ(p.record->trigger->animationLength, 10);
    EXPECT_EQ(p.record->trigger->keyTimes, (std::vector<double>{0, 10}));

    const Parsed noTimes = parse(R"({"trigger": {"triggerType": 32, "triggerDelay": 2, "triggerLoop": 1,
        "triggerStop": true, "triggerKeep": false, "animationEnabale": true, "animationDuration": 10,
        "animationAutoReverse": false, "animationKeyValues": [0, 1]}})");
    ASSERT_TRUE(noTimes.ok);
    EXPECT_FALSE(noTimes.record->trigger);
}

TEST(MattingParserTest, BorderColoursAndClips) {
    calv_test::LogCapture log;
    const Parsed p = parse(R"({"border": {"type": 3, "fps": 0.5, "color": ["FF0000", 7, "nonsense", "0000FF"],
        "frameClips": [{"frameDir": "outline/", "framePrefix": "f_", "frameCount": 12, "frameInterval": 0.1,
                        "frameLoopCount": 2, "framePlayTime": 500, "borderWidthInPixel": 30,
                        "borderLengthInPixel": 8, "borderFrameLengthInUnit": 3, "borderFrameSpacingInUnit": 1,
                        "borderHidden": true, "contourType": 1, "contourStable": 0.5},
                       {}]}})");
    ASSERT_TRUE(p.ok) << log.text();
    ASSERT_TRUE(p.record->border);
    const vqe_matting_border_st& b = *p.record->border;
    EXPECT_EQ(b.type, 3);
    EXPECT_DOUBLE_EQ(b.fps, 0.5);
    ASSERT_EQ(b.colors.size(), 2u);  // the number and the unknown name are skipped
    EXPECT_FLOAT_EQ(b.colors[0].r, 1.f);
    EXPECT_FLOAT_EQ(b.colors[1].b, 1.f);
    ASSERT_EQ(b.frameClips.size(), 2u);  // the empty clip is appended too
    const vqe_border_frame_st& c = b.frameClips[0];
    EXPECT_EQ(c.frameDir, "/pkg/matting/outline/");
    EXPECT_EQ(c.framePrefix, "f_");
    EXPECT_EQ(c.frameCount, 12);
    EXPECT_FLOAT_EQ(c.frameInterval, 0.1f);
    EXPECT_EQ(c.frameLoopCount, 2);
    EXPECT_EQ(c.framePlayTime, 500);
    EXPECT_EQ(c.borderWidthInPixel, 30);
    EXPECT_EQ(c.borderLengthInPixel, 8);
    EXPECT_EQ(c.borderFrameLengthInUnit, 3);
    EXPECT_EQ(c.borderFrameSpacingInUnit, 1);
    EXPECT_TRUE(c.borderHidden);
    EXPECT_EQ(c.contourType, 1);
    EXPECT_FLOAT_EQ(c.contourStable, 0.5f);
    const vqe_border_frame_st& d = b.frameClips[1];
    EXPECT_EQ(d.frameDir, "");
    EXPECT_EQ(d.frameCount, 0);  // a clip without a count never draws
    EXPECT_FLOAT_EQ(d.frameInterval, 0.3f);
    EXPECT_EQ(d.borderWidthInPixel, 50);
    EXPECT_EQ(d.borderLengthInPixel, 10);
    EXPECT_EQ(d.borderFrameLengthInUnit, 1);
    EXPECT_FLOAT_EQ(d.contourStable, 0.98f);
    // One line per missing key of the empty clip, the play time at error level.
    const struct {
        const char* key;
        int level;
    } lines[] = {{"BORDER_FRAME_DIR", infoLevel()},      {"BORDER_FRAME_PREFIX", infoLevel()},
                 {"BORDER_FRAME_COUNT", infoLevel()},    {"BORDER_FRAME_INTERVAL", infoLevel()},
                 {"BORDER_FRAME_LOOP_CNT", infoLevel()}, {"BORDER_FRAME_PLAY_TIME", errorLevel()},
                 {"BORDER_WIDTH", infoLevel()},          {"BORDER_LENGTH", infoLevel()},
                 {"BORDER_LENGTH_UNIT", infoLevel()},    {"BORDER_SPACING_UNIT", infoLevel()},
                 {"BORDER_HIDDEN", infoLevel()}};
    for (const auto& line : lines) {
        const std::string text = std::string("MattingParser frameClips Error: ") + line.key;
        EXPECT_EQ(linesEndingWith(log, text), 1) << text;
        EXPECT_EQ(log.levelOf(text), line.level) << text;
    }
    EXPECT_TRUE(log.contains("Calvorine-960 [MattingParser.cpp "));
}

TEST(MattingParserTest, FrameDirLeavingThePackageIsRefused) {
    calv_test::LogCapture log;
    const Parsed p = parse(R"({"border": {"type": 3, "fps": 1, "color": ["FF0000"],
        "frameClips": [{"frameDir": "../../etc/", "frameCount": 3}, {"frameDir": "/abs/", "frameCount": 3}]}})");
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.record->border->frameClips.size(), 2u);
    for (const vqe_border_frame_st& clip : p.record->border->frameClips) {
        EXPECT_EQ(clip.frameDir, "");
        EXPECT_EQ(clip.frameCount, 3);
    }
}

TEST(MattingParserTest, LutFilterAndSeqLines) {
    calv_test::LogCapture log;
    const Parsed p = parse(R"({"fliter": {"path": "lut.png"},
        "seqLines": {"fps": 24, "paddingScale": 0.1, "smooth": 0.3, "fixedKeypoint": true,
                     "lineClips": [{"frameCount": 40, "backColor": "00FF00",
                                    "lineUnits": [{"startKey": 1, "endKey": 9, "startFrame": 2, "endFrame": 20,
                                                   "clockwise": true, "color": "FF0000", "hidden": true},
                                                  {}]}]}})");
    ASSERT_TRUE(p.ok) << log.text();
    ASSERT_TRUE(p.record->lutFilter);
    EXPECT_FLOAT_EQ(p.record->lutFilter->intensity, 1.f);
    EXPECT_EQ(p.record->lutFilter->path, "lut.png");
    ASSERT_TRUE(p.record->seqLines);
    const vqe_matting_seq_line_st& s = *p.record->seqLines;
    EXPECT_DOUBLE_EQ(s.fps, 24);
    EXPECT_EQ(s.borderWidthInPixel, 50);
    EXPECT_EQ(s.borderLengthInPixel, 10);
    EXPECT_FLOAT_EQ(s.paddingScale, 0.1f);
    EXPECT_FLOAT_EQ(s.smooth, 0.3f);
    EXPECT_TRUE(s.fixedKeypoint);
    ASSERT_EQ(s.lineClips.size(), 1u);
    const vqe_line_clip_st& clip = s.lineClips[0];
    EXPECT_EQ(clip.frameCount, 40);
    EXPECT_FLOAT_EQ(clip.backColor.g, 1.f);
    ASSERT_EQ(clip.lineUnits.size(), 2u);
    const vqe_line_unit_st& u = clip.lineUnits[0];
    EXPECT_EQ(u.startKey, 1);
    EXPECT_EQ(u.endKey, 9);
    EXPECT_EQ(u.startFrame, 2);
    EXPECT_EQ(u.endFrame, 20);
    EXPECT_TRUE(u.clockwise);
    EXPECT_TRUE(u.hidden);
    EXPECT_FLOAT_EQ(u.color.r, 1.f);
    EXPECT_EQ(u.width, 50);
    EXPECT_EQ(u.length, 10);
    EXPECT_EQ(u.progress, -1);
    // A unit lacking keys gets 0 for them, clockwise false, opaque black.
    const vqe_line_unit_st& e = clip.lineUnits[1];
    EXPECT_EQ(e.startKey, 0);
    EXPECT_EQ(e.endFrame, 0);
    EXPECT_FALSE(e.clockwise);
    EXPECT_FLOAT_EQ(e.color.a, 1.f);
    EXPECT_FLOAT_EQ(e.color.r, 0.f);
    for (const char* key : {"BORDER_WIDTH", "BORDER_LENGTH"})
        EXPECT_EQ(log.levelOf(std::string("MattingParser frameClips Error: ") + key), infoLevel()) << key;
    for (const char* key : {"SEQ_LINE_START_KEY", "SEQ_LINE_END_KEY", "SEQ_LINE_CLOCKWISE", "SEQ_LINE_COLOR",
                            "SEQ_LINE_HIDDEN"})
        EXPECT_EQ(linesEndingWith(log, std::string("MattingParser lineUnits Error: ") + key),
                  std::string(key).find("_KEY") != std::string::npos ? 2 : 1)
            << key;
}

TEST(MattingParserTest, LineClipColourFailuresAreLoggedAndDefaulted) {
    calv_test::LogCapture log;
    const Parsed p = parse(R"({"seqLines": {"fps": 1, "lineClips": [{"frameCount": 3, "backColor": "nope"},
                                                                      {"frameCount": 4}]}})");
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.record->seqLines->lineClips.size(), 2u);
    EXPECT_FLOAT_EQ(p.record->seqLines->lineClips[0].backColor.a, 1.f);
    EXPECT_EQ(log.count("MattingParser lineClips Error: SEQ_LINE_BACK_COLOR"), 2);
}

TEST(MattingUtilTest, FactorAndColourRange) {
    vqe_filter_matting_st record;
    EXPECT_FLOAT_EQ(MattingUtil::getFactor(nullptr, 1000), 0.f);
    EXPECT_FLOAT_EQ(MattingUtil::getFactor(&record, 1000), 0.f);
    record.border = std::make_unique<vqe_matting_border_st>();
    record.border->fps = 0.5;
    // 6.283 rather than 2π: one cycle every 2000.06 ms.
    for (int64_t t : {0ll, 250ll, 1000ll, 123456ll}) {
        const double expected = 0.5 + 0.5 * std::sin(0.5 * 6.283 / 1000.0 * static_cast<double>(t));
        EXPECT_NEAR(MattingUtil::getFactor(&record, t), expected, 1e-6) << t;
    }
    EXPECT_GT(std::fabs(MattingUtil::getFactor(&record, 2000000) - MattingUtil::getFactor(&record, 0)), 0.01f);

    const VRC::Color red(1.f, 0.f, 0.f, 1.f), blue(0.f, 0.f, 1.f, 1.f);
    struct Case {
        int type;
        std::vector<VRC::Color> colors;
        VRC::Color first, second;
    } cases[] = {
        {2, {red, blue}, red, blue}, {2, {red}, VRC::Color(), VRC::Color()}, {1, {blue, red}, blue, blue},
        {1, {}, VRC::Color(), VRC::Color()}, {3, {red, blue}, VRC::Color(), VRC::Color()},
    };
    for (const Case& c : cases) {
        record.border->type = c.type;
        record.border->colors = c.colors;
        const auto range = MattingUtil::getColorRange(&record);
        EXPECT_EQ(range.first.r, c.first.r) << c.type;
        EXPECT_EQ(range.first.b, c.first.b) << c.type;
        EXPECT_EQ(range.second.b, c.second.b) << c.type;
        EXPECT_EQ(range.second.a, 1.f) << c.type;
    }
}

TEST(MattingUtilTest, MaskSizesOutsideTheRecordAreRefused) {
    auto result = std::make_unique<algorithm_result_matting_st>();
    struct Case {
        int w, h;
        bool ok;
    } cases[] = {{64, 112, true}, {0, 10, false}, {-5, 10, false}, {400, 448, true}, {400, 449, false},
                 {0x10000, 0x10000, false}};
    for (const Case& c : cases) {
        result->mask_width = c.w;
        result->mask_height = c.h;
        int32_t w = 0, h = 0;
        EXPECT_EQ(MattingUtil::maskBytes(*result, w, h) != nullptr, c.ok) << c.w << "x" << c.h;
    }
    // The non-real-time mode reads the image buffer, bounded by its bytes.
    result->buffer_state = 1;
    result->image_buffer = std::make_shared<algorithm_image_result_buffer>();
    result->image_buffer->data.assign(20, 7);
    result->image_buffer->width = 5;
    result->image_buffer->height = 4;
    int32_t w = 0, h = 0;
    const uint8_t* bytes = MattingUtil::maskBytes(*result, w, h);
    ASSERT_EQ(bytes, result->image_buffer->data.data());
    EXPECT_EQ(w, 5);
    result->image_buffer->height = 5;
    EXPECT_EQ(MattingUtil::maskBytes(*result, w, h), nullptr);

    std::unique_ptr<algorithm_result_matting_st> fallback(MattingUtil::makeFallback(255));
    EXPECT_EQ(fallback->mask_width, 64);
    EXPECT_EQ(fallback->mask_height, 112);
    EXPECT_EQ(fallback->mask[7167], 255);
    EXPECT_EQ(fallback->mask[7168], 0);
}

TEST(MattingUtilTest, TagTableWalksFromTheHighestKey) {
    const auto& tags = MattingUtil::renderTargetTags();
    ASSERT_EQ(tags.size(), 15u);
    EXPECT_EQ(tags.begin()->second, "brighten");
    EXPECT_EQ(tags.rbegin()->second, "gammaFilter");
    EXPECT_EQ(tags.at(2000.f), "VQEGlobalFilterV2");
    EXPECT_EQ(tags.at(1000.7f), "LustrinBeautyFilter");
}

class MattingFeatureTest : public ::testing::Test {
protected:
    void SetUp() override { FeatureRegisterConfig::registerFeatures(); }
};

TEST_F(MattingFeatureTest, RegisteredTypesAndCreators) {
    std::unique_ptr<VQEBaseFeature> feature(VQEFeatureFactory::createFeature("Matting"));
    ASSERT_TRUE(feature);
    EXPECT_EQ(feature->getType(), "Matting");
    EXPECT_EQ(feature->initWithConfig(nullptr), -1);
    std::unique_ptr<BaseParser> parser(ParserFactory::getParser("Matting"));
    EXPECT_NE(dynamic_cast<MattingParser*>(parser.get()), nullptr);
    const struct {
        const char* type;
        const char* className;
    } built[] = {{"MattingTypeCommon", "MattingFilter"},
                 {"MattingTypeInvisibleHuman", "InvisibleHumanFilter"},
                 {"MattingSkySeg", "SkySegFilter"},
                 {"MattingHeadSeg", "HeadSegFilter"},
                 {"MattingTypeOutline", "OutlineFilter"},
                 {"MattingTypeOutlineUV", "OutlineUVFilter"},
                 {"MattingTypeOutlineSeq", "OutlineSeqFilter"}};
    for (const auto& b : built) {
        std::unique_ptr<VQEFilter> filter(VQEFilterFactory::createFilter(b.type));
        ASSERT_TRUE(filter) << b.type;
        EXPECT_STREQ(filter->getClassName(), b.className);
        EXPECT_EQ(filter->getTag(), b.type);
    }
}

TEST_F(MattingFeatureTest, KeyedSettersReachTheirFilterClassOnly) {
    MattingFeature feature;
    EXPECT_EQ(feature.setIntensity("OUTLINE_WIDTH", 0.25f), -1);  // no filter
    auto* outline = new OutlineUVFilter();
    feature.attachProtocol(outline);
    struct Case {
        const char* key;
        float value;
    } cases[] = {{"OUTLINE_WIDTH", 0.25f},         {"OUTLINE_LENGTH", 0.07f},
                 {"OUTLINE_HIDDEN", 0.004f},       {"OUTLINE_FRAME_LENGTH", 0.03f},
                 {"OUTLINE_FRAME_SPACING", 0.02f}, {"OUTLINE_FRAME_CLIPS_INDEX", 2.9f},
                 {"OUTLINE_FRAME_LOOP_COUNT", 3.7f}, {"OUTLINE_FRAME_PLAY_TIME", 1500.2f},
                 {"OUTLINE_CONTOUR_TYPE", 1.9f},   {"OUTLINE_CONTOUR_STABLE", 0.75f}};
    for (const Case& c : cases) EXPECT_EQ(feature.setIntensity(c.key, c.value), 0) << c.key;
    EXPECT_EQ(outline->getBorderWidth(), 25);
    EXPECT_EQ(outline->getBorderLength(), 7);
    EXPECT_FALSE(outline->getBorderHidden());  // 0.004 × 100 truncates to 0
    EXPECT_EQ(outline->getBorderFrameLengthUnit(), 3);
    EXPECT_EQ(outline->getBorderFrameSpacingUnit(), 2);
    EXPECT_EQ(outline->getFrameClip(), 0);  // no border record: clip 2 does not exist
    EXPECT_EQ(outline->getFrameLoopCount(), 3);
    EXPECT_EQ(outline->getFramePlayTime(), 1500);
    EXPECT_EQ(outline->getContourType(), 1);
    EXPECT_FLOAT_EQ(outline->getContourStable(), 0.75f);
    EXPECT_EQ(feature.setIntensity("OUTLINE_HIDDEN", 0.5f), 0);
    EXPECT_TRUE(outline->getBorderHidden());
    // The float form sets the width.
    EXPECT_EQ(feature.setIntensity(0.4f), 0);
    EXPECT_EQ(outline->getBorderWidth(), 40);
    // Keys of another class fail; unknown keys succeed and change nothing.
    EXPECT_EQ(feature.setIntensity("HEAD_SEG_FACTOR", 2.f), -1);
    EXPECT_EQ(feature.setIntensity("NO_SUCH_KEY", 2.f), 0);
    EXPECT_EQ(outline->getBorderWidth(), 40);
}

TEST_F(MattingFeatureTest, HeadKeysAndTheFloatFormOnOtherFilters) {
    MattingFeature feature;
    auto* head = new HeadSegFilter();
    feature.attachProtocol(head);
    EXPECT_EQ(feature.setIntensity("HEAD_SEG_FACTOR", 1.75f), 0);
    EXPECT_FLOAT_EQ(head->getFactor(), 1.75f);
    EXPECT_EQ(feature.setIntensity("HEAD_SEG_HEAD_INDEX", 1.6f), 0);
    EXPECT_EQ(head->getHeadIndex(), 1);
    EXPECT_EQ(HeadSegmentAlgorithm::FaceIndex.load(), 1);
    EXPECT_EQ(feature.setIntensity("HEAD_SEG_HEAD_INDEX", -1.f), 0);
    EXPECT_EQ(HeadSegmentAlgorithm::FaceIndex.load(), -1);
    // Not an outline filter: the inner call fails, the float form answers 0.
    EXPECT_EQ(feature.setIntensity("OUTLINE_WIDTH", 0.25f), -1);
    EXPECT_EQ(feature.setIntensity(0.25f), 0);
    HeadSegmentAlgorithm::FaceIndex.store(0);
}

TEST_F(MattingFeatureTest, ClipsReachOnlyTheLineSequenceFilter) {
    MattingFeature feature;
    feature.playClip(1, 2);  // no filter: nothing happens
    feature.resetClip();
    auto* seq = new OutlineSeqFilter();
    feature.attachProtocol(seq);
    feature.playClip(3, 2);
    EXPECT_TRUE(seq->playing());
    EXPECT_EQ(seq->loopsLeft(), 2);
    feature.resetClip();
    EXPECT_FALSE(seq->playing());
    EXPECT_EQ(seq->loopsLeft(), -1);
    MattingFeature common;
    common.attachProtocol(new MattingFilter());
    common.playClip(1, 1);
    common.resetClip();
}

}  // namespace
}  // namespace VQE
