// The controller's information, audio, algorithm-information, cache, record
// and beat operations.  A controller without an effect manager loads and
// describes templates without rendering, which is all these need.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/MusicVideo/VQEMVController.h"
#include "effect/Features/MusicVideo/parser/VQEMVParser.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVExternalResults.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocManager.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocessors.h"
#include "effect/Features/MusicVideo/tests/MVTestSupport.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::VQEMVController;

const int kError = VQEBasic::VQELog::callbackLevel(6);

std::vector<vqe_mv_resource_base_info_st> material(const std::vector<const char*>& paths) {
    std::vector<vqe_mv_resource_base_info_st> out;
    for (const char* p : paths) out.push_back({const_cast<char*>(p), const_cast<char*>("img"), 0});
    return out;
}

class MVControllerInfo : public ::testing::Test {
protected:
    int loadExample(const std::vector<const char*>& paths = {"/app/1.png", "/app/2.png"}) {
        const auto m = material(paths);
        return controller.setTemplatePathAndResources(mv_test::exampleTemplate().c_str(), m.data(), int(m.size()));
    }
    void TearDown() override {
        VQE::VQEMVParser::releaseMVInfoEntries(&info);
        delete[] info.audioPath;
    }
    VQEMVController controller{nullptr};
    vqe_mv_info_st info{};
};

// ---- information record

TEST_F(MVControllerInfo, InformationNeedsARecordAndATemplate) {
    calv_test::LogCapture log;
    EXPECT_EQ(controller.generateMVInfo(nullptr), -1003);
    EXPECT_EQ(log.levelOf("VQEMVController[Error]:: generateMVInfo get info is null!"), kError);
    info.width = 5;
    info.fps = 99;
    EXPECT_EQ(controller.generateMVInfo(&info), -1004);
    // The header was reset to the defaults first.
    EXPECT_EQ(info.fps, 30);
    EXPECT_EQ(info.width, 720);
    EXPECT_EQ(info.height, 1280);
    EXPECT_EQ(info.entries, nullptr);
}

TEST_F(MVControllerInfo, ExampleTemplateEntriesAndPlaceholder) {
    ASSERT_EQ(loadExample(), 0);
    ASSERT_EQ(controller.generateMVInfo(&info), 0);
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(info.fps, 30);
    EXPECT_EQ(info.audioType, 0);
    EXPECT_FLOAT_EQ(info.audioRangeEnd, 4.f);
    EXPECT_EQ(std::string(info.audioPath), mv_test::exampleTemplate() + "/");
    ASSERT_EQ(info.entryCount, 3);
    EXPECT_EQ(info.entries[0].rid, -1);  // the placeholder
    EXPECT_EQ(info.entries[1].rid, 1);
    EXPECT_STREQ(info.entries[1].content, "/app/1.png");
    EXPECT_EQ(info.entries[2].rid, 2);
    EXPECT_DOUBLE_EQ(info.entries[2].timelineStart, 2.0);
    calv_test::LogCapture log;
    VQE::printMVInfo("example", &info);
    EXPECT_TRUE(log.contains("example mvinfo=----- MVInfo -------")) << log.text();
    EXPECT_TRUE(log.contains("count=3 resolution=48,32 fps30")) << log.text();
    EXPECT_TRUE(log.contains("rid=2, rs=")) << log.text();
}

// ---- audio

