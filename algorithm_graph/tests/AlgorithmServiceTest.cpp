#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/GraphNode.h"
#include "algorithm_graph/Base/MergedGraphNode.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "foundation/tests/EngineLogCapture.h"

using namespace Zask;
using namespace Zask::testing;
using LustrinEngine::SharePtr;

namespace {

// Producers (SKELETON) write an image at output 0; consumers (HAND) read one at input 0.
struct ServiceFixture : ::testing::Test {
    ScriptJournal journal;
    ScopedScriptedType producerType{SKELETON, producerScript(), &journal};
    ScopedScriptedType consumerType{HAND, consumerScript(), &journal};
    std::unique_ptr<AlgorithmService> service = makeService(1);

    static AlgorithmScript producerScript() {
        AlgorithmScript script;
        script.outputs = {{0, RESULT_IMAGE}};
        return script;
    }
    static AlgorithmScript consumerScript() {
        AlgorithmScript script;
        script.inputs = {{0, RESULT_IMAGE}};
        script.outputs = {{0, RESULT_ARRAY}};
        script.work = [](ScriptedAlgorithm& self, ZaskAlgorithmNodeContext& context) {
            auto found = context.inputBuffers.find(0);
            self.record(found != context.inputBuffers.end() && found->second ? "saw input" : "no input");
        };
        return script;
    }
    static std::unique_ptr<AlgorithmService> makeService(int32_t frames) {
        AlgorithmService::InitConfig config;
        config.frameCount = frames;
        config.applicationName = "service-test";
        return AlgorithmService::createService(config);
    }
    // Nodes are (name, type); sub-graphs (name, public, members); links from -> to at slot 0.
    static SharePtr<Graph> graph(const std::string& name, const std::vector<std::pair<std::string, AlgorithmType>>& nodes,
                                 const std::vector<SubGraphCreateInfo>& subGraphs,
                                 const std::vector<std::pair<std::string, std::string>>& links = {}) {
        GraphCreateInfo info;
        info.name = name;
        for (const auto& node : nodes) {
            GraphNodeCreateInfo nodeInfo;
            nodeInfo.name = node.first;
            nodeInfo.type = node.second;
            info.nodes.push_back(nodeInfo);
        }
        info.subGraphs = subGraphs;
        for (const auto& link : links) info.links.push_back({link.first, 0, link.second, 0});
        return Graph::createGraph(info);
    }
    static SharePtr<Graph> chain(const std::string& name) {
        return graph(name, {{"src", SKELETON}, {"dst", HAND}}, {{"main", true, {"src", "dst"}}}, {{"src", "dst"}});
    }
    bool frame(int32_t slot = 0, int32_t executeCount = 1, const std::string& subGraph = "main") {
        service->refresh();
        AlgorithmService::PrepareContext prepare;
        prepare.frameIndex = slot;
        prepare.executeCount = executeCount;
        if (!service->prepare(prepare)) return false;
        ExecuteContext execute;
        execute.subGraphName = subGraph;
        execute.frameIndex = slot;
        service->execute(execute);
        return true;
    }
};

}  // namespace

TEST(AlgorithmServiceSetup, FrameCountIsAtLeastOne) {
    const std::pair<int32_t, int32_t> rows[] = {{0, 1}, {-3, 1}, {2, 2}};
    for (const auto& row : rows) {
        AlgorithmService::InitConfig config;
        config.frameCount = row.first;
        auto service = AlgorithmService::createService(config);
        EXPECT_EQ(service->getFrameCount(), row.second);
        AlgorithmService::PrepareContext prepare;
        prepare.frameIndex = row.second;
        EXPECT_FALSE(service->prepare(prepare));
        EXPECT_TRUE(service->getFrameAlgorithmNodes(-1).empty());
        EXPECT_EQ(service->getResult(row.second, 0), nullptr);
    }
}

TEST_F(ServiceFixture, GraphListAndDirtyRules) {
    SharePtr<Graph> first = chain("g");
    EXPECT_TRUE(service->addGraph(first));
    EXPECT_FALSE(service->addGraph(chain("g")));
    EXPECT_EQ(service->getGraph("g"), first.get());
    EXPECT_FALSE(service->removeGraph("absent"));
    service->refresh();
    service->refresh();
    EXPECT_EQ(service->getMergeCount(), 1u);
    EXPECT_FALSE(service->setNodeEnable("g", "src", true));  // already enabled
    EXPECT_FALSE(service->setNodeEnable("g", "absent", false));
    service->refresh();
    EXPECT_EQ(service->getMergeCount(), 1u);
    EXPECT_TRUE(service->setNodeEnable("g", "src", false));
    service->refresh();
    EXPECT_EQ(service->getMergeCount(), 2u);
    EXPECT_EQ(service->getAlgorithmTypes().size(), 2u);
}

