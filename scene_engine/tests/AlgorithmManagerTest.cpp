#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/GraphNode.h"
#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"
#include "algorithm_graph/Engine/Zask/Base/Command/ZaskEnableCmd.h"
#include "algorithm_graph/Engine/Zask/Base/Command/ZaskSetParamCmd.h"
#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/Runtime/Algorithm/Engine/SlamToolkit.h"

namespace LustrinEngine {
namespace {

SharePtr<LEAlgorithmManager> manager(int stores) {
    SharePtr<LEAlgorithmManager> m(new LEAlgorithmManager());
    m->init();
    if (stores == 1) m->init("photo", true);
    if (stores == 3) m->init("video", false);
    return m;
}

// A real service with graph "g" holding two face nodes.
std::unique_ptr<Zask::AlgorithmService> faceService() {
    Zask::initAlgorithmMetaData();
    Zask::AlgorithmService::InitConfig config;
    config.frameCount = 1;
    config.applicationName = "engine-manager-test";
    auto service = Zask::AlgorithmService::createService(config);
    Zask::GraphCreateInfo info;
    info.name = "g";
    for (const char* name : {"face_a", "face_b"}) {
        Zask::GraphNodeCreateInfo node;
        node.name = name;
        node.type = Zask::FACE;
        info.nodes.push_back(node);
    }
    service->addGraph(Zask::Graph::createGraph(info));
    return service;
}

TEST(EngineAlgorithmManager, StoresByPipelineIndex) {
    calv_testing::EngineLogCapture log;
    const char* assertText = "LEAssert_Return failed:index >= 0 && index < m_algorithmResults.size()";
    auto none = manager(0);
    EXPECT_EQ(none->getLEAlgorithmResult(), nullptr);
    EXPECT_EQ(none->getLEAlgorithmResultByIndex(0), nullptr);
    EXPECT_EQ(log.count(assertText), 1);
    EXPECT_NE(none->getSlamToolkit(), nullptr);

    struct Row {
        int stores;
        int index;
        bool found;
    };
    auto photo = manager(1);
    auto video = manager(3);
    for (const Row& row : {Row{1, 0, true}, Row{1, 1, false}, Row{3, 0, true}, Row{3, 2, true}, Row{3, 3, false},
                           Row{3, -1, false}}) {
        SCOPED_TRACE(std::to_string(row.stores) + ":" + std::to_string(row.index));
        log.clear();
        LEAlgorithmManager& m = row.stores == 1 ? *photo.get() : *video.get();
        EXPECT_EQ(m.getLEAlgorithmResultByIndex(row.index) != nullptr, row.found);
        EXPECT_EQ(log.count(assertText), row.found ? 0 : 1);
    }
    std::vector<LEAlgorithmResult*> stores = {video->getLEAlgorithmResultByIndex(0),
                                              video->getLEAlgorithmResultByIndex(1),
                                              video->getLEAlgorithmResultByIndex(2)};
    std::sort(stores.begin(), stores.end());
    EXPECT_EQ(std::unique(stores.begin(), stores.end()), stores.end()) << "three different stores";

    // A second init replaces the stores.
    LEAlgorithmResult* before = video->getLEAlgorithmResultByIndex(1);
    SharePtr<LEAlgorithmResult> kept(before);
    video->init("again", false);
    EXPECT_NE(video->getLEAlgorithmResultByIndex(1), before);
}

TEST(EngineAlgorithmManager, CurrentPipelineAndExecuteTime) {
    auto m = manager(3);
    SharePtr<Zask::FaceBuffer> faces(new Zask::FaceBuffer());
    faces->setRunTime(0.0125);
    m->getLEAlgorithmResultByIndex(1)->addResult(Zask::FACE, faces.get());
    EXPECT_EQ(m->getLEAlgorithmResult(), m->getLEAlgorithmResultByIndex(0));
    EXPECT_FLOAT_EQ(m->getExecuteTime(Zask::FACE), 0.0f);
    m->setCurrentPipelineIndex(1);
    EXPECT_EQ(m->getLEAlgorithmResult(), m->getLEAlgorithmResultByIndex(1));
    EXPECT_FLOAT_EQ(m->getExecuteTime(Zask::FACE), 12.5f);
    EXPECT_FLOAT_EQ(m->getExecuteTime(Zask::HAND), 0.0f);
    m->setCurrentPipelineIndex(7);
    EXPECT_EQ(m->getLEAlgorithmResult(), nullptr);
    EXPECT_FLOAT_EQ(m->getExecuteTime(Zask::FACE), 0.0f);
}

TEST(EngineAlgorithmManager, PostingChecksNamesAndQueuesTheMatchingCommand) {
    auto m = manager(3);
    struct Row {
        const char* name;
        std::function<bool(LEAlgorithmManager&)> post;
        bool queued;
    };
    const Row rows[] = {
        {"enable, no graph", [](LEAlgorithmManager& a) { return a.enableAlgorithm("", "face", true); }, true},
        {"enable, empty node", [](LEAlgorithmManager& a) { return a.enableAlgorithm("g", "", true); }, false},
        {"enable, nil node", [](LEAlgorithmManager& a) { return a.enableAlgorithm("g", "nil", false); }, false},
        {"int", [](LEAlgorithmManager& a) { return a.setAlgorithmParamInt("g", "face", "face_max_num", 2); }, true},
        {"int, empty key", [](LEAlgorithmManager& a) { return a.setAlgorithmParamInt("g", "face", "", 2); }, false},
        {"float, nil node",
         [](LEAlgorithmManager& a) { return a.setAlgorithmParamFloat("g", "nil", "face_max_num", 1.f); }, false},
        {"float", [](LEAlgorithmManager& a) { return a.setAlgorithmParamFloat("", "n", "k", 1.f); }, true},
        {"string, empty value", [](LEAlgorithmManager& a) { return a.setAlgorithmParamStr("", "n", "k", ""); }, true},
        {"string, empty key", [](LEAlgorithmManager& a) { return a.setAlgorithmParamStr("", "n", "", "v"); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m->clearAlgorithmCommands();
        EXPECT_EQ(row.post(*m.get()), row.queued);
        EXPECT_EQ(m->pendingCommandCount(), row.queued ? 1u : 0u);
    }
}

// What the recording executor saw, in order.
std::mutex g_seenLock;
std::vector<std::string> g_seen;
bool recordingExecutor(Zask::ZaskCommand* command, Zask::AlgorithmService* service) {
    std::lock_guard<std::mutex> lock(g_seenLock);
    auto* set = dynamic_cast<Zask::ZaskSetParamCmd*>(command);
    g_seen.push_back(set ? set->getParamKey() + "=" + std::to_string(set->getIntValue()) : command->getNodeName());
    return service != nullptr && set && set->getIntValue() != 0;
}

TEST(EngineAlgorithmManager, QueueRunsInOrderOnceAndOnlyWithAService) {
    auto service = faceService();
    auto m = manager(3);
    calv_testing::EngineLogCapture log;
    // Without an executor, each command runs itself against the service.
    EXPECT_TRUE(m->enableAlgorithm("g", "face_a", false));
    EXPECT_TRUE(m->enableAlgorithm("g", "face_a", true) && m->enableAlgorithm("g", "face_a", true));
    EXPECT_FALSE(m->executeAlgorithmCommand(nullptr));
    EXPECT_EQ(log.count("LEAssert_Return failed:service,"), 1);
    EXPECT_EQ(m->pendingCommandCount(), 3u) << "a missing service leaves the queue";
    EXPECT_TRUE(m->executeAlgorithmCommand(service.get()));
    EXPECT_TRUE(service->getGraph("g")->getNode("face_a")->isEnable());
    EXPECT_EQ(m->pendingCommandCount(), 0u);
    EXPECT_FALSE(m->executeAlgorithmCommand(service.get())) << "an empty queue";

    // With an executor, it gets every command; the OR of the answers.
    g_seen.clear();
    m->attachCommandExecutor(&recordingExecutor);
    m->setAlgorithmParamInt("g", "face", "first", 0);
    m->setAlgorithmParamInt("g", "face", "second", 1);
    EXPECT_TRUE(m->executeAlgorithmCommand(service.get()));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"first=0", "second=1"}));
    EXPECT_FALSE(m->executeAlgorithmCommand(service.get()));