TEST_F(MVControllerInfo, MusicLengthStretchesTheTemplateAndNormalisesTheFirstCurve) {
    ASSERT_EQ(loadExample(), 0);
    ASSERT_EQ(controller.generateMVInfo(&info), 0);
    vqe_mv_audio_base_properties_info_st points[3] = {};
    const float values[3] = {2.f, 6.f, 4.f};
    for (int i = 0; i < 3; ++i) {
        points[i].time = float(i);
        points[i].value = values[i];
        points[i].time2 = float(i) + 0.5f;
        points[i].value2 = 10.f * float(i);
    }
    calv_test::LogCapture log;
    ASSERT_EQ(controller.updateMVInfowithAudio(&info, points, 3, 2, 2, 10.f), 0);
    EXPECT_EQ(log.levelOf("VQEMVController updateMVInfowithAudio audioType=2 audioTimeLength=10.000000"), kError);
    const VQE::MVDescriptor* d = controller.descriptor();
    EXPECT_GE(d->duration, 10.0);
    for (const auto& r : d->resources) EXPECT_GE(r.dest_out, 10.0);
    for (const auto& p : d->processors) EXPECT_GE(p.out_ts, 10.0);
    EXPECT_GE(controller.timeRanges().back(), 10.0);
    for (int i = 0; i < info.entryCount; ++i) {
        EXPECT_DOUBLE_EQ(info.entries[i].timelineStart, 0.0);
        EXPECT_DOUBLE_EQ(info.entries[i].timelineEnd, 10.0);
        EXPECT_DOUBLE_EQ(info.entries[i].sourceEnd, 4.0);
    }
    // The cache keeps the raw values; min starts at 0, so 2, 6, 4 -> 1/3, 1, 2/3.
    vqe_mv_info_cache_c_st* cache = nullptr;
    controller.getMVInfoCache(&cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->audioType, 2);
    EXPECT_EQ(cache->audioPointCount, 3);
    EXPECT_EQ(cache->audioPointCount2, 2);
    EXPECT_FLOAT_EQ(cache->audioPoints[1].value, 6.f);
    EXPECT_FLOAT_EQ(cache->audioPoints[1].value2, 10.f);
    EXPECT_FLOAT_EQ(cache->audioPoints[2].value2, 0.f);  // beyond the second count
    VQEMVController::releaseMVInfoCache(&cache);
    EXPECT_EQ(cache, nullptr);
}

TEST_F(MVControllerInfo, AudioWithoutTemplateOrRecordStoresTheCurvesAndAnswersNoDescriptor) {
    vqe_mv_audio_base_properties_info_st points[2] = {};
    points[0].value = 3.f;
    points[1].value = 3.f;
    EXPECT_EQ(controller.updateMVInfowithAudioCache(points, 2, 0, 2, 5.f), -1004);
    ASSERT_EQ(loadExample(), 0);
    EXPECT_EQ(controller.updateMVInfowithAudio(nullptr, points, 2, 0, 1, 5.f), -1004);
    // Not type 2: nothing is stretched.
    EXPECT_EQ(controller.updateMVInfowithAudioCache(points, 2, 0, 1, 50.f), 0);
    EXPECT_LT(controller.descriptor()->duration, 5.0);
    // Negative counts count as 0.
    EXPECT_EQ(controller.updateMVInfowithAudioCache(points, -4, -1, 1, 5.f), 0);
    vqe_mv_info_cache_c_st* cache = nullptr;
    controller.getMVInfoCache(&cache);
    EXPECT_EQ(cache->audioPointCount, 0);
    EXPECT_EQ(cache->audioPointCount2, 0);
    VQEMVController::releaseMVInfoCache(&cache);
}

// ---- the cache

