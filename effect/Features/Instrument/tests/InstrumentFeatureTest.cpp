// The instrument feature against the scripted instrument module: the package
// record, the module parameters and configuration, the per-frame hand-off,
// the script getters and setIntensity keys, and the playback worker that
// reaches the app's instrument-audio callback.

#include <gtest/gtest.h>
#include <cjson/cJSON.h>
#include <lua.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effect/Features/Instrument/InstrumentFeature.h"
#include "effect/Features/Instrument/InstrumentFilter.h"
#include "effect/Features/Instrument/InstrumentParser.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectScriptInfos.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/core/CBundle.h"
#include "vision/api/testing/ScriptedInstrumentModule.h"

namespace {

using namespace std::chrono_literals;

std::unique_ptr<VQE::vqe_filter_instrument_st> parse(const char* json) {
    VQE::InstrumentParser parser;
    parser.setResourceDir("/pkg/");
    auto record = std::make_unique<VQE::vqe_filter_instrument_st>();
    cJSON* content = json ? cJSON_Parse(json) : nullptr;
    const bool ok = parser.parseContent(content, record.get());
    cJSON_Delete(content);
    return ok ? std::move(record) : nullptr;
}

TEST(InstrumentParser, ReadsTheRecordWithItsDefaults) {
    auto r = parse(R"({"audio": ["a.wav", "../../etc/passwd", "sub/c.wav"],
                       "param": {"above_beatline_ratio": 0.3, "below_beatline_ratio": 0.7, "left_split_ratio": 0.2,
                                 "middle_split_radio": 0.45, "right_split_ratio": 0.8, "dampling_ratio": 0.02,
                                 "sleep_time": 15},
                       "action_audio": [{"action_id": 1, "audio_id": 2}, {"action_id": 3}, {"action_id": 4, "audio_id": 0}]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->resourceDir, "/pkg/");
    EXPECT_FLOAT_EQ(r->aboveBeatline, 0.3f);
    EXPECT_FLOAT_EQ(r->belowBeatline, 0.7f);
    EXPECT_FLOAT_EQ(r->leftSplit, 0.2f);
    EXPECT_FLOAT_EQ(r->middleSplit, 0.45f);
    EXPECT_FLOAT_EQ(r->rightSplit, 0.8f);
    EXPECT_FLOAT_EQ(r->dampling, 0.02f);
    EXPECT_EQ(r->sleepTime, 15);
    EXPECT_EQ(r->audio, std::vector<std::string>({"a.wav", "", "sub/c.wav"})) << "a name leaving the package is dropped in place";
    ASSERT_EQ(r->actionAudio.size(), 2u);
    EXPECT_EQ(r->actionAudio[1].actionId, 4);
    EXPECT_EQ(r->actionAudio[1].audioId, 0);

    // Only "middle_split_radio" names the middle border.
    r = parse(R"({"audio": [], "param": {"middle_split_ratio": 0.1}})");
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(r->middleSplit, 0.5f);
    EXPECT_FLOAT_EQ(r->aboveBeatline, 0.35f);
    EXPECT_EQ(r->sleepTime, 10);
    EXPECT_TRUE(r->actionAudio.empty());

    EXPECT_FALSE(parse(R"({"param": {}})")) << "no audio list";
    EXPECT_FALSE(parse(nullptr));
    VQE::InstrumentParser parser;
    VQE::vqe_base_filter_st other;
    cJSON* content = cJSON_Parse(R"({"audio": []})");
    EXPECT_FALSE(parser.parseContent(content, &other)) << "a record of another kind";
    cJSON_Delete(content);
}

class InstrumentFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        filter = new VQE::InstrumentFilter();
        auto record = parse(R"({"audio": ["a.wav", "b.wav", "c.wav"], "param": {"sleep_time": 1},
            "action_audio": [{"action_id": 1, "audio_id": 0}, {"action_id": 2, "audio_id": 1},
                             {"action_id": 3, "audio_id": 2}, {"action_id": 4, "audio_id": 0},
                             {"action_id": 5, "audio_id": 1}, {"action_id": 6, "audio_id": 2},
                             {"action_id": 7, "audio_id": 0}, {"action_id": 8, "audio_id": 1},
                             {"action_id": 9, "audio_id": 2}]})");
        filter->setParam(record.release());
        filter->setViewport(VRC::Viewport(0, 0, 720, 1280));
        feature.attachProtocol(filter);
        skeleton.body_count = 1;
        for (int i = 0; i < SkeletonBody::kKeyPoints; ++i)
            skeleton.bodies[0].key_points[i] = SkeletonKeyPoint{float(i), float(2 * i), i % 2 == 0, 1.f};
        bundle.SetHandle("skeletondetect", &skeleton);
    }

    vision::testing::ScriptedInstrumentModule module;
    VQE::InstrumentFeature feature;
    VQE::InstrumentFilter* filter = nullptr;  // owned by the feature
    algorithm_result_skeleton_st skeleton;
    VRC::CBundle bundle;
};