    m->setAlgorithmParamInt("g", "face", "dropped", 1);
    m->clearAlgorithmCommands();
    EXPECT_FALSE(m->executeAlgorithmCommand(service.get()));
    EXPECT_EQ(g_seen.size(), 2u);
}

// An executor that posts a command while the queue runs: the new one waits
// for the next call, and nothing deadlocks.
LEAlgorithmManager* g_reposter = nullptr;
int g_repostRuns = 0;
bool repostingExecutor(Zask::ZaskCommand*, Zask::AlgorithmService*) {
    if (g_repostRuns++ == 0) g_reposter->enableAlgorithm("g", "face_b", true);
    return true;
}

TEST(EngineAlgorithmManager, ACommandMayPostWhileTheQueueRuns) {
    auto service = faceService();
    auto m = manager(3);
    g_reposter = m.get();
    g_repostRuns = 0;
    m->attachCommandExecutor(&repostingExecutor);
    m->enableAlgorithm("g", "face_a", true);
    EXPECT_TRUE(m->executeAlgorithmCommand(service.get()));
    EXPECT_EQ(g_repostRuns, 1);
    EXPECT_EQ(m->pendingCommandCount(), 1u);
    EXPECT_TRUE(m->executeAlgorithmCommand(service.get()));
    EXPECT_EQ(g_repostRuns, 2);
    EXPECT_EQ(m->pendingCommandCount(), 0u);
    g_reposter = nullptr;
}

TEST(EngineAlgorithmManager, InputTexturesAndResourceFinderAreKept) {
    auto m = manager(3);
    calv_testing::EngineLogCapture log;
    Map params;
    EXPECT_FALSE(m->setInputTexture(-1, nullptr, params));
    EXPECT_EQ(log.count("LEAssert_Return failed:inputSlot >= 0,"), 1);
    auto* first = reinterpret_cast<Texture*>(0x10);
    auto* second = reinterpret_cast<Texture*>(0x20);
    EXPECT_TRUE(m->setInputTexture(2, first, params));
    EXPECT_TRUE(m->setInputTexture(2, second, params));
    ASSERT_NE(m->getInputConfig(2), nullptr);
    EXPECT_EQ(m->getInputConfig(2)->texture, second);
    EXPECT_EQ(m->getInputConfig(2)->inputSlot, 2);
    EXPECT_EQ(m->getInputConfig(1), nullptr);

    int user = 0;
    m->attachResourceFinder(le_resource_finder_st{&user, &user + 1, nullptr});
    EXPECT_EQ(m->getResourceFinder().userData, &user);
    EXPECT_EQ(m->getResourceFinder().find, &user + 1);
}

// Four threads post 1,000 commands each while the frame thread runs the
// queue: every command runs once, in posting order per thread.
std::mutex g_runLock;
std::map<std::string, std::vector<int64_t>> g_runs;
bool countingExecutor(Zask::ZaskCommand* command, Zask::AlgorithmService*) {
    auto* set = static_cast<Zask::ZaskSetParamCmd*>(command);
    std::lock_guard<std::mutex> lock(g_runLock);
    g_runs[set->getParamKey()].push_back(set->getIntValue());
    return true;
}

TEST(EngineAlgorithmManager, PostsFromManyThreadsRunOnceInOrder) {
    auto service = faceService();
    auto m = manager(3);
    m->attachCommandExecutor(&countingExecutor);
    g_runs.clear();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1000;
    std::atomic<int> done{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) m->setAlgorithmParamInt("g", "face", "t" + std::to_string(t), i);
            done.fetch_add(1);
        });
    }
    while (done.load() < kThreads) m->executeAlgorithmCommand(service.get());
    for (auto& poster : posters) poster.join();
    m->executeAlgorithmCommand(service.get());
    ASSERT_EQ(g_runs.size(), static_cast<size_t>(kThreads));
    for (const auto& entry : g_runs) {
        ASSERT_EQ(entry.second.size(), static_cast<size_t>(kPerThread)) << entry.first;
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(entry.second[static_cast<size_t>(i)], i) << entry.first;
    }
}

}  // namespace
}  // namespace LustrinEngine