TEST_F(MVControllerInfo, CacheReportsTheLastLoadAndTheRequestedSize) {
    ASSERT_EQ(loadExample({"/a.png", "/b.png", "/c.png"}), 0);
    ASSERT_EQ(loadExample({"/x.png"}), 0);
    controller.setLoadResourceTimeoutUs(100);
    controller.setResolution(640, 360);
    calv_test::LogCapture log;
    controller.setResolution(0, 100);
    EXPECT_EQ(log.levelOf("VQEMVController::setResolution:width or height is less than 0."), kError);
    vqe_mv_info_cache_c_st* cache = nullptr;
    controller.getMVInfoCache(&cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(std::string(cache->templatePath), mv_test::exampleTemplate());
    EXPECT_EQ(cache->hasLoadTimeout, 1);
    ASSERT_EQ(cache->resourceCount, 1);
    EXPECT_STREQ(cache->resources[0].path, "/x.png");
    EXPECT_STREQ(cache->resources[0].type, "img");
    EXPECT_EQ(cache->width, 640);
    EXPECT_EQ(cache->height, 360);
    EXPECT_EQ(cache->resourceDurations, nullptr);
    EXPECT_FLOAT_EQ(cache->variableDuration, -1.f);
    VQEMVController::releaseMVInfoCache(&cache);
}

TEST_F(MVControllerInfo, CacheCopiesAtMostItsBufferOfPoints) {
    std::vector<vqe_mv_audio_base_properties_info_st> points(7000);
    for (size_t i = 0; i < points.size(); ++i) points[i].value = float(i);
    controller.updateMVInfowithAudioCache(points.data(), 7000, 7000, 1, 1.f);
    vqe_mv_info_cache_c_st* cache = nullptr;
    controller.getMVInfoCache(&cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->audioPointCount, 7000);  // the count as given; the buffer holds 6000
    EXPECT_FLOAT_EQ(cache->audioPoints[5999].value, 5999.f);
    VQEMVController::releaseMVInfoCache(&cache);
}

// ---- algorithm information

constexpr const char* kAlgorithms = R"({"version": "1.0", "placeholder": "p.png", "fps": 25,
  "resolution": {"w": 64, "h": 48},
  "resources": [
    {"rid": 1, "type": "img", "from": "user", "content": "u1", "ts": {"dest_in": 0, "dest_out": 2}},
    {"rid": 2, "type": "img", "from": "user", "content": "u2", "ts": {"dest_in": 0, "dest_out": 2}}],
  "effects": [{"eid": 7, "type": "Filter", "path": "fx", "clips": [
    {"cid": 1, "in_ts": 0, "out_ts": 1, "inputs": [1],
     "algorithms": [{"rid": 1, "algorithmName": "matting", "resultType": -1, "paramJSON": "{\"a\":1}"},
                    {"rid": 1, "algorithmName": "matting", "resultType": 2},
                    {"rid": 1, "algorithmName": "faceDetect", "needServerExcute": false}]},
    {"cid": 2, "in_ts": 1, "out_ts": 2, "inputs": [2],
     "algorithms": [{"rid": 2, "algorithmName": "seg", "resultType": 7}]}]}]})";

TEST_F(MVControllerInfo, AlgorithmsAreGroupedByResourcePath) {
    mv_test::ScratchFolder scratch;
    scratch.writeTemplate(kAlgorithms);
    vqe_mv_algorithm_config* out = nullptr;
    controller.getMVAlgorithmInfo(&out);
    EXPECT_EQ(out, nullptr);  // no template
    // Two resources sharing one path make one group.
    const auto m = material({"/same.png", "/same.png"});
    ASSERT_EQ(controller.setTemplatePathAndResources(scratch.dir().c_str(), m.data(), 2), 0);
    controller.getMVAlgorithmInfo(&out);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->groupCount, 1);
    EXPECT_STREQ(out->groups[0].resourcePath, "/same.png");
    ASSERT_EQ(out->groups[0].itemCount, 3);  // the second "matting" is dropped
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        const vqe_mv_algorithm_item_st& item = out->groups[0].items[i];
        names.insert(item.algorithmName);
        if (std::string(item.algorithmName) == "matting") {
            EXPECT_EQ(item.resultType, 4);  // -1 clamps to 4
            EXPECT_STREQ(item.paramJSON, "{\"a\":1}");
            EXPECT_EQ(item.needServerExcute, 1);
        }
        if (std::string(item.algorithmName) == "seg") EXPECT_EQ(item.resultType, 4);  // 7 clamps to 4
        if (std::string(item.algorithmName) == "faceDetect") {
            EXPECT_EQ(item.needServerExcute, 0);
            EXPECT_EQ(item.paramJSON, nullptr);
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"matting", "faceDetect", "seg"}));
    // A filled record is released before it is filled again.
    controller.getMVAlgorithmInfo(&out);
    ASSERT_NE(out, nullptr);
    VQEMVController::releaseMVAlgoritmInfo(&out);
    EXPECT_EQ(out, nullptr);
    VQEMVController::releaseMVAlgoritmInfo(&out);  // null: nothing
    VQEMVController::releaseMVAlgoritmInfo(nullptr);
}

