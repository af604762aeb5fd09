// The bling adapter: highlight mode from the requirement keys, and the
// corner record, its bound and its notification.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "algorithm_graph/Algorithm/Bling/BlingBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/Bling/ZaskBlingAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RequirementKeys.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBling.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

using BlingEvents = calv_test::LayerThreeEvents<algorithm_result_bling_st>;

class BlingAdapterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&BlingEvents::handle));
        graph = manager->getDefaultGraph();
        blit = calv_test::makeBlit(360, 640);
        bling = SharePtr<Zask::BlingBuffer>(new Zask::BlingBuffer());
        result.addResult(Zask::TEXTURE_BLIT, blit.get());
        result.addResult(Zask::BLING, bling.get());
        calv_test::useFrame(runtime, texture, bundle);
    }

    bool convert() {
        target.clear();
        ConversionContext context{process, runtime, graph, &target, nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    std::vector<algorithm_result_bling_st> drain() { return calv_test::drainEvents(effectManager, events); }

    EffectManager effectManager;
    BlingEvents events;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    Zask::Graph* graph = nullptr;
    SharePtr<Zask::ZaskBlitImage> blit;
    SharePtr<Zask::BlingBuffer> bling;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    ZaskBlingAdapter adapter;
    algorithm_result_bling_st target;
};

}  // namespace

TEST_F(BlingAdapterFixture, DetectModeFromTheRequirementKeys) {
    Zask::testing::ScopedScriptedType blingAlgorithm(Zask::BLING, Zask::testing::AlgorithmScript());
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, "bling_0", Zask::BLING);
    ASSERT_NE(node, nullptr);
    struct Row {
        const char* what;
        std::vector<const char*> keys;
        uint64_t extraParams;
        int64_t mode;
    };
    const Row rows[] = {
        {"bling", {"bling"}, 0, 0},
        {"blingHighlight", {"blingHighlight"}, 0, 1},
        {"highlight parameter without the bling bit", {}, 0x10, 0},
        {"bling with parameter bit 4 alone", {"bling"}, 0x10, 1},
        {"bling with parameter bit 22 alone", {"bling"}, 1ull << 22, 1},
        {"bling with an unrelated parameter bit", {"bling"}, 1ull << 5, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        process = ZaskProcessInfo();
        for (const char* key : row.keys) ASSERT_TRUE(requirementOfKey(key, process.zaskRequirement));
        process.zaskRequirement.algorithmParam |= row.extraParams;
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        EXPECT_EQ(node->getIntParams().at("bling_detect_mode"), row.mode);
    }
}

TEST_F(BlingAdapterFixture, CornersAreCopiedUnchangedUpToFifty) {
    struct Row {
        size_t delivered;
        int32_t expected;
    };
    for (const Row row : {Row{0, 0}, Row{3, 3}, Row{50, 50}, Row{60, 50}}) {
        SCOPED_TRACE(row.delivered);
        bling->result = SharePtr<Zask::BlingResult>(new Zask::BlingResult());
        for (size_t i = 0; i < row.delivered; ++i) {
            bling->result->points.push_back(LustrinEngine::Vector3f(0.25f + 0.001f * i, 0.75f, 0.5f));
        }
        ASSERT_TRUE(convert());
        ASSERT_EQ(target.corners_count, row.expected);
        if (row.expected > 0) {
            const BlingCornerPoint& last = target.corners[row.expected - 1];
            EXPECT_FLOAT_EQ(last.x, 0.25f + 0.001f * (row.expected - 1));
            EXPECT_FLOAT_EQ(last.y, 0.75f);
            EXPECT_FLOAT_EQ(last.quality, 0.5f);
        }
        EXPECT_EQ(bundle.GetHandle("bling"), &target);
        const auto seen = drain();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].corners_count, row.expected);
    }
}

TEST_F(BlingAdapterFixture, MissingInputsFailWithoutPublishing) {
    struct Row {
        const char* what;
        bool blitImage;
        bool blingResult;
        const char* assertion;
    };
    const Row rows[] = {
        {"no blit image", false, true, "blitBuffer"},
        {"no bling result", true, false, "zaskBlingInfo"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        result.clearResults();
        bundle = VRC::CBundle();
        if (row.blitImage) result.addResult(Zask::TEXTURE_BLIT, blit.get());
        bling->result = row.blingResult ? SharePtr<Zask::BlingResult>(new Zask::BlingResult())
                                        : SharePtr<Zask::BlingResult>();
        result.addResult(Zask::BLING, bling.get());
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(convert());
        EXPECT_EQ(log.count(row.assertion), 1);
        EXPECT_FALSE(bundle.ContainsKey("bling"));
        EXPECT_TRUE(drain().empty());
    }
}

TEST(BlingRecord, ClearZeroesCornersAndKeepsTheHeader) {
    algorithm_result_bling_st record;
    record.header[0] = 3;
    record.corners_count = 2;
    record.corners[1].quality = 0.5f;
    std::unique_ptr<algorithm_result_bling_st> copy(record.clone());
    record.clear();
    EXPECT_EQ(record.corners_count, 0);
    EXPECT_FLOAT_EQ(record.corners[1].quality, 0.0f);
    EXPECT_EQ(record.header[0], 3u);
    EXPECT_EQ(copy->corners_count, 2);
    EXPECT_FLOAT_EQ(copy->corners[1].quality, 0.5f);
    EXPECT_STREQ(copy->getClassName(), "algorithm_result_bling_st");
}

// Through the manager: the bling requirement bit builds the bling node, a
// scripted node writes two corners and the registered adapter publishes them.
TEST(BlingAdapterFrame, RequirementBitBuildsTheNodeAndPublishesTheRecord) {
    registerZaskBlingAdapter();
    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    script.outputs = {{0, Zask::RESULT_BLING}};
    script.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                       uint32_t) {
        auto& out = dynamic_cast<Zask::BlingBuffer&>(buffer);
        out.result = SharePtr<Zask::BlingResult>(new Zask::BlingResult());
        out.result->points = {LustrinEngine::Vector3f(0.1f, 0.2f, 0.3f), LustrinEngine::Vector3f(0.4f, 0.5f, 0.6f)};
    };
    Zask::testing::ScopedScriptedType blingAlgorithm(Zask::BLING, script);
    calv_test::KeyFrame run;
    ASSERT_NO_FATAL_FAILURE(run.process("blingHighlight"));
    auto& manager = run.manager;
    VRC::CBundle& bundle = run.bundle;
    Zask::GraphNode* node = manager->getDefaultGraph()->getNode("bling_0");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getIntParams().at("bling_detect_mode"), 1);
    auto* record = static_cast<algorithm_result_bling_st*>(bundle.GetHandle("bling"));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->corners_count, 2);
    EXPECT_FLOAT_EQ(record->corners[1].quality, 0.6f);
}