TEST_F(ServiceFixture, ExecutesInDependencyOrderAndHandsOutResults) {
    // The consumer is listed first in nothing but its name; the link decides.
    service->addGraph(chain("g"));
    ASSERT_TRUE(frame());
    EXPECT_EQ(journal.count("saw input"), 1);
    AlgorithmResult* result = service->getResult(0, 0);
    ASSERT_NE(result, nullptr);
    ZaskBuffer* image = result->getZaskBuffer("g", "src", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getType(), RESULT_IMAGE);
    EXPECT_EQ(result->getImage("g", "src", 0), image);
    EXPECT_NE(result->getZaskBuffer(RESULT_ARRAY, "g", "dst", 0), nullptr);
    EXPECT_EQ(result->getZaskBuffer("g", "absent", 0), nullptr);
    EXPECT_EQ(result->getZaskBuffer("other", "src", 0), nullptr);
    EXPECT_NE(service->getMidResult(0, 0), nullptr);
    EXPECT_EQ(service->getFrameAlgorithmNodes(0).size(), 2u);

    service->resetResult(0);
    EXPECT_EQ(result->getZaskBuffer("g", "src", 0), nullptr);

    calv_testing::EngineLogCapture log;
    EXPECT_EQ(service->getResult(0, 1), nullptr);
    EXPECT_EQ(log.count("m_algorithmResults.size() > executeIndex"), 1);
}

TEST_F(ServiceFixture, BadExecuteIndexAndUnknownGroupsRunNothing) {
    service->addGraph(chain("g"));
    ASSERT_TRUE(frame());
    const int executed = journal.count("execute");
    calv_testing::EngineLogCapture log;
    for (int32_t index : {-1, 1, 7}) {
        ExecuteContext execute;
        execute.subGraphName = "main";
        execute.executeIndex = index;
        service->execute(execute);
    }
    EXPECT_EQ(log.count("m_bufferContainers.size() > executeIndex"), 3);
    ExecuteContext privateOne;
    privateOne.graphName = "nope";
    privateOne.subGraphName = "main";
    service->execute(privateOne);
    ExecuteContext unknownSub;
    unknownSub.subGraphName = "nope";
    service->execute(unknownSub);
    EXPECT_EQ(log.count("AlgorithmFrame cannot found proper group to execute"), 2);
    EXPECT_EQ(journal.count("execute"), executed);
}

// A node may revise a configured value itself (a mode it cannot serve, a
// one-shot request it has served); the runtime hands a parameter down again
// only when the configuration changes it.
TEST_F(ServiceFixture, ConfiguredParametersGoDownOnlyWhenTheyChange) {
    AlgorithmScript script;
    script.outputs = {{0, RESULT_IMAGE}};
    script.work = [](ScriptedAlgorithm& self, ZaskAlgorithmNodeContext&) { self.updateIntParam({{"once", 0}}); };
    ScopedScriptedType revising(FOOT, script, &journal);
    GraphCreateInfo info;
    info.name = "g";
    GraphNodeCreateInfo node;
    node.name = "n";
    node.type = FOOT;
    node.intParams["once"] = 1;
    info.nodes.push_back(node);
    info.subGraphs = {{"main", true, {"n"}}};
    SharePtr<Graph> g = Graph::createGraph(info);
    service->addGraph(g);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame());
    EXPECT_EQ(journal.count("execute"), 3);
    EXPECT_EQ(journal.count("int:once=1"), 1) << "the configured value reached the node once";
    EXPECT_EQ(journal.count("int:once=0"), 1);

    // A new configured value goes down on the next frame, once.
    ASSERT_TRUE(g->setNodeIntParam("n", "once", 2));
    service->markDirty();
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(frame());
    EXPECT_EQ(journal.count("int:once=2"), 1);
}

TEST_F(ServiceFixture, ContainersNeverShrink) {
    service->addGraph(chain("g"));
    ASSERT_TRUE(frame(0, 3));
    ASSERT_TRUE(frame(0, 2));
    EXPECT_NE(service->getBufferContainer(0, 2), nullptr);
    EXPECT_NE(service->getResult(0, 2), nullptr);
    EXPECT_EQ(service->getApplication()->getBufferContainerNum(), 3);
}