TEST_F(MVControllerInfo, AlgorithmConfigWithPathLeavesTheControllerAlone) {
    mv_test::ScratchFolder scratch;
    scratch.writeTemplate(kAlgorithms);
    vqe_mv_algorithm_config* out = nullptr;
    ASSERT_EQ(VQEMVController::getAlgorithmConfigWithPath(scratch.dir(), {"/p1.png", "/p2.png"}, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->groupCount, 2);
    VQEMVController::releaseMVAlgoritmInfo(&out);
    EXPECT_EQ(controller.descriptor(), nullptr);
    EXPECT_EQ(controller.templatePath(), "");
    calv_test::LogCapture log(0);
    EXPECT_EQ(VQEMVController::getAlgorithmConfigWithPath(scratch.dir() + "/absent", {}, &out), -1002);
    EXPECT_TRUE(log.contains("VQEMVController::getAlgorithmConfigWithPath: error.")) << log.text();
    EXPECT_EQ(out, nullptr);
}

// ---- integrity

TEST(MVControllerIntegrity, FolderCompleteness) {
    mv_test::ScratchFolder scratch;
    calv_test::LogCapture log;
    EXPECT_FALSE(VQEMVController::checkoutResourceIntegrity(scratch.dir()));
    EXPECT_TRUE(log.contains(scratch.dir() + "/config.json not exist")) << log.text();
    EXPECT_TRUE(VQEMVController::checkoutResourceIntegrity(mv_test::exampleTemplate()));

    scratch.write("config.json", "{}");
    scratch.write("data.json", "{}");
    EXPECT_FALSE(VQEMVController::checkoutResourceIntegrity(scratch.dir()));
    EXPECT_EQ(log.levelOf(scratch.dir() + "/user_data.json not exist"), kError);
    scratch.write("user_data.json", "{}");
    EXPECT_TRUE(VQEMVController::checkoutResourceIntegrity(scratch.dir()));

    // Without data.json the template must parse and its model files exist.
    mv_test::ScratchFolder model;
    model.writeTemplate(R"({"version": "1.0", "resolution": {"w": 8, "h": 8}, "resources": [
        {"rid": 1, "type": "img", "from": "model", "content": "m.png", "ts": {"dest_in": 0, "dest_out": 1}}]})");
    EXPECT_FALSE(VQEMVController::checkoutResourceIntegrity(model.dir()));
    EXPECT_TRUE(log.contains(model.dir() + "/m.png not exist")) << log.text();
    model.write("m.png", "x");
    EXPECT_TRUE(VQEMVController::checkoutResourceIntegrity(model.dir()));
    model.write("template.json", "{not json");
    EXPECT_FALSE(VQEMVController::checkoutResourceIntegrity(model.dir()));
}

// ---- records

struct Window {
    double start, end;
};

std::vector<Window> windows(const std::vector<VQE::MVRecordItem>& items) {
    std::vector<Window> out;
    for (const auto& i : items) out.push_back({i.start, i.end});
    return out;
}

