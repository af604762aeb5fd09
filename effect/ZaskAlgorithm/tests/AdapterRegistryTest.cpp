#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/tests/ScriptedAdapter.h"
#include "foundation/tests/EngineLogCapture.h"

using namespace VQE;
using calv_test::AdapterJournal;
using calv_test::AdapterScript;
using calv_test::maskOf;
using calv_test::requirementOf;
using calv_test::ScopedAdapter;
using LustrinEngine::SharePtr;

namespace {

AdapterScript named(const std::string& name, std::vector<Zask::AlgorithmType> deps = {}) {
    AdapterScript script;
    script.nodeName = name;
    script.dependencies = std::move(deps);
    return script;
}

SharePtr<Zask::Graph> emptyGraph() {
    Zask::GraphCreateInfo info;
    info.name = DEFAUT_GRAPH_NAME;
    return Zask::Graph::createGraph(info);
}

// Runs the per-frame node pass for a requirement (raw = graph requirement).
void pass(ZaskAlgorithmAdapterManager& manager, Zask::Graph* graph, const VqeRequirement& requirement,
          int32_t executeIndex = 0, VqeRequirement raw = VqeRequirement()) {
    ZaskProcessInfo process;
    process.requirement = raw.empty() ? requirement : raw;
    process.zaskRequirement = requirement;
    ZaskRuntimeInfo runtime;
    runtime.executeIndex = executeIndex;
    RequirementUpdateContext context{process, runtime, nullptr, false, 0, false};
    manager.updateRequirement(graph, context);
}

}  // namespace

TEST(AdapterRegistry, MaskTableRowsRequestTheirTypes) {
    const auto& maps = ZaskAlgorithmAdapterManager::requirementMaps();
    // 35 rows, type 18 twice: 34 types.
    EXPECT_EQ(maps.size(), 34u);
    EXPECT_EQ(maps.at(Zask::OBJECT_DETECT).size(), 1u);
    struct Row {
        std::vector<int> bits;
        std::set<int32_t> types;
    };
    const std::vector<Row> rows = {
        {{3}, {Zask::SLAM_TARN}},
        {{17}, {Zask::SLAM_TARN}},
        {{50}, {Zask::HDR_NET}},
        {{50, 51}, {Zask::HDR_NET}},
        {{14}, {Zask::SKY_SEG}},
        {{55}, {Zask::SKY_SEG}},
        {{18}, {Zask::ACTION_DETECT}},
        {{33}, {Zask::OBJECT_DETECT}},
        {{0, 10}, {Zask::FACE, Zask::HAND}},
        {{127}, {}},
    };
    for (const Row& row : rows) {
        VqeRequirement requirement;
        for (int bit : row.bits) requirement.enableRequiremnetBit(bit);
        std::set<int32_t> requested;
        for (const auto& entry : maps)
            if (matchRequirement(requirement, entry.second)) requested.insert(entry.first);
        EXPECT_EQ(requested, row.types) << "bits " << row.bits.front();
    }
}

TEST(AdapterRegistry, RequirementContainsEveryBitOfTheMask) {
    VqeRequirement requirement = requirementOf({11, 18});
    EXPECT_TRUE(requirement.contains(maskOf({11})));
    EXPECT_TRUE(requirement.contains(maskOf({11, 18})));
    EXPECT_FALSE(requirement.contains(maskOf({11, 18, 56})));
    EXPECT_TRUE(requirement.contains(std::bitset<128>()));
    // Counts and parameter words are not compared.
    VqeRequirement other = requirementOf({18}, 7);
    other.blitWidth = 99;
    EXPECT_TRUE(requirement.contains(other));
}