TEST_F(InstrumentFilterTest, TheFirstFrameOnlyInitialisesTheModule) {
    EXPECT_FALSE(filter->draw(bundle));
    ASSERT_TRUE(filter->isInitialized());
    ASSERT_GE(module.calls.size(), 9u);
    EXPECT_EQ(module.calls[0], "Instrument_CreateHandle()");
    EXPECT_EQ(module.calls[1].rfind("Instrument_SetParam(handle=h1, id=1, value=", 0), 0u) << "the start time";
    // Lines against the 1280 height and borders against the 720 width.
    const std::vector<std::string> params(module.calls.begin() + 2, module.calls.begin() + 8);
    EXPECT_EQ(params, std::vector<std::string>({"Instrument_SetParam(handle=h1, id=102, value=832)",
                                                "Instrument_SetParam(handle=h1, id=106, value=448)",
                                                "Instrument_SetParam(handle=h1, id=103, value=180)",
                                                "Instrument_SetParam(handle=h1, id=104, value=540)",
                                                "Instrument_SetParam(handle=h1, id=107, value=360)",
                                                "Instrument_SetParam(handle=h1, id=105, value=12.8)"}));
    // Nine pairs: the first eight reach the module.
    EXPECT_EQ(module.calls[8], "Instrument_SetConfig(handle=h1, entries=[1:0:0,2:1:0,3:2:0,4:0:0,5:1:0,6:2:0,7:0:0,8:1:0])");
    EXPECT_EQ(module.count("Instrument_CheckPosition"), 0);
    EXPECT_EQ(filter->getSleepTime(), 1);
    // Initialisation leaves the parameters pending: the second frame sends
    // them again before the first position check.
    module.clearCalls();
    filter->draw(bundle);
    ASSERT_EQ(module.calls.size(), 7u);
    EXPECT_EQ(module.calls[6], "Instrument_CheckPosition(handle=h1, detected=9)");
    module.clearCalls();
    filter->draw(bundle);
    EXPECT_EQ(module.calls, std::vector<std::string>({"Instrument_CheckPosition(handle=h1, detected=9)"}));
}

TEST_F(InstrumentFilterTest, ThePositionCheckRepeatsUntilItAnswersTrue) {
    skeleton.body_count = 0;
    filter->draw(bundle);
    filter->draw(bundle);
    module.clearCalls();
    filter->draw(bundle);
    filter->draw(bundle);
    EXPECT_EQ(module.calls, std::vector<std::string>({"Instrument_CheckPosition(handle=h1, detected=0)",
                                                      "Instrument_CheckPosition(handle=h1, detected=0)"}))
        << "no body: every key point undetected";
    for (const ZVKeyPoint& p : module.lastPoints) EXPECT_EQ(p.x, 0.f);
    EXPECT_FALSE(filter->checkInstrumentPositionReady());
    module.answers["Instrument_CheckPosition"] = -3;
    module.positionReady = true;
    filter->draw(bundle);
    EXPECT_FALSE(filter->checkInstrumentPositionReady()) << "a failed check is no answer";
    module.answers.clear();
    skeleton.body_count = 1;
    module.actions = {5, 9};
    module.clearCalls();
    filter->draw(bundle);
    filter->draw(bundle);
    EXPECT_EQ(module.calls, std::vector<std::string>({"Instrument_CheckPosition(handle=h1, detected=9)",
                                                      "Instrument_UpdateInstruct(handle=h1, detected=9)",
                                                      "Instrument_UpdateInstruct(handle=h1, detected=9)"}));
    EXPECT_TRUE(filter->checkInstrumentPositionReady());
    EXPECT_EQ(module.lastPoints[4].x, 4.f);
    EXPECT_EQ(module.lastPoints[4].y, 8.f);
    EXPECT_TRUE(module.lastPoints[4].is_detect);
    module.clearCalls();
    bundle.SetHandle("skeletondetect", nullptr);
    filter->draw(bundle);
    EXPECT_TRUE(module.calls.empty()) << "no skeleton result: nothing is sent";
}

TEST_F(InstrumentFilterTest, ActionsOfTheLastFrameAreReadByIndex) {
    EXPECT_EQ(feature.getInstrumentActionLen(), 0);
    EXPECT_EQ(feature.getInstrumentActionIdByIndex(0), -1);
    module.positionReady = true;
    module.actions = {5, 9};
    filter->draw(bundle);
    filter->draw(bundle);
    EXPECT_EQ(feature.getInstrumentActionLen(), 2);
    const struct {
        int index, id;
    } cases[] = {{0, 5}, {1, 9}, {2, -1}, {-1, -1}};
    for (const auto& c : cases) EXPECT_EQ(feature.getInstrumentActionIdByIndex(c.index), c.id) << c.index;
    EXPECT_TRUE(feature.checkInstrumentPositionReady());
}