TEST_F(MVControllerInfo, HighlightsArePlacedBeforeTheRecords) {
    controller.setMVRecordParam(R"([
        {"event": "r1", "score": 1, "ts": {"start": 0, "end": 4}, "content": {"k": 1}},
        {"event": "r2", "score": 1, "ts": {"start": 4, "end": 8}},
        {"event": "h5", "score": 5, "timestamp": 1.0},
        {"event": "h9", "score": 9, "timestamp": 5.0},
        {"event": "h7", "score": 7, "timestamp": 7.9, "ggSegCnt": 2}])");
    const auto& items = controller.recordItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].event, "h9");
    EXPECT_EQ(items[1].event, "h7");
    EXPECT_EQ(items[2].event, "r1");
    EXPECT_EQ(items[3].event, "r2");
    EXPECT_EQ(items[2].content, R"({"k":1})");
    EXPECT_DOUBLE_EQ(items[0].start, 4.5);  // centred
    EXPECT_DOUBLE_EQ(items[0].end, 5.5);
    EXPECT_DOUBLE_EQ(items[1].start, 7.0);  // against the range's end
    EXPECT_DOUBLE_EQ(items[1].end, 8.0);
    EXPECT_EQ(items[1].segmentCount, 2);
}

TEST_F(MVControllerInfo, FillersAndWindows) {
    // No highlight and three records: fillers at the records' starts.
    controller.setMVRecordParam(R"([{"ts": {"start": 1, "end": 2}}, {"ts": {"start": 3, "end": 5}},
                                     {"ts": {"start": 6, "end": 9}}])");
    auto w = windows(controller.recordItems());
    ASSERT_EQ(w.size(), 6u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(w[k].start, w[3 + k].start);
        EXPECT_DOUBLE_EQ(w[k].end, w[3 + k].start + 1.0);
    }
    // One record or none: fillers [0, 1].
    for (const char* json : {R"([{"ts": {"start": 4, "end": 9}}])", "[]"}) {
        controller.setMVRecordParam(json);
        w = windows(controller.recordItems());
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(w[k].start, 0.0) << json;
            EXPECT_DOUBLE_EQ(w[k].end, 1.0) << json;
        }
    }
    // A highlight 0.2 after its range's start with ggDuration 2: [start, start + 2].
    controller.setMVRecordParam(R"([{"ts": {"start": 3, "end": 9}},
                                     {"score": 1, "timestamp": 3.2, "ggDuration": 2, "ggSegCnt": 1}])");
    w = windows(controller.recordItems());
    ASSERT_EQ(w.size(), 2u);
    EXPECT_DOUBLE_EQ(w[0].start, 3.0);
    EXPECT_DOUBLE_EQ(w[0].end, 5.0);
    // Outside every range: centred on its time and moved right to start at 0.
    controller.setMVRecordParam(R"([{"score": 1, "timestamp": 0.2, "ggDuration": 2, "ggSegCnt": 1}])");
    w = windows(controller.recordItems());
    ASSERT_EQ(w.size(), 1u);
    EXPECT_DOUBLE_EQ(w[0].start, 0.0);
    EXPECT_DOUBLE_EQ(w[0].end, 2.0);
    controller.setMVRecordParam(R"([{"score": 1, "timestamp": 20, "ggSegCnt": 1}])");
    w = windows(controller.recordItems());
    EXPECT_DOUBLE_EQ(w[0].start, 19.5);
    EXPECT_DOUBLE_EQ(w[0].end, 20.5);
}

TEST_F(MVControllerInfo, SegmentCountIsBoundedAndBadJsonKeepsTheItems) {
    controller.setMVRecordParam(R"([{"score": 1, "timestamp": 1, "ggSegCnt": -1}])");
    EXPECT_TRUE(controller.recordItems().empty());
    controller.setMVRecordParam(R"([{"score": 1, "timestamp": 1, "ggSegCnt": 1000000000}])");
    EXPECT_EQ(controller.recordItems().size(), size_t(VQEMVController::kMaxHighlightCount));
    calv_test::LogCapture log;
    controller.setMVRecordParam("not json");
    controller.setMVRecordParam(nullptr);
    EXPECT_EQ(log.levelOf("VQEMVLayerAnimationManager::setMVRecordParam content cJson parse fail."), kError);
    EXPECT_EQ(controller.recordItems().size(), size_t(VQEMVController::kMaxHighlightCount));
}