TEST_F(ServiceFixture, PreConfigOnlyForNewAlgorithmsWhichAreReused) {
    service->addGraph(chain("g"));
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    EXPECT_EQ(journal.count("preconfig"), 2);
    // Another graph sharing "src" keeps its algorithm and node.
    service->addGraph(graph("h", {{"src", SKELETON}}, {{"main", true, {"src"}}}));
    ZaskAlgorithmNode* before = service->getGraph("g")->getNode("src")->getMergedNode()->getAlgorithmNode().get();
    ASSERT_TRUE(frame());
    EXPECT_EQ(journal.count("preconfig"), 2);
    EXPECT_EQ(journal.created, 2);
    EXPECT_EQ(service->getGraph("g")->getNode("src")->getMergedNode()->getAlgorithmNode().get(), before);
}

TEST_F(ServiceFixture, AlgorithmSharedByTwoSlotsDiesWithItsLastUser) {
    service = makeService(2);
    service->addGraph(graph("g", {{"src", SKELETON}}, {{"main", true, {"src"}}}));
    ASSERT_TRUE(frame(0));
    ASSERT_TRUE(frame(1));
    service->removeGraph("g");
    service->addGraph(graph("k", {{"other", SKELETON}}, {{"main", true, {"other"}}}));
    ASSERT_TRUE(frame(0));
    EXPECT_EQ(journal.deleted, 0);
    ASSERT_TRUE(frame(1));
    EXPECT_EQ(journal.deleted, 1);
    EXPECT_EQ(journal.count("destroy"), 1);
    EXPECT_EQ(service->getApplication()->getAlgorithmNum(), 1);
    EXPECT_EQ(service->getApplication()->getAlgorithmNodeNum(), 1);
}

TEST_F(ServiceFixture, DestroyStageOfAnAlgorithmDroppedByAMergeReachesTheCallback) {
    std::vector<int32_t> destroyed;
    service->setAlgorithmStageCallback(ZASK_ALGORITHM_DESTROY,
                                       [&destroyed](ZaskAlgorithm* algorithm, int32_t, uint32_t value) {
                                           destroyed.push_back(algorithm->getType() * 100 + int32_t(value));
                                       });
    service->addGraph(chain("g"));
    ASSERT_TRUE(frame());
    service->removeGraph("g");
    service->addGraph(graph("k", {{"other", SKELETON}}, {{"main", true, {"other"}}}));
    ASSERT_TRUE(frame());
    EXPECT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(journal.count("destroy"), 2);
    service->destroy();  // the callback's vector ends with this test
}

TEST_F(ServiceFixture, GraphsHeldByTheClientDoNotKeepAlgorithmsPastDestroy) {
    SharePtr<Graph> held = chain("g");
    service->addGraph(held);
    ASSERT_TRUE(frame());
    service->destroy();
    EXPECT_EQ(journal.deleted, journal.created);
    EXPECT_EQ(held->getNode("src")->getMergedNode(), nullptr);
}

TEST_F(ServiceFixture, SourceInAnotherGroupDoesNotRunThere) {
    service->addGraph(graph("g", {{"src", SKELETON}, {"dst", HAND}},
                            {{"first", true, {"src"}}, {"second", true, {"dst"}}}, {{"src", "dst"}}));
    ASSERT_TRUE(frame(0, 1, "second"));
    EXPECT_EQ(journal.count("execute"), 1);
    EXPECT_EQ(journal.count("no input"), 1);
    ExecuteContext first;
    first.subGraphName = "first";
    service->execute(first);
    ExecuteContext second;
    second.subGraphName = "second";
    service->execute(second);
    EXPECT_EQ(journal.count("saw input"), 1);
}

TEST_F(ServiceFixture, PrivateGroupsRunByGraphName) {
    service->addGraph(graph("g", {{"src", SKELETON}}, {{"mine", false, {"src"}}}));
    service->refresh();
    AlgorithmService::PrepareContext prepare;
    ASSERT_TRUE(service->prepare(prepare));
    ExecuteContext execute;
    execute.graphName = "g";
    execute.subGraphName = "mine";
    service->execute(execute);
    EXPECT_EQ(journal.count("execute"), 1);
}

