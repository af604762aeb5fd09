#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "foundation/tests/EngineLogCapture.h"

using namespace Zask;
using namespace Zask::testing;
using LustrinEngine::SharePtr;

namespace {

SharePtr<ScriptedAlgorithm> makeScripted(ScriptJournal* journal, AlgorithmScript script = {},
                                         ZaskApplication* app = nullptr) {
    return SharePtr<ScriptedAlgorithm>(new ScriptedAlgorithm(app, FACE, std::move(script), journal));
}

class RecordingFinder : public ZaskResourceFinder {
public:
    bool found = true;
    std::vector<ZaskAlgorithmModelEvent> events;
    char* handedOut = nullptr;
    bool findResource(ZaskAlgorithmModel& model) override {
        if (!found) return false;
        model.data = handedOut = new char[4]{1, 2, 3, 4};
        model.size = 4;
        model.path = "/models/" + model.name;
        return true;
    }
    std::string getCacheDir() const override { return "/cache"; }
    void reportEvent(const ZaskAlgorithmModelEvent& event) override { events.push_back(event); }
};

}  // namespace

TEST(AlgorithmBase, ChangeHookRunsOncePerValueAndKeyIsCleanAfterExecute) {
    ScriptJournal journal;
    auto algorithm = makeScripted(&journal);
    algorithm->updateIntParam({{"k", 3}});
    algorithm->updateIntParam({{"k", 3}});
    EXPECT_EQ(journal.count("int:k=3"), 1);
    EXPECT_TRUE(algorithm->isParamDirty("k"));
    ZaskAlgorithmNodeContext context;
    algorithm->execute(context);
    EXPECT_FALSE(algorithm->isParamDirty("k"));
    algorithm->updateIntParam({{"k", 4}});
    EXPECT_EQ(journal.count("int:k=4"), 1);
    EXPECT_TRUE(algorithm->isParamDirty("k"));
}

TEST(AlgorithmBase, UnseenKeyCountsAsDirtyOnceEntered) {
    auto algorithm = makeScripted(nullptr);
    EXPECT_TRUE(algorithm->isParamDirty("never"));
    algorithm->clearDirty();
    EXPECT_FALSE(algorithm->isParamDirty("never"));
    algorithm->markDirty();
    EXPECT_TRUE(algorithm->isParamDirty("never"));
}

TEST(AlgorithmBase, OverridesWinAndApplyParamsForwardsDirtyValues) {
    ScriptJournal journal;
    auto algorithm = makeScripted(&journal);
    std::unordered_map<std::string, int64_t> ints{{"a", 9}};
    ZaskAlgorithmParamOverrides overrides;
    overrides.intParams = &ints;
    algorithm->setParamIfNoOverride(&overrides, "a", int64_t(1));
    algorithm->setParamIfNoOverride(&overrides, "b", int64_t(2));
    algorithm->setParamIfNoOverride(nullptr, "f", 0.5f);
    EXPECT_EQ(algorithm->getIntParams().count("a"), 0u);
    EXPECT_EQ(algorithm->getIntParams().at("b"), 2);
    algorithm->applyParams({{1, "b"}, {2, "f"}, {3, "absent"}});
    EXPECT_EQ(journal.count("param:1=2.000000"), 1);
    EXPECT_EQ(journal.count("param:2=0.500000"), 1);
    algorithm->applyParams({{1, "b"}});
    EXPECT_EQ(journal.count("param:1=2.000000"), 1);
}

TEST(AlgorithmBase, SkipFramesTrace) {
    struct Row {
        int64_t skip;
        std::vector<int> executedFrames;  // 1-based
    };
    const Row rows[] = {{2, {1, 4, 7}}, {-1, {}}, {0, {1, 2, 3, 4, 5, 6, 7}}, {-5, {1, 2, 3, 4, 5, 6, 7}}};
    for (const Row& row : rows) {
        ScriptJournal journal;
        auto algorithm = makeScripted(&journal);
        algorithm->updateIntParam({{"base_skip_frames", row.skip}});
        std::vector<int> executed;
        for (int frame = 1; frame <= 7; ++frame) {
            const int before = journal.count("execute");
            ZaskAlgorithmNodeContext context;
            algorithm->execute(context);
            if (journal.count("execute") > before) executed.push_back(frame);
        }
        EXPECT_EQ(executed, row.executedFrames) << row.skip;
        EXPECT_EQ(journal.count("apply"), 7) << row.skip;
        EXPECT_EQ(journal.count("draw"), journal.count("execute")) << row.skip;
    }
}