TEST_F(MVControllerInfo, RecordsReachTheNextTemplateLoad) {
    controller.setMVRecordParam(R"([{"event": "r", "ts": {"start": 0, "end": 4}, "content": {"x": 2}},
                                     {"score": 1, "timestamp": 1, "ggSegCnt": 1}])");
    ASSERT_EQ(loadExample(), 0);
    EXPECT_EQ(controller.descriptor()->recordItems.size(), 2u);
    EXPECT_EQ(controller.getMVRecordParamItem(), "");  // nothing positioned yet
}

// ---- beats and the rest

TEST_F(MVControllerInfo, BeatsAreCopied) {
    float times[3] = {0.5f, 1.f, 1.5f};
    int values[3] = {1, 2, 3};
    controller.setMVBeatParam(times, values, 3);
    times[0] = 9.f;  // a copy, not the app's array
    EXPECT_EQ(controller.getBeatNum(), 3);
    EXPECT_EQ(controller.getBeatTimes(), (std::vector<float>{0.5f, 1.f, 1.5f}));
    EXPECT_EQ(controller.getBeatValues(), (std::vector<int>{1, 2, 3}));
    controller.setMVBeatParam(nullptr, values, 3);
    controller.setMVBeatParam(times, values, 0);
    EXPECT_EQ(controller.getBeatNum(), 3);
    vqe_mv_text_replace_info_st text{&times, 5};
    controller.getTemplateTextRepaceInfo(&text);
    EXPECT_EQ(text.items, nullptr);
    EXPECT_EQ(text.count, 0);
}

TEST_F(MVControllerInfo, LoadingRulesWithoutRendering) {
    calv_test::LogCapture log;
    EXPECT_EQ(controller.setTemplatePathAndResources(nullptr, nullptr, 0), -1001);
    EXPECT_EQ(controller.setTemplatePathAndResources("", nullptr, 0), -1001);
    mv_test::ScratchFolder broken;
    broken.writeTemplate("{broken");
    // A broken template is dropped: the retry parses (and fails) again.
    EXPECT_EQ(controller.setTemplatePathAndResources(broken.dir().c_str(), nullptr, 0), -1002);
    EXPECT_EQ(controller.setTemplatePathAndResources(broken.dir().c_str(), nullptr, 0), -1002);
    EXPECT_EQ(controller.parseCount(), 2);
    EXPECT_EQ(log.count("VQEMVController[Error]:: parseTemplate failed!"), 2);
    EXPECT_EQ(controller.descriptor(), nullptr);
    // One folder loaded twice with other material: one parse, two descriptors.
    ASSERT_EQ(loadExample({"/a.png", "/b.png"}), 0);
    const std::string first = controller.descriptor()->resources[0].content;
    ASSERT_EQ(loadExample({"/c.png", "/d.png"}), 0);
    EXPECT_EQ(controller.parseCount(), 3);
    EXPECT_NE(controller.descriptor()->resources[0].content, first);
    EXPECT_EQ(controller.descriptor()->resources[0].content, "/c.png");
    EXPECT_EQ(controller.currentTimeRangeIndex(), -1);
    EXPECT_EQ(controller.builtTimeRangeIndex(), -1);
    // Keys: template-level algorithms are not searched.
    EXPECT_EQ(controller.getMVAlgorithmResultKey(1, "faceDetect"), "NULL");
}

TEST_F(MVControllerInfo, ResultKeysOfClipAlgorithms) {
    EXPECT_EQ(controller.getMVAlgorithmResultKey(1, "matting"), "NULL");
    mv_test::ScratchFolder scratch;
    scratch.writeTemplate(kAlgorithms);
    ASSERT_EQ(controller.setTemplatePathAndResources(scratch.dir().c_str(), nullptr, 0), 0);
    EXPECT_EQ(controller.getMVAlgorithmResultKey(1, "matting"), "1-matting-1");
    EXPECT_EQ(controller.getMVAlgorithmResultKey(1, "faceDetect"), "1-faceDetect-0");
    EXPECT_EQ(controller.getMVAlgorithmResultKey(2, "matting"), "NULL");
    EXPECT_EQ(controller.getMVAlgorithmResultKey(1, "seg"), "NULL");
}