TEST_F(ServiceFixture, MissingSourceMakesPrepareFailAndKeepsThePreviousGroups) {
    service->addGraph(chain("g"));
    ASSERT_TRUE(frame());
    const auto nodesBefore = service->getFrameAlgorithmNodes(0);
    // Take the producer out of the merged graph (its links go with it), then
    // link the consumer to it again: a source the merged graph no longer holds.
    GraphNode* src = service->getGraph("g")->getNode("src");
    GraphNode* dst = service->getGraph("g")->getNode("dst");
    SharePtr<MergedGraphNode> keep(src->getMergedNode());
    keep->detachGraphNode(src);
    service->getMergedGraph()->cleanUnused();
    ASSERT_TRUE(dst->getMergedNode()->getInputNodes().empty());
    ASSERT_TRUE(dst->getMergedNode()->addInput(0, keep.get(), 0));
    calv_testing::EngineLogCapture log;
    AlgorithmService::PrepareContext prepare;
    EXPECT_FALSE(service->prepare(prepare));
    EXPECT_EQ(log.count("LEAssert_Return failed:false"), 1);
    EXPECT_EQ(service->getFrameAlgorithmNodes(0), nodesBefore);
    keep->attachGraphNode(src);
}

TEST_F(ServiceFixture, StageCallbacksMessagesAndDestroy) {
    std::vector<std::pair<int32_t, uint32_t>> stages;
    service->setAlgorithmStageCallback(ZASK_ALGORITHM_EXECUTE, [&stages](ZaskAlgorithm* algorithm, int32_t stage,
                                                                         uint32_t value) {
        if (algorithm && algorithm->getType() == SKELETON) stages.emplace_back(stage, value);
    });
    service->addGraph(chain("g"));
    ASSERT_TRUE(frame());
    EXPECT_EQ(stages.size(), 2u);  // execute, then draw
    AlgorithmMessage message;
    message.type = 5;
    service->dispatchMessage(message);
    EXPECT_EQ(journal.count("message:5"), 2);
    EXPECT_TRUE(service->setAppTimestamp(1.5));
    EXPECT_EQ(service->getApplication()->getTimestamp(), 1.5);
    calv_testing::EngineLogCapture log;
    service->destroy();
    service->destroy();
    EXPECT_EQ(log.count("LEAssert failed"), 0);
    EXPECT_FALSE(service->setAppTimestamp(2.0));
    EXPECT_EQ(journal.deleted, journal.created);
}

TEST_F(ServiceFixture, SteadyFramesAllocateNoBuffers) {
    service->addGraph(chain("g"));
    service->addGraph(chain("h"));
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    const uint64_t created = service->getBufferContainer(0, 0)->getCreatedCount();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(frame());
    EXPECT_EQ(service->getBufferContainer(0, 0)->getCreatedCount(), created);
}

TEST(AlgorithmExecutor, MergedCycleRunsEachNodeOnce) {
    ScriptJournal journal;
    AlgorithmScript script;
    script.inputs = {{0, RESULT_IMAGE}};
    script.outputs = {{0, RESULT_IMAGE}};
    ZaskAlgorithmPlatform platform;
    SharePtr<ZaskApplication> app = platform.getOrCreateApplication("cycle");
    SharePtr<BufferContainer> container = app->createBufferContainer();
    std::vector<SharePtr<ZaskAlgorithmNode>> nodes;
    for (const char* name : {"a", "b"}) {
        ZaskAlgorithmConfig config;
        config.name = name;
        nodes.push_back(app->createAlgorithmNode(config));
        nodes.back()->attachAlgorithm(SharePtr<ZaskAlgorithm>(new ScriptedAlgorithm(app.get(), SKELETON, script, &journal)));
    }
    nodes[0]->setInput(0, nodes[1].get(), 0);
    nodes[1]->setInput(0, nodes[0].get(), 0);
    SharePtr<AlgorithmGroup> group = LustrinEngine::makeShare<AlgorithmGroup>();
    group->prepare(nodes);
    calv_testing::EngineLogCapture log;
    ExecuteContext context;
    group->execute(context, container.get(), nullptr);
    group->execute(context, container.get(), nullptr);
    EXPECT_EQ(journal.count("execute"), 4);
    EXPECT_EQ(log.count("is part of a cycle"), 1);
    group->reset(nullptr, nullptr);
    for (auto& node : nodes) node->reset();  // unlink the loop
}