TEST(AdapterRegistry, PassCreatesEnablesAndRemovesNodes) {
    AdapterJournal journal;
    ScopedAdapter slam(Zask::SLAM_TARN, named("slam_0"), &journal);
    ScopedAdapter hdr(Zask::HDR_NET, named("hdrnet_0"), &journal);
    AdapterScript kept = named("object_detect_0");
    kept.keepAlive = true;
    ScopedAdapter object(Zask::OBJECT_DETECT, kept, &journal);
    ZaskAlgorithmAdapterManager manager(nullptr);
    SharePtr<Zask::Graph> graph = emptyGraph();

    pass(manager, graph.get(), requirementOf({17, 50, 51, 33}));
    // Three adapters, one per type, each made once.
    EXPECT_EQ(journal.created, 3);
    for (const char* name : {"slam_0", "hdrnet_0", "object_detect_0"}) {
        ASSERT_NE(graph->getNode(name), nullptr) << name;
        EXPECT_TRUE(graph->getNode(name)->isEnable()) << name;
    }
    // HDR asked by two masks: one update of its one node.
    EXPECT_EQ(journal.count("update hdrnet_0 seq 0"), 1);
    EXPECT_EQ(journal.count("update object_detect_0 seq 0"), 1);
    EXPECT_EQ(graph->getNode("slam_0")->getSubGraph()->getName(), DEFAUT_SUBGRAPH_NAME);
    EXPECT_TRUE(graph->getNode("slam_0")->getSubGraph()->isPublic());

    // No bits: every node disabled, only the kept-alive one stays.
    pass(manager, graph.get(), VqeRequirement());
    EXPECT_EQ(graph->getNode("slam_0"), nullptr);
    EXPECT_EQ(graph->getNode("hdrnet_0"), nullptr);
    ASSERT_NE(graph->getNode("object_detect_0"), nullptr);
    EXPECT_FALSE(graph->getNode("object_detect_0")->isEnable());
    EXPECT_EQ(journal.created, 3);

    // forceRemove takes the kept node too.
    ZaskProcessInfo process;
    ZaskRuntimeInfo runtime;
    RequirementUpdateContext context{process, runtime, nullptr, false, 0, true};
    manager.updateRequirement(graph.get(), context);
    EXPECT_EQ(graph->getNode("object_detect_0"), nullptr);
}

TEST(AdapterRegistry, FirstEmptyPassCreatesEveryRegisteredAdapter) {
    AdapterJournal journal;
    ScopedAdapter face(Zask::FACE, named("face_0"), &journal);
    ScopedAdapter hand(Zask::HAND, named("hand_0"), &journal);
    ZaskAlgorithmAdapterManager manager(nullptr);
    SharePtr<Zask::Graph> graph = emptyGraph();
    pass(manager, graph.get(), VqeRequirement());
    EXPECT_EQ(journal.created, 2);
    EXPECT_TRUE(graph->getNodes().empty());
}

TEST(AdapterRegistry, DependenciesComeFirstAndAMissingOneLogsTwice) {
    AdapterJournal journal;
    // HAND depends on FACE, FACE on SKELETON (no adapter registered for SKELETON).
    ScopedAdapter face(Zask::FACE, named("face_0", {Zask::SKELETON}), &journal);
    ScopedAdapter hand(Zask::HAND, named("hand_0", {Zask::FACE}), &journal);
    ScopedAdapter noSkeleton(Zask::SKELETON, AdapterScript(), nullptr);
    ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::SKELETON, nullptr);
    ZaskAlgorithmAdapterManager manager(nullptr);
    SharePtr<Zask::Graph> graph = emptyGraph();
    calv_testing::EngineLogCapture log;
    Zask::GraphNode* node = manager.createGraphNode(VqeRequirement(), manager.getAdapter(Zask::HAND), graph.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "hand_0");
    EXPECT_NE(graph->getNode("face_0"), nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:adapter,"), 2);
}

TEST(AdapterRegistry, CyclicDependenciesEndTheWalk) {
    ScopedAdapter face(Zask::FACE, named("face_0", {Zask::HAND}));
    ScopedAdapter hand(Zask::HAND, named("hand_0", {Zask::FACE}));
    ZaskAlgorithmAdapterManager manager(nullptr);
    SharePtr<Zask::Graph> graph = emptyGraph();
    calv_testing::EngineLogCapture log;
    EXPECT_NE(manager.createGraphNode(VqeRequirement(), manager.getAdapter(Zask::FACE), graph.get()), nullptr);
    EXPECT_NE(graph->getNode("hand_0"), nullptr);
    EXPECT_GE(log.count("cyclic adapter dependency"), 1);
}

TEST(AdapterRegistry, ExistingNodeIsReturnedWhateverItsType) {
    SharePtr<Zask::Graph> graph = emptyGraph();
    Zask::GraphNode* first = ZaskAdapterBase::getOrCreateNode(graph.get(), "x_0", Zask::FACE);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ZaskAdapterBase::getOrCreateNode(graph.get(), "x_0", Zask::HAND), first);
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(ZaskAdapterBase::getOrCreateNode(nullptr, "x_0", Zask::HAND), nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:graph,"), 1);
}