TEST(MVPreprocManager, ResultTypesChooseTheServerPreprocessors) {
    using VQE::VQEMVPreprocManager;
    const struct {
        int type;
        bool texture, json;
    } rows[] = {{0, true, false}, {1, false, false}, {2, true, true}, {3, false, true},
                {4, false, true}, {5, false, false}, {-1, false, false}};
    for (const auto& r : rows) {
        EXPECT_EQ(VQEMVPreprocManager::makesServerTexture(r.type), r.texture) << r.type;
        EXPECT_EQ(VQEMVPreprocManager::makesServerJson(r.type), r.json) << r.type;
    }
}

TEST(MVPreprocManager, ResultsBecomeInputsForEveryResourceOfTheirPath) {
    VQE::VQEMVPreprocManager manager(nullptr, nullptr);
    VQE::MVDescriptor d;
    for (int rid : {1, 2, 3}) {
        VQE::MVResourceSt r;
        r.rid = rid;
        r.content = rid == 3 ? "/other.png" : "/shared.png";
        d.resources.push_back(r);
    }
    manager.onTemplateSetted(&d);
    auto images = std::make_shared<vqe_external_images_algorithm_result>();
    images->resourcePath = "/shared.png";
    images->algorithmName = "matting";
    images->key = "a";
    images->payload = "/mask.png";
    manager.setExternalAlgorithmResult(images);
    auto json = std::make_shared<vqe_external_json_algorithm_result>();
    json->resourcePath = "/other.png";
    json->algorithmName = "seg";
    json->key = "b";
    json->payload = "{}";
    manager.setExternalAlgorithmResult(json);
    auto video = std::make_shared<vqe_external_video_algorithm_result>();
    video->resourcePath = "/shared.png";
    video->key = "c";
    manager.setExternalAlgorithmResult(video);  // not an input
    std::vector<std::shared_ptr<VQE::MVPreprocInputST>> inputs;
    manager.generatePreprocInputs(inputs, {{7, 70, 8, 8}});
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0]->kind, VQE::MV_PREPROC_INPUT_TEXTURE);
    std::set<std::string> paths, jsons;
    for (const auto& in : inputs) {
        if (in->kind == VQE::MV_PREPROC_INPUT_PATH) {
            const auto* p = static_cast<const VQE::MVPreprocPathInputST*>(in.get());
            EXPECT_EQ(p->path, "/mask.png");
            paths.insert(p->key);
        }
        if (in->kind == VQE::MV_PREPROC_INPUT_JSON) jsons.insert(static_cast<const VQE::MVPreprocJSONInput*>(in.get())->key);
    }
    EXPECT_EQ(paths, (std::set<std::string>{"1-matting-1", "2-matting-1"}));
    EXPECT_EQ(jsons, (std::set<std::string>{"3-seg-1"}));
}

TEST(MVPreprocWindow, BothEndsCountAlmostEqualValues) {
    using VQE::VQEMVPreprocManager;
    EXPECT_TRUE(VQEMVPreprocManager::windowContains(2.0, 4.0, 4.0));
    EXPECT_TRUE(VQEMVPreprocManager::windowContains(2.0, 4.0, 4.0 + 1e-15));
    EXPECT_TRUE(VQEMVPreprocManager::windowContains(0.1 + 0.2, 1.0, 0.3));
    EXPECT_FALSE(VQEMVPreprocManager::windowContains(2.0, 4.0, 5.0));
    EXPECT_FALSE(VQEMVPreprocManager::windowContains(2.0, 4.0, 1.9));
}

}  // namespace