TEST(AlgorithmBase, DestroyBeforeInitDoesNothingAndInitAfterDestroyRunsAgain) {
    ScriptJournal journal;
    auto algorithm = makeScripted(&journal);
    algorithm->destroy();
    EXPECT_EQ(journal.count("destroy"), 0);
    EXPECT_FALSE(algorithm->isDestroyed());
    algorithm->init();
    algorithm->init();
    EXPECT_EQ(journal.count("init"), 1);
    algorithm->destroy();
    EXPECT_TRUE(algorithm->isDestroyed());
    EXPECT_FALSE(algorithm->isInit());
    algorithm->init();
    EXPECT_EQ(journal.count("init"), 2);
    EXPECT_FALSE(algorithm->isDestroyed());
}

TEST(AlgorithmBase, ExecuteStatusHoldsTheDrawResultAndCallbacksSeeBoth) {
    AlgorithmScript script;
    script.executeStatus = 33;
    script.drawStatus = 65;
    auto algorithm = makeScripted(nullptr, script);
    std::vector<uint32_t> seen;
    algorithm->getProfiler()->addStageCallBack(ZASK_ALGORITHM_EXECUTE, [&seen](uint32_t s) { seen.push_back(s); });
    ZaskAlgorithmNodeContext context;
    algorithm->execute(context);
    EXPECT_EQ(algorithm->getProfiler()->getExecuteStatus(), 65u);
    EXPECT_EQ(seen, (std::vector<uint32_t>{33, 65}));
    EXPECT_GE(algorithm->getProfiler()->getRunTimeStamp(), 0.0);
}

TEST(AlgorithmBase, ModelLoadingResultsEventsAndFreedBytes) {
    ZaskAlgorithmPlatform platform;
    SharePtr<ZaskApplication> app = platform.getOrCreateApplication("models");
    ZaskAlgorithmModel model;
    model.name = "face.model";
    {
        calv_testing::EngineLogCapture log;
        auto algorithm = makeScripted(nullptr, {}, app.get());
        EXPECT_EQ(algorithm->loadAlgorithmModel(model), -998);
        EXPECT_EQ(log.count("LEAssert_Return failed:finder"), 1);
    }
    RecordingFinder finder;
    app->setResourceFinder(&finder);
    AlgorithmScript failing;
    failing.loadModelResult = -5;
    auto algorithm = makeScripted(nullptr, failing, app.get());
    {
        calv_testing::EngineLogCapture log;
        EXPECT_EQ(algorithm->loadAlgorithmModel(model), -5);
        EXPECT_EQ(model.data, nullptr);
        EXPECT_EQ(model.size, 0);
        EXPECT_EQ(log.count("load model face.model failed: -5, path is /models/face.model"), 1);
    }
    finder.found = false;
    EXPECT_EQ(algorithm->loadAlgorithmModel(model), -1000);
    auto good = makeScripted(nullptr, {}, app.get());
    finder.found = true;
    EXPECT_EQ(good->loadAlgorithmModel(model), 0);
    ASSERT_EQ(finder.events.size(), 3u);
    EXPECT_EQ(finder.events[0].result, -5);
    EXPECT_EQ(finder.events[1].result, -1000);
    EXPECT_EQ(finder.events[2].result, 0);
    EXPECT_EQ(finder.events[2].algorithmType, FACE);
    EXPECT_EQ(finder.events[2].algorithmId, good->getID().value);
    app->setResourceFinder(nullptr);
}

