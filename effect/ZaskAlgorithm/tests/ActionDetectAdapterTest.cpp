// The action-detection adapter: detection switches from the effects' raw
// requirement, and one notification per detected person.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "algorithm_graph/Algorithm/Action/ActionBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/ActionDetect/ZaskActionDetectAdapter.h"
#include "effect/ZaskAlgorithm/Skeleton/ZaskSkeletonAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RequirementKeys.h"
#include "effect/effect_framework/algorithm/AlgorithmResultActionDetect.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

using ActionEvents = calv_test::LayerThreeEvents<algorithm_result_action_detect_st>;

class ActionAdapterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&ActionEvents::handle));
        graph = manager->getDefaultGraph();
        actions = SharePtr<Zask::ActionDetectBuffer>(new Zask::ActionDetectBuffer());
        result.addResult(Zask::ACTION_DETECT, actions.get());
        runtime.bundle = &bundle;
    }

    bool convert() {
        target.clear();
        ConversionContext context{process, runtime, graph, &target, nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    std::vector<algorithm_result_action_detect_st> drain() { return calv_test::drainEvents(effectManager, events); }

    void addPerson(int index, int id, uint64_t staticBits, uint64_t sequenceBits) {
        SharePtr<Zask::ActionDetectInfo> item(new Zask::ActionDetectInfo());
        item->index = index;
        item->ID = id;
        item->staticResult = static_cast<int64_t>(staticBits);
        item->sequenceResult = static_cast<int64_t>(sequenceBits);
        actions->actions.push_back(item);
    }

    EffectManager effectManager;
    ActionEvents events;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    Zask::Graph* graph = nullptr;
    SharePtr<Zask::ActionDetectBuffer> actions;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    ZaskActionDetectAdapter adapter;
    algorithm_result_action_detect_st target;
};

}  // namespace

TEST_F(ActionAdapterFixture, DetectionSwitchesFromTheRawRequirement) {
    Zask::testing::ScopedScriptedType actionAlgorithm(Zask::ACTION_DETECT, Zask::testing::AlgorithmScript());
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, "actionDetect_0", Zask::ACTION_DETECT);
    ASSERT_NE(node, nullptr);
    struct Row {
        const char* what;
        std::vector<const char*> keys;
        int clearParam;  // parameter bit cleared by hand afterwards, -1: none
        bool onGraphRequirementOnly;
        int64_t staticEnabled, sequenceEnabled;
    };
    const Row rows[] = {
        {"actionDetectStatic", {"actionDetectStatic"}, -1, false, 1, 0},
        {"actionDetectStatic without parameter bit 56", {"actionDetectStatic"}, 56, false, 0, 0},
        {"actionDetectSequence", {"actionDetectSequence"}, -1, false, 0, 1},
        {"both", {"actionDetectStatic", "actionDetectSequence"}, -1, false, 1, 1},
        {"nothing", {}, -1, false, 0, 0},
        {"only the graph requirement carries the key", {"actionDetectStatic"}, -1, true, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        process = ZaskProcessInfo();
        VqeRequirement& raw = row.onGraphRequirementOnly ? process.zaskRequirement : process.requirement;
        for (const char* key : row.keys) ASSERT_TRUE(requirementOfKey(key, raw));
        if (row.clearParam >= 0) raw.algorithmParam &= ~(uint64_t{1} << row.clearParam);
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        EXPECT_EQ(node->getIntParams().at("action_detect_static_enabled"), row.staticEnabled);
        EXPECT_EQ(node->getIntParams().at("action_detect_sequence_enabled"), row.sequenceEnabled);
    }
}

TEST(ActionDetectAdapter, ParameterKeys) {
    ZaskActionDetectAdapter adapter;
    EXPECT_EQ(adapter.getParamKey("actionDetectStatic"), "action_detect_static_enabled");
    EXPECT_EQ(adapter.getParamKey("actionDetectSequence"), "action_detect_sequence_enabled");
    EXPECT_EQ(adapter.getParamKey("body_max_count"), "");
}