TEST(AdapterRegistry, ParameterRoutingNeedsTheOwnNodeAndAKey) {
    AdapterScript script = named("face_0");
    script.paramKeys = {{"effect_key", "node_key"}};
    ScopedAdapter face(Zask::FACE, script);
    ZaskAlgorithmAdapterManager manager(nullptr);
    SharePtr<Zask::Graph> graph = emptyGraph();
    ZaskAdapterBase* adapter = manager.getAdapter(Zask::FACE);
    // No node yet.
    EXPECT_FALSE(adapter->setNodeIntParam(graph.get(), "effect_key", 3));
    pass(manager, graph.get(), requirementOf({0}));
    Zask::GraphNode* node = graph->getNode("face_0");
    ASSERT_NE(node, nullptr);
    struct Row {
        const char* key;
        bool accepted;
    };
    for (const Row& row : {Row{"effect_key", true}, Row{"unknown", false}}) {
        EXPECT_EQ(adapter->setNodeIntParam(graph.get(), row.key, 3), row.accepted) << row.key;
        EXPECT_EQ(adapter->setNodeFloatParam(graph.get(), row.key, 1.5f), row.accepted) << row.key;
        EXPECT_EQ(adapter->setNodeStringParam(graph.get(), row.key, "v"), row.accepted) << row.key;
    }
    EXPECT_EQ(node->getIntParams().at("node_key"), 3);
    EXPECT_FLOAT_EQ(node->getFloatParams().at("node_key"), 1.5f);
    EXPECT_EQ(node->getStringParams().at("node_key"), "v");
    EXPECT_EQ(node->getIntParams().count("unknown"), 0u);
    // The manager's string setter offers the key to every adapter.
    EXPECT_TRUE(manager.setNodeStringParam(graph.get(), "effect_key", "w"));
    EXPECT_FALSE(manager.setNodeStringParam(graph.get(), "unknown", "w"));
    // A node of the same name but another type is not the adapter's.
    graph->removeNode("face_0");
    ZaskAdapterBase::getOrCreateNode(graph.get(), "face_0", Zask::HAND);
    EXPECT_FALSE(adapter->setNodeIntParam(graph.get(), "effect_key", 3));
}

TEST(AdapterRegistry, AdaptersByMaskAndMadeWithoutManager) {
    ScopedAdapter hdr(Zask::HDR_NET, named("hdrnet_0", {Zask::FACE}));
    ZaskAlgorithmAdapterManager manager(nullptr);
    EXPECT_EQ(manager.getAdapter(maskOf({51})), manager.getAdapter(Zask::HDR_NET));
    EXPECT_EQ(manager.getAdapter(maskOf({50, 51})), nullptr);  // no exact mask
    std::shared_ptr<ZaskAdapterBase> made = manager.makeAdapter(maskOf({50}));
    ASSERT_TRUE(made);
    EXPECT_NE(made.get(), manager.getAdapter(Zask::HDR_NET));
    EXPECT_EQ(made->getAdapterManager(), nullptr);
    EXPECT_FALSE(manager.makeAdapter(maskOf({126})));
    SharePtr<Zask::Graph> graph = emptyGraph();
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(made->getOrCreateDepNode(VqeRequirement(), graph.get(), Zask::FACE), nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:m_adapterManager,"), 1);
}

TEST(AdapterRegistry, ConcurrentCallersShareOneAdapter) {
    AdapterJournal journal;
    ScopedAdapter face(Zask::FACE, named("face_0"), &journal);
    ZaskAlgorithmAdapterManager manager(nullptr);
    std::vector<ZaskAdapterBase*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = manager.getAdapter(Zask::FACE); });
    for (auto& thread : threads) thread.join();
    for (ZaskAdapterBase* adapter : seen) EXPECT_EQ(adapter, seen[0]);
    EXPECT_EQ(journal.created, 1);
}

TEST(AdapterRegistry, DefaultNodeNames) {
    ScopedAdapter face(Zask::FACE, named("my_face_0"));
    ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::HAND, nullptr);
    struct Row {
        int32_t type;
        std::string name;
    };
    for (const Row& row : {Row{Zask::FACE, "my_face_0"}, Row{Zask::TEXTURE_BLIT, "texture_blit_0"},
                           Row{Zask::HAND, "hand_0"}, Row{130, ""},
                           Row{-7, ""}}) {
        EXPECT_EQ(AlgorithmAdapterManagerGetDefaultNodeNameByType(row.type), row.name) << row.type;
    }
}