TEST(AlgorithmBase, DeviceMessagesUpdateTheSharedRecord) {
    ZaskDeviceInfo before;
    ASSERT_TRUE(ZaskAlgorithm::getOrCreateDeviceInfo(nullptr, &before));
    const double motion[5] = {1, 2, 3, 4, 5};
    const double camera[2] = {7, 8};
    const int32_t values[4] = {9, 10, 11, 12};
    AlgorithmMessage message;
    message.type = 5;
    message.data = motion;
    EXPECT_FALSE(ZaskAlgorithm::getOrCreateDeviceInfo(&message));
    ZaskDeviceInfo info;
    ZaskAlgorithm::getOrCreateDeviceInfo(nullptr, &info);
    EXPECT_EQ(info.hasDeviceMotion, before.hasDeviceMotion);

    message.type = 8;
    message.data = values;
    EXPECT_TRUE(ZaskAlgorithm::getOrCreateDeviceInfo(&message, &info));
    EXPECT_EQ(info.deviceValues[3], 12);
    EXPECT_EQ(info.hasDeviceMotion, before.hasDeviceMotion);
    EXPECT_EQ(info.hasCameraInfo, before.hasCameraInfo);

    message.type = 6;
    message.data = motion;
    EXPECT_TRUE(ZaskAlgorithm::getOrCreateDeviceInfo(&message, &info));
    EXPECT_TRUE(info.hasDeviceMotion);
    EXPECT_EQ(info.deviceMotion[4], 5.0);

    message.type = 7;
    message.data = camera;
    EXPECT_TRUE(ZaskAlgorithm::getOrCreateDeviceInfo(&message, &info));
    EXPECT_TRUE(info.hasCameraInfo);
    EXPECT_EQ(info.cameraInfo[1], 8.0);
}

TEST(AlgorithmBase, PreConfigTakesTypeAndParametersThenRecordsStatus) {
    ScriptJournal journal;
    AlgorithmScript script;
    script.preConfigStatus = 9;
    auto algorithm = makeScripted(&journal, script);
    ZaskAlgorithmConfig config;
    config.type = HAND;
    config.intParams = {{"i", 1}};
    config.stringParams = {{"s", "x"}};
    algorithm->preConfig(config);
    EXPECT_EQ(algorithm->getType(), HAND);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"int:i=1", "string:s=x", "preconfig"}));
    EXPECT_EQ(algorithm->getProfiler()->getPreConfigStatus(), 9u);
}

TEST(AlgorithmProfiler, ResetKeepsDiagnosticsAndCopyTakesStatuses) {
    SharePtr<ZaskAlgorithmProfiler> a = LustrinEngine::makeShare<ZaskAlgorithmProfiler>();
    SharePtr<ZaskAlgorithmProfiler> b = LustrinEngine::makeShare<ZaskAlgorithmProfiler>();
    a->setParam(1, -7);
    a->setInitStatus(3);
    a->setRunTimeStamp(0.5);
    a->reset();
    int32_t value = 0;
    EXPECT_TRUE(a->getIntParam(1, value));
    EXPECT_EQ(value, -7);
    EXPECT_FALSE(a->getIntParam(2, value));
    EXPECT_EQ(a->getInitStatus(), 0u);
    b->setExecuteStatus(17);
    b->setRunTimeStamp(0.25);
    a->copyFrom(b.get());
    EXPECT_EQ(a->getExecuteStatus(), 17u);
    EXPECT_EQ(a->getRunTimeStamp(), 0.25);
    EXPECT_FALSE(a->getIntParam(5, value));
    calv_testing::EngineLogCapture log;
    a->copyFrom(nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:profiler"), 1);
}

TEST(AlgorithmBase, FailedInitRunsNothingUntilALaterInitSucceeds) {
    ScriptJournal journal;
    AlgorithmScript script;
    script.initStatus = ZASK_STATUS_NOT_READY;
    auto algorithm = makeScripted(&journal, script);
    ZaskAlgorithmNodeContext context;
    algorithm->execute(context);
    algorithm->execute(context);
    EXPECT_EQ(journal.count("init"), 2);
    EXPECT_EQ(journal.count("apply"), 0);
    EXPECT_EQ(journal.count("execute"), 0);
    EXPECT_EQ(journal.count("draw"), 0);
    algorithm->script().initStatus = ZASK_STATUS_SUCCESS;
    algorithm->execute(context);
    EXPECT_TRUE(algorithm->isInit());
    EXPECT_EQ(journal.count("apply"), 1);
    EXPECT_EQ(journal.count("execute"), 1);
    EXPECT_EQ(journal.count("draw"), 1);
}