TEST_F(ActionAdapterFixture, OneNotificationPerPersonInOrder) {
    addPerson(0, 11, 0x5, 0x100);
    // The node's bit sets are signed 64-bit; the top bit must survive the copy.
    const uint64_t topBit = uint64_t{1} << 63;
    addPerson(1, 12, 0x2, 0x200 | topBit);
    ASSERT_TRUE(convert());
    EXPECT_EQ(target.ID, 12);  // the last person stays in the record
    EXPECT_EQ(target.sequenceResult, 0x200u | topBit);
    EXPECT_FALSE(bundle.ContainsKey("actionDetect"));
    const auto seen = drain();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].index, 0);
    EXPECT_EQ(seen[0].ID, 11);
    EXPECT_EQ(seen[0].staticResult, 0x5u);
    EXPECT_EQ(seen[0].sequenceResult, 0x100u);
    EXPECT_EQ(seen[1].index, 1);
    EXPECT_EQ(seen[1].ID, 12);
    EXPECT_EQ(seen[1].staticResult, 0x2u);

    actions->actions.clear();
    ASSERT_TRUE(convert());
    EXPECT_TRUE(drain().empty());
}

TEST_F(ActionAdapterFixture, WrongResultKindFails) {
    // A buffer of another kind under the type is no action list.
    result.clearResults();
    SharePtr<Zask::ZaskBlitImage> other(new Zask::ZaskBlitImage());
    result.addResult(Zask::ACTION_DETECT, other.get());
    calv_testing::EngineLogCapture log;
    EXPECT_FALSE(convert());
    EXPECT_EQ(log.count("actionBuffer"), 1);
    EXPECT_TRUE(drain().empty());
}

// Through the manager: the action key builds the skeleton node and the
// action node behind it; the scripted node's persons arrive as events.
TEST(ActionDetectAdapterFrame, RequirementBuildsTheChainAndPostsPersons) {
    registerZaskSkeletonAdapter();
    registerZaskActionDetectAdapter();
    Zask::testing::AlgorithmScript skeletonScript;
    skeletonScript.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    skeletonScript.outputs = {{0, static_cast<Zask::AlgorithmResultType>(11)}};
    Zask::testing::ScopedScriptedType skeletonAlgorithm(Zask::SKELETON, skeletonScript);
    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, static_cast<Zask::AlgorithmResultType>(11)}};
    script.outputs = {{0, Zask::RESULT_ACTION_DETECT}};
    script.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                       uint32_t) {
        auto& out = dynamic_cast<Zask::ActionDetectBuffer&>(buffer);
        out.actions.clear();
        SharePtr<Zask::ActionDetectInfo> item(new Zask::ActionDetectInfo());
        item->ID = 3;
        item->staticResult = 0x8;
        out.actions.push_back(item);
    };
    Zask::testing::ScopedScriptedType actionAlgorithm(Zask::ACTION_DETECT, script);
    EffectManager effectManager;
    ActionEvents events;
    events.InitEventSystem(effectManager.getEventSystem());
    ASSERT_TRUE(events.addConsumerFunc(&ActionEvents::handle));
    calv_test::KeyFrame run(&effectManager);
    ASSERT_NO_FATAL_FAILURE(run.process("actionDetectStatic"));
    auto& manager = run.manager;
    Zask::GraphNode* node = manager->getDefaultGraph()->getNode("actionDetect_0");
    ASSERT_NE(node, nullptr);
    EXPECT_NE(manager->getDefaultGraph()->getNode("skeleton_0"), nullptr);
    EXPECT_EQ(node->getIntParams().at("action_detect_static_enabled"), 1);
    events.seen.clear();
    effectManager.getEventSystem()->processNtf(10000);
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0].ID, 3);
    EXPECT_EQ(events.seen[0].staticResult, 0x8u);
}