TEST_F(InstrumentFilterTest, SetIntensityMovesTheLinesAtTheNextDraw) {
    filter->draw(bundle);
    const struct {
        const char* key;
        float value;
        const char* call;
    } cases[] = {{"BELOW_BEATLINE_RATIO", 0.5f, "id=102, value=640"}, {"ABOVE_BEATLINE_RATIO", 0.25f, "id=106, value=320"},
                 {"LEFT_SPLIT_RATIO", 0.5f, "id=103, value=360"},     {"MIDDLE_SPLIT_RATIO", 0.25f, "id=107, value=180"},
                 {"RIGHT_SPLIT_RATIO", 1.f, "id=104, value=720"},     {"DAMPLING_RATIO", 0.5f, "id=105, value=640"}};
    for (const auto& c : cases) {
        module.clearCalls();
        EXPECT_EQ(feature.setIntensity(c.key, c.value), 0) << c.key;
        EXPECT_EQ(module.count("Instrument_SetParam"), 0) << "not before the draw";
        filter->draw(bundle);
        bool found = false;
        for (const std::string& call : module.calls) found = found || call.find(c.call) != std::string::npos;
        EXPECT_TRUE(found) << c.key;
        EXPECT_EQ(module.count("Instrument_SetParam"), 6);
    }
    EXPECT_EQ(feature.setIntensity("SLEEP_TIME", 25.9f), 0);
    EXPECT_EQ(filter->getSleepTime(), 25);
    EXPECT_EQ(feature.setIntensity("SOMETHING_ELSE", 3.f), 0);

    VQE::InstrumentFeature bare;
    EXPECT_EQ(bare.setIntensity("SLEEP_TIME", 3.f), -1);
    EXPECT_EQ(bare.setIntensity("LEFT_SPLIT_RATIO", 3.f), -1);
    EXPECT_EQ(bare.setIntensity("SOMETHING_ELSE", 3.f), 0);
    EXPECT_EQ(bare.getInstrumentActionIdByIndex(0), 0);
    EXPECT_FALSE(bare.checkInstrumentPositionReady());
}

TEST_F(InstrumentFilterTest, WithoutAModuleHandleTheFilterRetriesAndStartsNoWorker) {
    module.answers["Instrument_CreateHandle"] = vision::kInstrumentNoMemory;
    filter->draw(bundle);
    filter->draw(bundle);
    EXPECT_FALSE(filter->isInitialized());
    EXPECT_EQ(module.count("Instrument_CreateHandle"), 2);
    EXPECT_EQ(module.calls.size(), 2u);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(module.polls(), 0);
}

// The app's instrument-audio callback, called on the worker thread.
struct AppAudio {
    std::mutex mutex;
    std::vector<std::vector<std::string>> played;
    static int play(void* user, const char** names, int count) {
        auto* self = static_cast<AppAudio*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->played.emplace_back(names, names + count);
        return 0;
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex);
        return played.size();
    }
};

TEST_F(InstrumentFilterTest, TheWorkerPlaysDueAudioThroughTheAppCallbackAndIsJoinedAtDestruction) {
    auto manager = std::make_unique<VQE::EffectManager>();
    AppAudio app;
    ASSERT_EQ(manager->setPlayAudioFunc(&AppAudio::play, &app), 0);
    filter->setEffectInterface(manager.get());
    filter->draw(bundle);
    ASSERT_TRUE(filter->isInitialized());
    // Id 7 has no file in the package: it is skipped.
    module.queueAudio({1, 7, 0});
    for (int i = 0; i < 500 && app.size() == 0; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app.played[0], std::vector<std::string>({"/pkg/b.wav", "/pkg/a.wav"}));
    module.queueAudio({-1, 3});
    const int polls = module.polls();
    for (int i = 0; i < 500 && module.polls() < polls + 2; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(app.size(), 1u) << "nothing playable, nothing played";

    feature.attachProtocol(nullptr);  // deletes the filter: stops and joins the worker
    filter = nullptr;
    const int after = module.polls();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(module.polls(), after);
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
    EXPECT_EQ(module.last("Instrument_Release"), "Instrument_Release(handle=h1)");
}

class InstrumentScriptTest : public calv_lua_test::LuaStateTest<InstrumentFilterTest> {
protected:
    static void SetUpTestSuite() {
        VQE::registerEffectScriptClasses();
        VQE::InstrumentFeature::registerScriptClass();
    }
    void SetUp() override {
        InstrumentFilterTest::SetUp();
        LuaStateTest::SetUp();
    }
};

TEST_F(InstrumentScriptTest, ScriptsReadActionsAndThePositionThroughTheCheckedCast) {
    module.positionReady = true;
    module.actions = {3};
    filter->draw(bundle);
    filter->draw(bundle);
    VQE::script::pushBaseLuaObject(L, &feature);
    lua_setglobal(L, "feature");
    EXPECT_EQ(calv_lua_test::run(L, "local i = Calvorine.castInstrumentFeature(feature) "
                                    "return i:getInstrumentActionLen() .. ' ' .. i:getInstrumentActionIdByIndex(0) .. ' ' "
                                    ".. i:getInstrumentActionIdByIndex(1) .. ' ' .. tostring(i:checkInstrumentPositionReady())"),
              "1 3 -1 true");
    EXPECT_EQ(calv_lua_test::run(L, "return tostring(Calvorine.castInstrumentFeature(nil))"), "nil");
    lua_pushnil(L);
    lua_setglobal(L, "feature");
}

}  // namespace