TEST(AdapterRegistry, SequenceCounterRunsOnTheSecondPassOfFacePartBeauty) {
    AdapterJournal journal;
    ScopedAdapter face(Zask::FACE, named("face_0"), &journal);
    ZaskAlgorithmAdapterManager manager(nullptr);
    SharePtr<Zask::Graph> graph = emptyGraph();
    const VqeRequirement graphRequirement = requirementOf({0});
    const VqeRequirement raw = requirementOf({0, 47});
    pass(manager, graph.get(), graphRequirement, 1, raw);
    pass(manager, graph.get(), graphRequirement, 1, raw);
    pass(manager, graph.get(), graphRequirement, 0, raw);  // first pass: sequence keeps its value
    pass(manager, graph.get(), graphRequirement, 1, requirementOf({0}));  // no bit 47
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"update face_0 seq 0", "update face_0 seq 1",
                                                       "update face_0 seq 0", "update face_0 seq 0"}));
}

TEST(AdapterRegistry, DirtyChecksAskTheRightAdapters) {
    AdapterJournal journal;
    AdapterScript dirty = named("face_0");
    dirty.paramDirty = true;
    dirty.sameParams = false;
    ScopedAdapter face(Zask::FACE, dirty, &journal);
    ScopedAdapter hand(Zask::HAND, named("hand_0"), &journal);
    ZaskAlgorithmAdapterManager manager(nullptr);
    ZaskProcessInfo process;
    ZaskRuntimeInfo runtime;
    process.zaskRequirement = requirementOf({10});
    EXPECT_FALSE(manager.checkParamDirty(process, runtime));
    EXPECT_EQ(journal.count("dirty?"), 1);
    process.zaskRequirement = requirementOf({0, 10});
    EXPECT_TRUE(manager.checkParamDirty(process, runtime));
    EXPECT_EQ(journal.count("dirty?"), 3);  // no early exit
    EXPECT_FALSE(manager.isSameParams(VqeAlgorithmArrayExtParam(), VqeAlgorithmArrayExtParam()));
}

TEST(AdapterRegistry, LegacyRecordsAreMadeOnceAndClearedEveryFrame) {
    AdapterJournal journal;
    AdapterScript script = named("face_0");
    script.convert = [](ConversionContext& context) {
        auto* record = static_cast<calv_test::ScriptedRecord*>(context.target);
        record->value = 42;
        return true;
    };
    ScopedAdapter face(Zask::FACE, script, &journal);
    AdapterScript none = named("hand_0");
    none.makesRecord = false;
    ScopedAdapter hand(Zask::HAND, none, &journal);
    ZaskAlgorithmAdapterManager manager(nullptr);
    ZaskProcessInfo process;
    process.zaskRequirement = requirementOf({0, 10});
    ZaskRuntimeInfo runtime;
    calv_testing::OwnedAlgorithmResult leResultOwner;
    LustrinEngine::LEAlgorithmResult& leResult = *leResultOwner;
    SharePtr<Zask::ZaskBuffer> buffer(new Zask::ZaskBuffer(Zask::RESULT_ARRAY));
    leResult.addResult(Zask::FACE, buffer.get());
    leResult.addResult(Zask::HAND, buffer.get());
    ZaskAlgorithmAdapterManager::OldResults results;
    for (int frame = 0; frame < 2; ++frame) {
        ConversionContext context{process, runtime, nullptr, nullptr, nullptr, &leResult, nullptr};
        manager.zask2OldAlgorithmResult(context, results);
    }
    EXPECT_EQ(journal.count("make"), 3);  // FACE once, HAND (null) each frame
    ASSERT_TRUE(results[Zask::FACE]);
    auto* record = static_cast<calv_test::ScriptedRecord*>(results[Zask::FACE].get());
    EXPECT_EQ(record->value, 42);
    EXPECT_EQ(record->clears, 2);
    EXPECT_EQ(journal.count("convert face_0"), 2);
    EXPECT_EQ(journal.count("convert hand_0"), 0);
    // Without a scene-engine result of the type nothing converts.
    leResult.clearResults();
    ConversionContext context{process, runtime, nullptr, nullptr, nullptr, &leResult, nullptr};
    manager.zask2OldAlgorithmResult(context, results);
    EXPECT_EQ(journal.count("convert face_0"), 2);
}
